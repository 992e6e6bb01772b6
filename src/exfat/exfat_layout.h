#pragma once
// Byte offsets and values of the exFAT on-disk structures, named after the
// fields of Microsoft's published exFAT layout. Every multi-byte field is
// little-endian and read through LeReader.

#include <cstddef>
#include <cstdint>

namespace tovane::exfat {

// The boot sector (sector 0 of the main boot region, sector 12 of the backup).
inline constexpr size_t kBootJump = 0;            // EB 76 90
inline constexpr size_t kBootName = 3;            // "EXFAT   "
inline constexpr size_t kBootMustBeZero = 11;     // 53 bytes
inline constexpr size_t kBootMustBeZeroSize = 53;
inline constexpr size_t kBootVolumeLength = 72;
inline constexpr size_t kBootFatOffset = 80;
inline constexpr size_t kBootFatLength = 84;
inline constexpr size_t kBootClusterHeapOffset = 88;
inline constexpr size_t kBootClusterCount = 92;
inline constexpr size_t kBootRootCluster = 96;
inline constexpr size_t kBootSerial = 100;
inline constexpr size_t kBootRevision = 104;
inline constexpr size_t kBootVolumeFlags = 106;   // left out of the checksum
inline constexpr size_t kBootBytesPerSectorShift = 108;
inline constexpr size_t kBootSectorsPerClusterShift = 109;
inline constexpr size_t kBootNumberOfFats = 110;
inline constexpr size_t kBootPercentInUse = 112;  // left out of the checksum
inline constexpr size_t kBootSignature = 510;     // 55 AA
inline constexpr size_t kBootSectorMinSize = 512;

// The boot region: boot sector, 8 extended boot sectors, OEM parameters,
// a reserved sector, and the checksum sector filled with the checksum of
// the 11 sectors before it.
inline constexpr uint32_t kBootRegionSectors = 12;
inline constexpr uint32_t kBootChecksumSector = 11;
inline constexpr uint32_t kBackupBootSector = 12;
inline constexpr uint16_t kActiveFatFlag = 0x0001;

inline constexpr uint32_t kMinSectorShift = 9;    // 512 bytes
inline constexpr uint32_t kMaxSectorShift = 12;   // 4096 bytes
inline constexpr uint32_t kMaxClusterShift = 25;  // 32 MiB clusters
inline constexpr uint32_t kFirstDataCluster = 2;
inline constexpr uint32_t kMaxClusterCount = 0xFFFFFFF5;  // 2^32 - 11

// FAT entries.
inline constexpr uint32_t kFatBad = 0xFFFFFFF7;
inline constexpr uint32_t kFatEnd = 0xFFFFFFFF;

// Directory entries: 32 bytes, the first one the entry type.
inline constexpr size_t kEntrySize = 32;
inline constexpr uint8_t kTypeEndOfDirectory = 0x00;
inline constexpr uint8_t kTypeInUse = 0x80;
inline constexpr uint8_t kTypeSecondary = 0x40;   // TypeCategory
inline constexpr uint8_t kTypeBenign = 0x20;      // TypeImportance
inline constexpr uint8_t kTypeBitmap = 0x81;
inline constexpr uint8_t kTypeUpcase = 0x82;
inline constexpr uint8_t kTypeLabel = 0x83;
inline constexpr uint8_t kTypeFile = 0x85;
inline constexpr uint8_t kTypeStream = 0xC0;
inline constexpr uint8_t kTypeName = 0xC1;

// Generic primary and secondary fields.
inline constexpr size_t kEntrySecondaryCount = 1;
inline constexpr size_t kEntrySetChecksum = 2;
inline constexpr size_t kEntryFirstCluster = 20;
inline constexpr size_t kEntryDataLength = 24;

// Allocation bitmap and up-case table entries.
inline constexpr size_t kBitmapFlags = 1;
inline constexpr size_t kUpcaseChecksum = 4;

// File entry.
inline constexpr size_t kFileAttributes = 4;
inline constexpr size_t kFileCreateTimestamp = 8;
inline constexpr size_t kFileModifyTimestamp = 12;
inline constexpr size_t kFileAccessTimestamp = 16;
inline constexpr size_t kFileCreate10ms = 20;
inline constexpr size_t kFileModify10ms = 21;
inline constexpr size_t kFileCreateUtcOffset = 22;
inline constexpr size_t kFileModifyUtcOffset = 23;
inline constexpr size_t kFileAccessUtcOffset = 24;
inline constexpr uint16_t kAttrDirectory = 0x0010;

// Stream extension entry.
inline constexpr size_t kStreamFlags = 1;
inline constexpr size_t kStreamNameLength = 3;
inline constexpr size_t kStreamNameHash = 4;
inline constexpr size_t kStreamValidDataLength = 8;
inline constexpr uint8_t kFlagAllocationPossible = 0x01;
inline constexpr uint8_t kFlagNoFatChain = 0x02;

// File name entry: 15 UTF-16 code units from offset 2.
inline constexpr size_t kNameText = 2;
inline constexpr uint32_t kNameUnitsPerEntry = 15;

// A file set holds its file entry, one stream entry and at least one name
// entry; at most 255 secondaries follow a primary.
inline constexpr uint32_t kMinFileSecondaries = 2;
inline constexpr uint32_t kMaxSetEntries = 256;
// No directory is larger than this.
inline constexpr uint64_t kMaxDirectoryBytes = 256ull << 20;

}  // namespace tovane::exfat
