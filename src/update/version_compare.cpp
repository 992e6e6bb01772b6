// Version texts: one to four decimal numbers separated by dots.

#include <array>
#include <string>
#include <string_view>

#include "update/auto_updater.h"

namespace tovane {
namespace {

constexpr size_t kVersionParts = 4;

// The numbers of a version text, most significant first, each as its digits
// without leading zeros ("" is 0) so that numbers of any length compare
// exactly. False when the text is not a version.
bool SplitVersion(std::string_view text, std::array<std::string, kVersionParts>* parts) {
  size_t count = 0;
  size_t pos = 0;
  // Each pass consumes at least one character, so the loop ends within
  // text.size() passes.
  while (pos < text.size()) {
    const size_t dot = text.find('.', pos);
    const size_t end = dot == std::string_view::npos ? text.size() : dot;
    const std::string_view piece = text.substr(pos, end - pos);
    pos = end + 1;
    if (piece.empty()) continue;  // "2..4", ".2" and "2." skip the empty piece
    if (count == kVersionParts || !CAutoUpdater::IsAllDigits(piece)) return false;
    const size_t firstNonZero = piece.find_first_not_of('0');
    (*parts)[count++] = firstNonZero == std::string_view::npos ? std::string() : std::string(piece.substr(firstNonZero));
  }
  return count > 0;
}

int CompareNumbers(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() > b.size() ? 1 : -1;
  const int order = a.compare(b);
  return order > 0 ? 1 : order < 0 ? -1 : 0;
}

}  // namespace

bool CAutoUpdater::IsAllDigits(std::string_view text) {
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int CAutoUpdater::CompareVersions(std::string_view a, std::string_view b) {
  std::array<std::string, kVersionParts> first, second;
  if (!SplitVersion(a, &first)) return kVersionFirstInvalid;
  if (!SplitVersion(b, &second)) return kVersionSecondInvalid;
  for (size_t i = 0; i < kVersionParts; ++i)
    if (const int order = CompareNumbers(first[i], second[i]); order != 0) return order;
  return 0;
}

}  // namespace tovane
