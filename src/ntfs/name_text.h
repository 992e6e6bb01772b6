#pragma once
// NTFS names are UTF-16LE on disk. The scan converts one per record, so the
// conversion appends to a string the caller reuses: no allocation once the
// string has grown to the longest name.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tovane {

// Appends `bytes` (UTF-16LE, an odd last byte ignored) to `out` as UTF-8; an
// unpaired surrogate becomes U+FFFD, so no name loses a character.
void AppendUtf16LeAsUtf8(std::span<const uint8_t> bytes, std::string* out);

// True when the UTF-16LE `bytes` spell exactly the ASCII text `ascii`.
bool Utf16LeEqualsAscii(std::span<const uint8_t> bytes, std::string_view ascii);

}  // namespace tovane
