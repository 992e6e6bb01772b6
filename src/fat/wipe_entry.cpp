// The FAT wipe: zeros over what recovery would read of a deleted entry, and
// its first cluster marked used so that no scan lists it again; or, for an
// entry found by the free-cluster scan, its 32-byte directory slot.

#include <algorithm>
#include <vector>

#include "fat/fat_drive.h"

namespace tovane {

Result CFATDrive::RefreshFat() {
  std::vector<uint8_t> image;
  if (const Result code = ReadFatImage(&image); code != kOk) return code;
  if (image.size() != m_fat.size()) return kResultVolumeChanged;
  m_fat = FatTable(Type(), std::move(image));
  m_freeCounts.Clear();
  return kOk;
}

bool CFATDrive::WriteClusters(uint32_t first, uint32_t count, const uint8_t* buffer) {
  if (!IsDataCluster(first) || count == 0 || count - 1 > m_lastCluster - first) {
    m_lastError = kErrInvalidParameter;
    return false;
  }
  const uint32_t perRequest = MaxClustersPerRequest();
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(perRequest, count - done);
    if (!WriteLogicalSectors(ClusterToSector(first + done), static_cast<uint16_t>(n * SectorsPerCluster()),
                             buffer + size_t{done} * BytesPerCluster()))
      return false;
    done += n;
  }
  return true;
}

Result CFATDrive::WipeEntry(uint32_t firstCluster, uint32_t size, uint32_t slotCluster, uint32_t slotOffset,
                            Progress* progress) {
  constexpr uint32_t kSlotBytes = 32;
  if (slotCluster != 0) {
    // The slot must lie wholly inside a data cluster of the volume.
    if (!IsDataCluster(slotCluster) || slotOffset % kSlotBytes != 0 || BytesPerCluster() < kSlotBytes ||
        slotOffset > BytesPerCluster() - kSlotBytes)
      return kErrInvalidParameter;
    std::vector<uint8_t> cluster(BytesPerCluster());
    if (!ReadClusters(slotCluster, 1, cluster.data())) return m_lastError;
    std::fill_n(cluster.begin() + slotOffset, kSlotBytes, uint8_t{0});
    if (!WriteClusters(slotCluster, 1, cluster.data())) return m_lastError;
    return kOk;
  }

  if (!IsDataCluster(firstCluster)) return kErrInvalidParameter;
  // A live file has taken the first cluster since the scan: the deleted
  // data is gone already, and what is there now belongs to that file.
  if (!m_fat.IsFree(firstCluster)) return kOk;

  // The first cluster counts as used from now on, in every FAT copy: only
  // the sectors holding its entry are written, so nothing allocated since
  // the scan is undone.
  const uint64_t entryOffset = FatTable::EntryOffset(Type(), firstCluster);
  const uint32_t entryBytes = IsFat32() ? 4 : 2;
  const uint64_t firstFatSector = entryOffset / BytesPerSector();
  const uint64_t lastFatSector = (entryOffset + entryBytes - 1) / BytesPerSector();
  const auto fatSectorCount = static_cast<uint16_t>(lastFatSector - firstFatSector + 1);
  if (lastFatSector >= FatSectors() || (lastFatSector + 1) * BytesPerSector() > m_fat.size())
    return kErrInvalidParameter;
  if (!m_fat.SetEntry(firstCluster, m_fat.EndOfChainValue())) return kErrInvalidParameter;
  m_freeCounts.Clear();
  const uint8_t* sectorBytes = m_fat.bytes().data() + firstFatSector * BytesPerSector();
  for (uint32_t copy = 0; copy < FatCount(); ++copy) {
    const uint64_t sector = uint64_t{ReservedSectors()} + uint64_t{copy} * FatSectors() + firstFatSector;
    if (sector > UINT32_MAX || !WriteLogicalSectors(static_cast<uint32_t>(sector), fatSectorCount, sectorBytes))
      return kResultFatNotWritten;
  }

  // Zeros over the sectors recovery reads, in the same order: the first
  // cluster, then the next free clusters. One sector more than the whole
  // sectors of the size, as recovery reads; a folder (size 0) loses the
  // first sector of its directory.
  uint64_t sectorsLeft = uint64_t{size} / BytesPerSector() + 1;
  const uint32_t runClusters =
      std::max<uint32_t>(1, std::min(kFreeRunBytes / BytesPerCluster(), MaxClustersPerRequest()));
  const std::vector<uint8_t> zeros(size_t{runClusters} * BytesPerCluster(), 0);
  uint32_t cluster = firstCluster;
  // Bounded by the volume: each step moves to a higher cluster, and the
  // walk ends when no free cluster follows.
  while (sectorsLeft > 0 && cluster != 0) {
    const uint64_t clustersWanted = (sectorsLeft + SectorsPerCluster() - 1) / SectorsPerCluster();
    uint32_t count = 1;
    uint32_t next = m_fat.NextFreeAfter(cluster, m_lastCluster);
    while (count < runClusters && count < clustersWanted && next == cluster + count) {
      ++count;
      next = m_fat.NextFreeAfter(next, m_lastCluster);
    }
    const uint64_t sectors = std::min<uint64_t>(sectorsLeft, uint64_t{count} * SectorsPerCluster());
    for (uint64_t done = 0; done < sectors;) {
      const auto n = static_cast<uint16_t>(std::min<uint64_t>(sectors - done, kMaxSectorsPerRequest));
      if (!WriteLogicalSectors(ClusterToSector(cluster) + static_cast<uint32_t>(done), n, zeros.data()))
        return m_lastError;
      done += n;
    }
    if (progress) progress->Advance(static_cast<int64_t>(sectors * BytesPerSector()));
    sectorsLeft -= sectors;
    cluster = next;
  }
  return kOk;
}

}  // namespace tovane
