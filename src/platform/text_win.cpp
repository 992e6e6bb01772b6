#include <windows.h>

#include "platform/text.h"
#include "platform/wide_win.h"

namespace tovane {
namespace {

constexpr UINT kShiftJis = 932;
constexpr wchar_t kReplacement = 0xFFFD;

bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// Single bytes Shift JIS leaves undefined. Some code page tables give them
// C1 or private-use code points (Wine's: 0x80 → U+0080); iconv refuses
// them, and both builds must read the same name the same way.
bool IsUndefinedSingle(unsigned char b) { return b == 0x80 || b == 0xA0 || b >= 0xFD; }

// One character of `bytes` (one or two bytes) in strict mode, so that an
// undefined sequence fails instead of turning into the code page's default
// character. 0 when it fails.
wchar_t DecodeOne(const char* bytes, int count) {
  wchar_t out[2] = {};
  const int n = MultiByteToWideChar(kShiftJis, MB_ERR_INVALID_CHARS, bytes, count, out, 2);
  return n == 1 ? out[0] : 0;
}

// True when no byte is an undefined single and no lead byte is cut off, so
// that the code page's strict conversion alone decides.
bool WellShaped(std::string_view bytes) {
  // Each pass consumes one or two bytes: bounded by the input's length.
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (IsLeadByte(b)) {
      if (i + 1 >= bytes.size()) return false;
      i += 2;
    } else {
      if (IsUndefinedSingle(b)) return false;
      ++i;
    }
  }
  return true;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  // Well-formed text, the usual case, converts in one call.
  if (bytes.size() <= INT_MAX && WellShaped(bytes)) {
    const int size = static_cast<int>(bytes.size());
    const int need = MultiByteToWideChar(kShiftJis, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (need > 0) {
      std::wstring wide(static_cast<size_t>(need), L'\0');
      if (MultiByteToWideChar(kShiftJis, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), need) == need)
        return Narrow(wide);
    }
  }
  // Otherwise character by character: an undefined or cut-off sequence
  // becomes one U+FFFD and decoding goes on at the next byte, as iconv is
  // driven on POSIX.
  std::wstring wide;
  wide.reserve(bytes.size());
  // Each pass consumes one or two bytes: bounded by the input's length.
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      wide += static_cast<wchar_t>(b);
      ++i;
    } else if (IsLeadByte(b)) {
      const wchar_t c = i + 1 < bytes.size() ? DecodeOne(bytes.data() + i, 2) : 0;
      wide += c ? c : kReplacement;
      i += c ? 2 : 1;
    } else {
      const wchar_t c = IsUndefinedSingle(b) ? 0 : DecodeOne(bytes.data() + i, 1);
      wide += c ? c : kReplacement;
      ++i;
    }
  }
  return Narrow(wide);
}

std::string LowerCase(std::string_view utf8) {
  // The round trip through UTF-16 also replaces invalid UTF-8 by U+FFFD.
  const std::wstring wide = Widen(utf8);
  if (wide.empty() || wide.size() > INT_MAX) return Narrow(wide);
  const int size = static_cast<int>(wide.size());
  const int need = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), size, nullptr, 0, nullptr,
                                 nullptr, 0);
  if (need <= 0) return Narrow(wide);
  std::wstring lowered(static_cast<size_t>(need), L'\0');
  const int got = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), size, lowered.data(), need,
                                nullptr, nullptr, 0);
  if (got <= 0) return Narrow(wide);
  lowered.resize(static_cast<size_t>(got));
  return Narrow(lowered);
}

}  // namespace tovane
