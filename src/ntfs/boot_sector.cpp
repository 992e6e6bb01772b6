#include "ntfs/boot_sector.h"

#include "platform/le_reader.h"
#include "platform/result_codes.h"

namespace tovane {
namespace {

constexpr size_t kOemName = 0x03;
constexpr size_t kBytesPerSector = 0x0B;
constexpr size_t kSectorsPerCluster = 0x0D;
constexpr size_t kTotalSectors = 0x28;
constexpr size_t kMftLcn = 0x30;
constexpr size_t kMirrorLcn = 0x38;
constexpr size_t kClustersPerRecord = 0x40;

// Sizes past these are not NTFS as any system writes it; they would only
// make the engine allocate or shift by absurd amounts.
constexpr uint32_t kMaxSectorSize = 4096;
constexpr uint32_t kMaxClusterSize = 2u << 20;
constexpr uint32_t kMaxRecordSize = 64u << 10;

constexpr bool IsPowerOfTwo(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

Result ParseBootSector(std::span<const uint8_t> bytes, NtfsBootSector* out) {
  LeReader r(bytes);
  const auto oem = r.Bytes(kOemName, 4);
  if (!r.ok() || oem[0] != 'N' || oem[1] != 'T' || oem[2] != 'F' || oem[3] != 'S') return kResultNotThisFs;

  NtfsBootSector boot;
  boot.bytesPerSector = r.U16(kBytesPerSector);
  const uint8_t spc = r.U8(kSectorsPerCluster);
  boot.totalSectors = r.U64(kTotalSectors);
  boot.mftLcn = r.U64(kMftLcn);
  boot.mirrorLcn = r.U64(kMirrorLcn);
  const int8_t perRecord = r.S8(kClustersPerRecord);
  if (!r.ok()) return kErrInvalidParameter;

  if (!IsPowerOfTwo(boot.bytesPerSector) || boot.bytesPerSector < 256 || boot.bytesPerSector > kMaxSectorSize)
    return kErrInvalidParameter;
  // Clusters above 64 KiB store the sector count as a negative power of two.
  if (spc == 0) return kErrInvalidParameter;
  if (spc <= 0x80) {
    boot.sectorsPerCluster = spc;
  } else {
    const unsigned shift = 256u - spc;
    if (shift > 16) return kErrInvalidParameter;
    boot.sectorsPerCluster = 1u << shift;
  }
  const uint64_t cluster = uint64_t{boot.sectorsPerCluster} * boot.bytesPerSector;
  if (!IsPowerOfTwo(cluster) || cluster > kMaxClusterSize) return kErrInvalidParameter;
  boot.clusterSize = static_cast<uint32_t>(cluster);

  uint64_t record;
  if (perRecord < 0) {
    const int shift = -perRecord;
    if (shift > 20) return kErrInvalidParameter;
    record = uint64_t{1} << shift;
  } else {
    record = static_cast<uint64_t>(perRecord) * boot.clusterSize;
  }
  // Records are protected in 512-byte strides, so they are whole strides.
  if (record < 512 || record > kMaxRecordSize || record % 512 != 0) return kErrInvalidParameter;
  boot.recordSize = static_cast<uint32_t>(record);
  boot.totalClusters = boot.totalSectors / boot.sectorsPerCluster;
  *out = boot;
  return kOk;
}

}  // namespace tovane
