#pragma once
// Text inside Tovane is UTF-8. Names on volumes are UTF-16LE (NTFS, VFAT long
// names) or OEM bytes (FAT short names, code page 932); they are converted
// here without dropping characters.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tovane {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// `count` UTF-16LE code units read from raw bytes (bounded by the span).
std::string Utf16LeBytesToUtf8(std::span<const uint8_t> bytes, size_t count);
// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// True when `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// Code page 932 bytes to UTF-8 (iconv on POSIX, MultiByteToWideChar on
// Windows); a byte sequence the code page does not define becomes U+FFFD.
std::string Cp932ToUtf8(std::string_view bytes);

// Unicode-aware lower case for the name filter: full-width Latin letters,
// Greek and Cyrillic included. Invalid UTF-8 is passed through as U+FFFD.
std::string LowerCase(std::string_view utf8);

}  // namespace tovane
