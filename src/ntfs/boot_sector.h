#pragma once
// The NTFS boot sector: the fields the engine needs to find and read the MFT.

#include <cstdint>
#include <span>

#include "platform/result_codes.h"

namespace tovane {

struct NtfsBootSector {
  uint32_t bytesPerSector = 0;
  uint32_t sectorsPerCluster = 0;
  uint32_t clusterSize = 0;
  uint32_t recordSize = 0;
  uint64_t totalSectors = 0;
  uint64_t totalClusters = 0;
  uint64_t mftLcn = 0;
  uint64_t mirrorLcn = 0;
};

// Bytes of the boot sector that the engine reads from the volume's start.
inline constexpr size_t kBootSectorReadSize = 4096;

// Parses the first bytes of a volume. Returns 0; kResultNotThisFs (15) when
// the OEM name does not start with "NTFS"; kErrInvalidParameter (87) when the
// geometry cannot describe a volume (a zero, non-power-of-two or oversized
// sector, cluster or record size).
Result ParseBootSector(std::span<const uint8_t> bytes, NtfsBootSector* out);

}  // namespace tovane
