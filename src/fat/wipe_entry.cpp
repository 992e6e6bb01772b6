// The FAT wipe. A deleted entry is erased for good: the clusters recovery
// would read are zeroed where they are free now, and the 32-byte entry
// with the long-name slots before it loses everything but its deleted mark,
// so that no tool can list its name, size or dates and the folder stays a
// valid folder. The FAT is left as it is: a wiped entry's clusters stay
// free. An entry the free-cluster scan found loses its slots likewise.

#include <algorithm>
#include <vector>

#include "fat/dir_entry.h"
#include "fat/fat_drive.h"
#include "platform/le_reader.h"

namespace tovane {
namespace {

// No FAT directory holds more than 65536 entries: a walk along a folder's
// chain never needs more clusters than that many entries fill.
constexpr uint64_t kMaxDirectoryBytes = 65536 * kSlotSize;

// Erases one slot in memory: the deleted mark stays (or is set), the rest
// goes.
void EraseSlot(uint8_t* slot) {
  slot[0] = kSlotDeleted;
  std::fill_n(slot + 1, kSlotSize - 1, uint8_t{0});
}

}  // namespace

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

Result CFATDrive::ZeroDeletedData(uint32_t firstCluster, uint64_t size, bool isDirectory, Progress* progress) {
  // A live file has taken the first cluster since the scan: the deleted
  // data is gone already, and what is there now belongs to that file.
  if (!IsDataCluster(firstCluster) || !m_fat.IsFree(firstCluster)) return kOk;
  // Whole clusters, slack included: the clusters recovery reads, in the
  // same order (the first cluster, then the next free ones).
  uint64_t clustersLeft = EntryClusters(size, isDirectory);
  const uint32_t runClusters =
      std::max<uint32_t>(1, std::min(kFreeRunBytes / BytesPerCluster(), MaxClustersPerRequest()));
  const std::vector<uint8_t> zeros(size_t{runClusters} * BytesPerCluster(), 0);
  uint32_t cluster = firstCluster;
  // Bounded by the volume: each step moves to a higher cluster, and the
  // walk ends when no free cluster follows.
  while (clustersLeft > 0 && cluster != 0) {
    uint32_t count = 1;
    uint32_t next = m_fat.NextFreeAfter(cluster, m_lastCluster);
    while (count < runClusters && count < clustersLeft && next == cluster + count) {
      ++count;
      next = m_fat.NextFreeAfter(next, m_lastCluster);
    }
    if (!WriteClusters(cluster, count, zeros.data())) return m_lastError;
    if (progress) progress->Advance(static_cast<int64_t>(uint64_t{count} * BytesPerCluster()));
    clustersLeft -= count;
    cluster = next;
  }
  return kOk;
}

Result CFATDrive::EraseSlotAt(uint64_t offset, bool longNamePart) {
  const uint32_t sectorSize = BytesPerSector();
  if (sectorSize < kSlotSize || offset % kSlotSize != 0 || offset / sectorSize > UINT32_MAX) return kErrInvalidParameter;
  const auto sector = static_cast<uint32_t>(offset / sectorSize);
  std::vector<uint8_t> bytes(sectorSize);
  if (const Result code = ReadSectors(sector, 1, bytes.data()); code != kOk) return code;
  uint8_t* slot = bytes.data() + offset % sectorSize;
  // A long-name slot is erased only where one still stands: the slots
  // before an entry may have been taken by other entries since.
  if (longNamePart && !IsLongNamePart(std::span<const uint8_t>(slot, kSlotSize))) return kResultRecordUnusable;
  EraseSlot(slot);
  if (!WriteLogicalSectors(sector, 1, bytes.data())) return m_lastError;
  return kOk;
}

uint64_t CFATDrive::SlotBefore(uint64_t offset, uint32_t folderCluster) {
  if (offset < kSlotSize) return 0;
  if (folderCluster == 0) {
    // The fixed root area is one run of sectors.
    const uint64_t start = uint64_t{m_geometry.firstRootSector} * BytesPerSector();
    return offset - kSlotSize >= start ? offset - kSlotSize : 0;
  }
  const uint64_t clusterBytes = BytesPerCluster();
  const uint64_t heap = uint64_t{FirstDataSector()} * BytesPerSector();
  if (offset < heap || clusterBytes == 0) return 0;
  const uint64_t inCluster = (offset - heap) % clusterBytes;
  if (inCluster >= kSlotSize) return offset - kSlotSize;
  // The slot before lies at the end of the folder's previous cluster, which
  // only the folder's chain names.
  const uint64_t cluster = (offset - heap) / clusterBytes + 2;
  uint32_t at = folderCluster;
  for (uint64_t steps = 0; steps < kMaxDirectoryBytes / clusterBytes + 1; ++steps) {
    const auto next = m_fat.Next(at);
    if (!next || !IsDataCluster(*next)) return 0;
    if (*next == cluster) return uint64_t{ClusterToSector(at)} * BytesPerSector() + clusterBytes - kSlotSize;
    at = *next;
  }
  return 0;
}

Result CFATDrive::WipeDirectoryEntry(uint32_t firstCluster, uint64_t entryOffset, uint32_t folderCluster,
                                     uint8_t longSlots, uint64_t size, bool isDirectory, Progress* progress) {
  const uint32_t sectorSize = BytesPerSector();
  if (sectorSize < kSlotSize || entryOffset % kSlotSize != 0 || entryOffset / sectorSize > UINT32_MAX)
    return kErrInvalidParameter;
  // The entry must still be the one listed: the same first cluster and
  // size, not a live file's that took its slot since.
  std::vector<uint8_t> sector(sectorSize);
  if (const Result code = ReadSectors(static_cast<uint32_t>(entryOffset / sectorSize), 1, sector.data()); code != kOk)
    return code;
  const auto slot = std::span<const uint8_t>(sector).subspan(entryOffset % sectorSize, kSlotSize);
  const ShortEntry entry = ParseShortEntry(slot, Type());
  if (IsLongNamePart(slot) || entry.firstByte == kSlotEnd || entry.firstCluster != firstCluster ||
      (!isDirectory && entry.size != size) || isDirectory != (entry.kind == ShortKind::Directory))
    return kResultRecordUnusable;

  if (const Result code = ZeroDeletedData(firstCluster, size, isDirectory, progress); code != kOk) return code;
  // The long name first, then the entry: an entry whose name is gone is
  // still an entry; a name without its entry is an orphan no tool lists.
  uint64_t at = entryOffset;
  for (uint8_t k = 0; k < longSlots; ++k) {  // at most 21 slots
    at = SlotBefore(at, folderCluster);
    if (at == 0) break;
    const Result code = EraseSlotAt(at, true);
    if (code == kResultRecordUnusable) break;
    if (code != kOk) return code;
  }
  return EraseSlotAt(entryOffset, false);
}

Result CFATDrive::WipeFreeSlot(uint32_t slotCluster, uint32_t slotOffset, uint8_t longSlots) {
  // The slot must lie wholly inside a data cluster of the volume.
  if (!IsDataCluster(slotCluster) || slotOffset % kSlotSize != 0 || BytesPerCluster() < kSlotSize ||
      slotOffset > BytesPerCluster() - kSlotSize)
    return kErrInvalidParameter;
  std::vector<uint8_t> cluster(BytesPerCluster());
  if (!ReadClusters(slotCluster, 1, cluster.data())) return m_lastError;
  // The cluster is free space, no folder's: the slot and the long-name
  // slots before it (the free-cluster scan reads one cluster at a time, so
  // they lie in it) become zeros.
  std::fill_n(cluster.begin() + slotOffset, kSlotSize, uint8_t{0});
  for (uint32_t k = 1; k <= longSlots && k * kSlotSize <= slotOffset; ++k) {
    const auto part = std::span<uint8_t>(cluster).subspan(slotOffset - k * kSlotSize, kSlotSize);
    if (!IsLongNamePart(part)) break;
    std::fill(part.begin(), part.end(), uint8_t{0});
  }
  if (!WriteClusters(slotCluster, 1, cluster.data())) return m_lastError;
  return kOk;
}

}  // namespace tovane
