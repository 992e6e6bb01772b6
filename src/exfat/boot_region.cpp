/*
 * Recognises an exFAT boot sector, checks its fields against one another and verifies the checksum
 * of the boot region. ParseExfatBootSector relies on NamesExfat to tell another file system from a
 * damaged exFAT volume, and fills its output only once all checks pass. It does not verify the
 * checksum: ExfatBootRegionChecksumOk does that separately, on the whole region and with a sector
 * size the caller supplies.
 */
#include "exfat/boot_region.h"

#include <algorithm>
#include <cstring>

#include "exfat/exfat_layout.h"
#include "platform/le_reader.h"
#include "platform/result_codes.h"

namespace tovane {

using namespace exfat;

bool NamesExfat(std::span<const uint8_t> sector) {
  static constexpr uint8_t kJump[3] = {0xEB, 0x76, 0x90};
  // The size test runs first, so a short sector gives false before any bytes are compared.
  return Fits(sector.size(), kBootName, 8) && std::memcmp(sector.data() + kBootJump, kJump, 3) == 0 &&
         std::memcmp(sector.data() + kBootName, "EXFAT   ", 8) == 0;
}

Result ParseExfatBootSector(std::span<const uint8_t> sector, ExfatBootSector* out) {
  if (sector.size() < kBootSectorMinSize || !NamesExfat(sector)) return kResultNotThisFs;
  LeReader r(sector);
  // The bytes where FAT keeps its BIOS parameter block are zero, so that no
  // FAT driver takes the volume for its own.
  const auto zero = r.Bytes(kBootMustBeZero, kBootMustBeZeroSize);
  if (std::any_of(zero.begin(), zero.end(), [](uint8_t b) { return b != 0; })) return kResultVolumeDamaged;
  // Stored as 0x55 0xAA, which reads as 0xAA55 in little-endian order.
  if (r.U16(kBootSignature) != 0xAA55) return kResultVolumeDamaged;

  ExfatBootSector b;
  b.volumeLength = r.U64(kBootVolumeLength);
  b.fatOffset = r.U32(kBootFatOffset);
  b.fatLength = r.U32(kBootFatLength);
  b.clusterHeapOffset = r.U32(kBootClusterHeapOffset);
  b.clusterCount = r.U32(kBootClusterCount);
  b.rootCluster = r.U32(kBootRootCluster);
  b.serial = r.U32(kBootSerial);
  b.revision = r.U16(kBootRevision);
  b.volumeFlags = r.U16(kBootVolumeFlags);
  b.bytesPerSectorShift = r.U8(kBootBytesPerSectorShift);
  b.sectorsPerClusterShift = r.U8(kBootSectorsPerClusterShift);
  b.numberOfFats = r.U8(kBootNumberOfFats);
  if (!r.ok()) return kResultVolumeDamaged;

  // The shifts are bounded before they are used: the next line subtracts this one, and the region
  // sizes below shift by both.
  if (b.bytesPerSectorShift < kMinSectorShift || b.bytesPerSectorShift > kMaxSectorShift) return kResultVolumeDamaged;
  if (b.sectorsPerClusterShift > kMaxClusterShift - b.bytesPerSectorShift) return kResultVolumeDamaged;
  // Major revision 1 only: a later one may lay things out differently.
  if ((b.revision >> 8) != 1 || (b.revision & 0xFF) > 99) return kResultVolumeDamaged;
  if (b.numberOfFats != 1 && b.numberOfFats != 2) return kResultVolumeDamaged;
  // The flag selects the second FAT, so it needs two of them.
  if ((b.volumeFlags & kActiveFatFlag) && b.numberOfFats != 2) return kResultVolumeDamaged;
  if (b.clusterCount == 0 || b.clusterCount > kMaxClusterCount) return kResultVolumeDamaged;

  // The regions in order, each inside the volume; 64-bit sums cannot wrap.
  const uint64_t fatsEnd = uint64_t{b.fatOffset} + uint64_t{b.fatLength} * b.numberOfFats;
  // Four bytes a cluster plus two entries ahead of the first: 1000 clusters need 4008 bytes, so 8
  // sectors of 512.
  const uint64_t fatBytesNeeded = (uint64_t{b.clusterCount} + 2) * 4;
  const uint64_t heapSectors = uint64_t{b.clusterCount} << b.sectorsPerClusterShift;
  if (b.fatOffset < 2 * kBootRegionSectors) return kResultVolumeDamaged;
  if ((uint64_t{b.fatLength} << b.bytesPerSectorShift) < fatBytesNeeded) return kResultVolumeDamaged;
  // A gap between the FATs and the heap is accepted; only an overlap is refused.
  if (b.clusterHeapOffset < fatsEnd) return kResultVolumeDamaged;
  // The first comparison keeps the unsigned subtraction from wrapping; the root cluster test below
  // is ordered the same way.
  if (b.volumeLength < b.clusterHeapOffset || b.volumeLength - b.clusterHeapOffset < heapSectors)
    return kResultVolumeDamaged;
  if (b.rootCluster < kFirstDataCluster || b.rootCluster - kFirstDataCluster >= b.clusterCount)
    return kResultVolumeDamaged;
  *out = b;
  return kOk;
}

uint32_t ExfatBootChecksum(std::span<const uint8_t> sectors) {
  uint32_t sum = 0;
  for (size_t i = 0; i < sectors.size(); ++i) {  // bounded by the 11 sectors
    // These are offsets from the start of the span, so it must begin at the boot sector.
    if (i == kBootVolumeFlags || i == kBootVolumeFlags + 1 || i == kBootPercentInUse) continue;
    // Rotates the sum right by one bit, then adds the byte: a sum of 1 and a byte of 2 give
    // 0x80000002. Byte order therefore matters, and wrapping is part of the result.
    sum = ((sum & 1) ? 0x80000000u : 0u) + (sum >> 1) + sectors[i];
  }
  return sum;
}

bool ExfatBootRegionChecksumOk(std::span<const uint8_t> region, uint32_t bytesPerSector) {
  if (region.size() < size_t{kBootRegionSectors} * bytesPerSector) return false;
  const uint32_t sum = ExfatBootChecksum(region.first(size_t{kBootChecksumSector} * bytesPerSector));
  const auto check = region.subspan(size_t{kBootChecksumSector} * bytesPerSector, bytesPerSector);
  // The value repeats through the whole sector, 128 times in 512 bytes, and one differing copy
  // fails the region.
  for (size_t at = 0; at + 4 <= check.size(); at += 4)
    if (LoadU32(check.data() + at) != sum) return false;
  return true;
}

}  // namespace tovane
