#pragma once
// Names of the partition types in MBR and GPT entries, as people know them.

#include <cstdint>
#include <span>
#include <string>

namespace tovane {

// "FAT32 LBA (0x0c)"; an unknown type byte as "0x9a".
std::string MbrTypeName(uint8_t type);

// A GUID as stored on disk (the first three fields little-endian) in its
// usual text: "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7". The span holds 16 bytes.
std::string GuidText(std::span<const uint8_t, 16> guid);

// "Microsoft basic data"; an unknown type as its GUID text.
std::string GptTypeName(const std::string& guidText);

// Types that mark a partition of a dynamic disk (LDM): MBR 0x42, and the
// GPT LDM metadata and data types.
bool IsLdmType(uint8_t mbrType);
bool IsLdmType(const std::string& gptGuidText);

// Extended partitions: containers of the logical partitions' chain.
bool IsExtendedType(uint8_t mbrType);
inline constexpr uint8_t kMbrProtectiveGpt = 0xEE;

}  // namespace tovane
