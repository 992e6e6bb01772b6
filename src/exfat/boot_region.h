#pragma once
// The exFAT boot region: the fields Tovane reads from the boot sector, their
// ranges, and the checksum sector that guards the region.

#include <cstdint>
#include <span>

#include "platform/result_codes.h"

namespace tovane {

struct ExfatBootSector {
  uint64_t volumeLength = 0;     // sectors
  uint32_t fatOffset = 0;        // sectors
  uint32_t fatLength = 0;        // sectors
  uint32_t clusterHeapOffset = 0;
  uint32_t clusterCount = 0;
  uint32_t rootCluster = 0;
  uint32_t serial = 0;
  uint16_t revision = 0;
  uint16_t volumeFlags = 0;
  uint8_t bytesPerSectorShift = 0;
  uint8_t sectorsPerClusterShift = 0;
  uint8_t numberOfFats = 0;

  uint32_t BytesPerSector() const { return 1u << bytesPerSectorShift; }
  uint32_t BytesPerCluster() const { return 1u << (bytesPerSectorShift + sectorsPerClusterShift); }
};

// True when the sector names exFAT (the jump and the file system name):
// what tells an exFAT volume from any other, damaged or not.
bool NamesExfat(std::span<const uint8_t> sector);

// Parses and range-checks a boot sector (at least 512 bytes). 0; or
// kResultNotThisFs when it does not name exFAT; or kResultVolumeDamaged
// when a field is out of its range: signature, must-be-zero bytes, shifts,
// revision, FAT count, or regions that overlap or run past the volume.
Result ParseExfatBootSector(std::span<const uint8_t> sector, ExfatBootSector* out);

// The checksum of the first 11 sectors of a boot region (`sectors` holds
// them, 11 x the sector size), without the volume flags and the percent in
// use, which change without the checksum being rewritten.
uint32_t ExfatBootChecksum(std::span<const uint8_t> sectors);

// True when `region` (the 12 sectors of a boot region) has a checksum
// sector filled with the checksum of the 11 before it.
bool ExfatBootRegionChecksumOk(std::span<const uint8_t> region, uint32_t bytesPerSector);

}  // namespace tovane
