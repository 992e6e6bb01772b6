#pragma once
// The BIOS parameter block of a FAT volume: the fields the engine reads from
// sector 0, and the geometry derived from them.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/result_codes.h"

namespace tovane {

enum class FatType { Fat12, Fat16, Fat32 };

// Byte offsets in sector 0.
inline constexpr size_t kBpbBytesPerSector = 11;
inline constexpr size_t kBpbSectorsPerCluster = 13;
inline constexpr size_t kBpbReservedSectors = 14;
inline constexpr size_t kBpbFatCount = 16;
inline constexpr size_t kBpbRootEntries = 17;
inline constexpr size_t kBpbTotalSectors16 = 19;
inline constexpr size_t kBpbFatSize16 = 22;
inline constexpr size_t kBpbTotalSectors32 = 32;
inline constexpr size_t kBpbFatSize32 = 36;
inline constexpr size_t kBpbRootCluster = 44;
inline constexpr size_t kBsTypeLabel16 = 54;  // "FAT12" / "FAT16"
inline constexpr size_t kBsTypeLabel32 = 82;  // "FAT32"
inline constexpr size_t kBootSectorMinSize = kBsTypeLabel32 + 5;

struct BootSector {
  uint16_t bytesPerSector = 0;
  uint8_t sectorsPerCluster = 0;
  uint16_t reservedSectors = 0;
  uint8_t fatCount = 0;
  uint16_t rootEntries = 0;
  uint16_t totalSectors16 = 0;
  uint16_t fatSize16 = 0;
  uint32_t totalSectors32 = 0;
  uint32_t fatSize32 = 0;
  uint32_t rootCluster = 0;
  // The type as the labels tell it; unset when they name no FAT type.
  std::optional<FatType> type;

  // False when `sector` is too short to hold the fields above.
  bool Parse(std::span<const uint8_t> sector);

  // mkfs.fat writes small FAT32 volumes with the 16-bit count, so either
  // field may hold it.
  uint32_t TotalSectors() const { return totalSectors16 != 0 ? totalSectors16 : totalSectors32; }
};

// Where things lie on the volume, in sectors and clusters.
struct FatGeometry {
  FatType type = FatType::Fat16;
  uint16_t bytesPerSector = 0;
  uint8_t sectorsPerCluster = 0;
  uint16_t reservedSectors = 0;
  uint8_t fatCount = 0;
  uint16_t rootEntries = 0;       // FAT12 and FAT16
  uint32_t fatSectors = 0;        // one FAT copy
  uint32_t rootCluster = 0;       // FAT32
  uint32_t bytesPerCluster = 0;
  uint32_t rootDirSectors = 0;    // the fixed root area of FAT12 and FAT16
  uint32_t firstRootSector = 0;
  uint32_t firstDataSector = 0;   // first sector of cluster 2
  uint32_t totalSectors = 0;
  uint32_t dataClusters = 0;      // clusters 2 .. dataClusters + 1 lie on the volume
};

// Derives the geometry of a boot sector whose type is known. `volumeBytes`
// (0 when unknown) stands in for a sector count of 0. Returns 0, or
// kResultUnknownFs when the fields cannot describe a FAT volume: no
// bytes per sector, no sectors per cluster, or FATs and root area that do
// not fit in the volume.
Result DeriveGeometry(const BootSector& boot, uint64_t volumeBytes, FatGeometry* out);

}  // namespace tovane
