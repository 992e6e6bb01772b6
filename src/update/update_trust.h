#pragma once
// The two build-time settings the updater trusts, checked the same way in
// every build: where it may fetch from, and which certificate signs our
// releases.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tovane {

using Sha256Digest = std::array<uint8_t, 32>;

// True for an https:// address. Plain http:// passes only when
// `allowLoopbackHttp` is set (test builds) and the host is 127.0.0.1.
bool UpdateAddressAllowed(std::string_view url, bool allowLoopbackHttp);

// The pinned fingerprint from 64 hex digits (either case, ":" between bytes
// allowed, as openssl prints it); nothing for any other text.
std::optional<Sha256Digest> ParseFingerprint(std::string_view hex);

// True when the SHA-256 of a DER-encoded certificate equals the pin. A pin
// that does not parse matches nothing.
bool CertificateMatchesPin(std::span<const uint8_t> certificateDer, std::string_view pinHex);

}  // namespace tovane
