// The exFAT wipe of one listed entry set: its data where the allocation
// bitmap marks it free, then the set's entries (of a set whose checksum
// fails, not those its guessed tail puts into a cluster in use). The
// bitmap is read again first: the volume may have changed since the scan,
// and a cluster a live file has taken since must not be touched.

#include <algorithm>
#include <vector>

#include "exfat/exfat_layout.h"
#include "exfat/exfat_volume.h"
#include "platform/result_codes.h"
#include "found/progress.h"

namespace tovane {

using namespace exfat;

Result ExfatVolume::WipeEntrySet(uint32_t firstCluster, uint32_t setCluster, uint32_t setOffset, Progress* progress) {
  if (!m_loaded || !m_volume) return kErrInvalidParameter;
  if (!IsHeapCluster(setCluster) || setOffset % kEntrySize != 0 || setOffset >= BytesPerCluster() ||
      (firstCluster != 0 && !IsHeapCluster(firstCluster)))
    return kErrInvalidParameter;

  ResetFatCache();
  if (LoadBitmap() != kOk) return kResultVolumeDamaged;

  ExfatEntry entry;
  std::vector<uint64_t> offsets;
  if (const Result code = ReadEntrySet(setCluster, setOffset, &entry, &offsets); code != kOk) return code;
  if (entry.firstCluster != firstCluster) return kResultRecordUnusable;
  const uint64_t heapStart = uint64_t{m_boot.clusterHeapOffset} << m_boot.bytesPerSectorShift;
  const auto clusterOf = [&](uint64_t at) { return (at - heapStart) / BytesPerCluster() + 2; };
  // A set marked in use is wiped only where no live folder can hold it:
  // every cluster it lies in is free (a set inside a deleted folder).
  if (entry.inUse) {
    for (const uint64_t at : offsets)
      if (!IsFree(clusterOf(at))) return kResultRecordUnusable;
  }
  // The tail of a set whose checksum fails is a guess: what the guess puts
  // in a cluster in use (another file's data, a live folder) is left alone,
  // so that a wrong guess costs a trace of a name, never live bytes.
  if (!entry.checksumOk)
    std::erase_if(offsets, [&](uint64_t at) { return clusterOf(at) != setCluster && !IsFree(clusterOf(at)); });

  // The data: the clusters recovery would read, where they are free now.
  // A first cluster in use means a live file took it: the data is gone.
  const uint64_t clusterBytes = BytesPerCluster();
  if (entry.dataLength > 0 && IsFree(entry.firstCluster)) {
    const ExfatDataRule rule = DataRule(entry);
    const uint64_t total = (entry.dataLength + clusterBytes - 1) / clusterBytes;
    const uint64_t runClusters = std::max<uint64_t>(1, std::min(total, kRunBytes / clusterBytes));
    const std::vector<uint8_t> zeros(static_cast<size_t>(runClusters * clusterBytes), 0);
    uint32_t cluster = entry.firstCluster;
    // Bounded by the file's cluster count; the rule ends at the heap's end.
    for (uint64_t done = 0; done < total && cluster != 0;) {
      uint64_t count = 1;
      uint32_t next = done + 1 < total ? NextCluster(cluster, rule) : 0;
      if (IsFree(cluster)) {
        while (count < runClusters && done + count < total && next == cluster + count && IsFree(next)) {
          ++count;
          next = done + count < total ? NextCluster(next, rule) : 0;
        }
        const size_t bytes = static_cast<size_t>(count * clusterBytes);
        if (const Result code = m_volume->WriteAt(ClusterOffset(cluster), zeros.data(), bytes); code != kOk) return code;
        if (progress) progress->Advance(static_cast<int64_t>(bytes));
      }
      done += count;
      cluster = next;
    }
  }

  // The entries: each keeps its type without the in-use bit, so that a
  // live folder still reads on past them (a zero type would end it there),
  // and loses everything else. Whole sectors are read and written back.
  const uint32_t sectorBytes = BytesPerSector();
  std::vector<uint8_t> sector(sectorBytes);
  uint64_t loaded = UINT64_MAX;
  for (size_t k = 0; k < offsets.size(); ++k) {
    const uint64_t start = offsets[k] / sectorBytes * sectorBytes;
    if (start != loaded) {
      if (const Result code = ReadBytes(start, sector.data(), sector.size()); code != kOk) return code;
      loaded = start;
    }
    uint8_t* e = sector.data() + (offsets[k] - start);
    e[0] = static_cast<uint8_t>(e[0] & ~kTypeInUse);
    std::fill(e + 1, e + kEntrySize, uint8_t{0});
    const bool lastInSector = k + 1 == offsets.size() || offsets[k + 1] / sectorBytes * sectorBytes != start;
    if (lastInSector) {
      if (const Result code = m_volume->WriteAt(start, sector.data(), sector.size()); code != kOk) return code;
    }
  }
  return kOk;
}

}  // namespace tovane
