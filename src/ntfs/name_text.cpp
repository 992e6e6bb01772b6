/*
 * Decodes UTF-16LE names unit by unit, joining surrogate pairs before encoding them as UTF-8, and
 * compares such names with ASCII text without converting them.
 */
#include "ntfs/name_text.h"

#include "platform/le_reader.h"

namespace tovane {
namespace {

// Surrogates and values past 0x10FFFF are not checked for here; the caller's decoding rules them
// out.
void AppendCodePoint(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

void AppendUtf16LeAsUtf8(std::span<const uint8_t> bytes, std::string* out) {
  const size_t units = bytes.size() / 2;
  for (size_t i = 0; i < units; ++i) {
    const char16_t u = LoadU16(&bytes[2 * i]);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char16_t low = LoadU16(&bytes[2 * i + 2]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, four bytes in UTF-8.
        AppendCodePoint(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00u), out);
        ++i;
        continue;
      }
    }
    // A high surrogate without its low half is replaced alone; the unit after it is decoded in the
    // next round.
    AppendCodePoint(u >= 0xD800 && u <= 0xDFFF ? char32_t{0xFFFD} : char32_t{u}, out);
  }
}

bool Utf16LeEqualsAscii(std::span<const uint8_t> bytes, std::string_view ascii) {
  // Keeps the loads below in bounds; a name that merely starts with the text fails here.
  if (bytes.size() != ascii.size() * 2) return false;
  for (size_t i = 0; i < ascii.size(); ++i)
    if (LoadU16(&bytes[2 * i]) != static_cast<unsigned char>(ascii[i])) return false;
  return true;
}

}  // namespace tovane
