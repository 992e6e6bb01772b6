/*
 * Checks an update address and a certificate against build-time settings, working only on the
 * values passed in. CertificateMatchesPin parses the pin with ParseFingerprint, hashes the
 * certificate and compares the two digests; a pin that cannot be parsed ends in a refusal.
 */
#include "update/update_trust.h"

#include <cctype>
#include <string>

#include "platform/sha256.h"

namespace tovane {
namespace {

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool UpdateAddressAllowed(std::string_view url, bool allowLoopbackHttp) {
  if (StartsWithNoCase(url, "https://")) return url.size() > 8;
  if (!allowLoopbackHttp || !StartsWithNoCase(url, "http://127.0.0.1")) return false;
  // The host must end right there: "http://127.0.0.1.example/" is not loopback.
  const std::string_view rest = url.substr(16);
  return !rest.empty() && (rest.front() == ':' || rest.front() == '/');
}

std::optional<Sha256Digest> ParseFingerprint(std::string_view hex) {
  Sha256Digest digest{};
  size_t nibbles = 0;
  for (size_t i = 0; i < hex.size(); ++i) {
    // A colon may only sit between two bytes.
    if (hex[i] == ':' && nibbles % 2 == 0 && nibbles > 0 && i + 1 < hex.size() && hex[i + 1] != ':') continue;
    const int value = HexValue(hex[i]);
    // The count is tested before the write below, so a 65th digit is refused instead of indexing
    // past the digest.
    if (value < 0 || nibbles == digest.size() * 2) return std::nullopt;
    // The second digit shifts the first into the high half: "a" then "b" gives 0x0a, then 0xab.
    digest[nibbles / 2] = static_cast<uint8_t>(digest[nibbles / 2] << 4 | value);
    ++nibbles;
  }
  if (nibbles != digest.size() * 2) return std::nullopt;
  return digest;
}

bool CertificateMatchesPin(std::span<const uint8_t> certificateDer, std::string_view pinHex) {
  const std::optional<Sha256Digest> pin = ParseFingerprint(pinHex);
  if (!pin || certificateDer.empty()) return false;
  Sha256 hash;
  hash.Update(certificateDer.data(), certificateDer.size());
  return hash.Finish() == *pin;
}

}  // namespace tovane
