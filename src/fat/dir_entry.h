#pragma once
// One 32-byte slot of a FAT directory: a short entry (file, folder or
// volume label) or a part of a long name.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fat/boot_sector.h"

namespace tovane {

inline constexpr size_t kSlotSize = 32;

inline constexpr size_t kSlotName = 0;        // 8 bytes, blank-padded
inline constexpr size_t kSlotExtension = 8;   // 3 bytes, blank-padded
inline constexpr size_t kSlotAttribute = 11;
inline constexpr size_t kSlotNtReserved = 12;  // LDIR_Type in a long-name part
inline constexpr size_t kSlotCreateTenths = 13;
inline constexpr size_t kSlotCreateTime = 14;
inline constexpr size_t kSlotCreateDate = 16;
inline constexpr size_t kSlotAccessDate = 18;
inline constexpr size_t kSlotClusterHigh = 20;
inline constexpr size_t kSlotWriteTime = 22;
inline constexpr size_t kSlotWriteDate = 24;
inline constexpr size_t kSlotClusterLow = 26;
inline constexpr size_t kSlotFileSize = 28;

inline constexpr uint8_t kSlotEnd = 0x00;
inline constexpr uint8_t kSlotDeleted = 0xE5;
inline constexpr uint8_t kSlotKanjiE5 = 0x05;  // a name whose first byte really is 0xE5
inline constexpr uint8_t kSlotDot = 0x2E;

// Byte 12 (kSlotNtReserved) of a short entry: Windows NT stores a name
// whose base or extension is all lower case as upper case with these flags.
inline constexpr uint8_t kCaseLowerBase = 0x08;
inline constexpr uint8_t kCaseLowerExtension = 0x10;

inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolumeLabel = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;
inline constexpr uint8_t kAttrLongName = 0x0F;

enum class ShortKind { File, Directory, Label };

// The fields of a short entry.
struct ShortEntry {
  uint8_t firstByte = 0;
  uint8_t attribute = 0;
  ShortKind kind = ShortKind::File;
  uint32_t firstCluster = 0;
  uint16_t writeTime = 0;
  uint16_t writeDate = 0;
  uint8_t createTenths = 0;
  uint16_t createTime = 0;
  uint16_t createDate = 0;
  uint16_t accessDate = 0;
  uint32_t size = 0;
};

// A long-name part: attribute exactly 0x0F and a 0 type byte.
bool IsLongNamePart(std::span<const uint8_t> slot);

// Reads a short entry from a slot of at least 32 bytes. The first cluster
// takes both halves on FAT32 (28 bits) and the low half elsewhere.
ShortEntry ParseShortEntry(std::span<const uint8_t> slot, FatType type);

}  // namespace tovane
