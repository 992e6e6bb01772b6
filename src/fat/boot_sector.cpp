#include "fat/boot_sector.h"

#include <algorithm>
#include <cstring>

#include "platform/le_reader.h"
#include "platform/result_codes.h"

namespace tovane {
namespace {

bool LabelIs(std::span<const uint8_t> sector, size_t offset, const char* label) {
  // Only the five characters are compared; the blanks after them are not.
  return Fits(sector.size(), offset, 5) && std::memcmp(sector.data() + offset, label, 5) == 0;
}

}  // namespace

bool BootSector::Parse(std::span<const uint8_t> sector) {
  if (sector.size() < kBootSectorMinSize) return false;
  LeReader r(sector);
  bytesPerSector = r.U16(kBpbBytesPerSector);
  sectorsPerCluster = r.U8(kBpbSectorsPerCluster);
  reservedSectors = r.U16(kBpbReservedSectors);
  fatCount = r.U8(kBpbFatCount);
  rootEntries = r.U16(kBpbRootEntries);
  totalSectors16 = r.U16(kBpbTotalSectors16);
  fatSize16 = r.U16(kBpbFatSize16);
  totalSectors32 = r.U32(kBpbTotalSectors32);
  fatSize32 = r.U32(kBpbFatSize32);
  rootCluster = r.U32(kBpbRootCluster);
  // The labels alone decide the type; the cluster count plays no part.
  type.reset();
  if (fatSize16 != 0) {
    if (LabelIs(sector, kBsTypeLabel16, "FAT16")) type = FatType::Fat16;
    else if (LabelIs(sector, kBsTypeLabel16, "FAT12")) type = FatType::Fat12;
  } else if (LabelIs(sector, kBsTypeLabel32, "FAT32")) {
    type = FatType::Fat32;
  }
  return r.ok();
}

Result DeriveGeometry(const BootSector& boot, uint64_t volumeBytes, FatGeometry* out) {
  if (!boot.type || boot.bytesPerSector == 0 || boot.sectorsPerCluster == 0) return kResultUnknownFs;
  FatGeometry g;
  g.type = *boot.type;
  g.bytesPerSector = boot.bytesPerSector;
  g.sectorsPerCluster = boot.sectorsPerCluster;
  g.reservedSectors = boot.reservedSectors;
  g.fatCount = boot.fatCount;
  g.rootCluster = boot.rootCluster;
  if (g.type == FatType::Fat32) {
    g.fatSectors = boot.fatSize32;
  } else {
    g.rootEntries = boot.rootEntries;
    g.fatSectors = boot.fatSize16;
    g.rootDirSectors = (uint32_t{g.rootEntries} * 32 + g.bytesPerSector - 1) / g.bytesPerSector;
  }
  g.bytesPerCluster = uint32_t{g.sectorsPerCluster} * g.bytesPerSector;

  uint64_t total = boot.TotalSectors();
  if (total == 0) total = volumeBytes / g.bytesPerSector;
  // Sector numbers are 32 bits wide; a volume the boot sector cannot size
  // is taken to reach as far as they do, and its reads fail where it ends.
  if (total == 0 || total > UINT32_MAX) total = UINT32_MAX;

  // 64-bit sums: a FAT count of 255 times a 32-bit FAT size must not wrap.
  const uint64_t firstRoot = uint64_t{g.reservedSectors} + uint64_t{g.fatCount} * g.fatSectors;
  const uint64_t firstData = firstRoot + g.rootDirSectors;
  if (firstData > total) return kResultUnknownFs;
  g.firstRootSector = static_cast<uint32_t>(firstRoot);
  g.firstDataSector = static_cast<uint32_t>(firstData);
  g.totalSectors = static_cast<uint32_t>(total);
  const uint64_t clusters = (total - firstData) / g.sectorsPerCluster;
  // Cluster numbers are 28 bits on FAT32 and fewer below; clusters past
  // what the entries can address are not part of the file system.
  g.dataClusters = static_cast<uint32_t>(std::min<uint64_t>(clusters, 0x0FFFFFF5));
  *out = g;
  return kOk;
}

}  // namespace tovane
