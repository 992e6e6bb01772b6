#pragma once
// The display name of a short (8.3) entry. Its bytes are in the OEM code
// page, 932 here; the name comes out as UTF-8.

#include <cstdint>
#include <span>
#include <string>

namespace tovane {

// The name's OEM bytes as Windows shows them: the deletion mark 0xE5 shows
// as "$", a stored 0x05 stands for a real first byte 0xE5, name and
// extension end at their first blank (a trail byte of a double-byte
// character is never taken for one), ".EXT" follows unless the extension
// is empty, and the case flags of byte 12 lower the capitals of the name
// or the extension.
std::string ShortNameBytes(std::span<const uint8_t> slot);

// The same, decoded from code page 932.
std::string ShortDisplayName(std::span<const uint8_t> slot);

bool IsCp932LeadByte(uint8_t byte);

}  // namespace tovane
