// Recovery of a deleted FAT file's data. The chain was freed when the file
// was deleted, so the data is found by the deleted-data rule: it starts at
// the entry's first cluster and goes on in the next free clusters, in
// ascending order.

#include <algorithm>
#include <vector>

#include "fat/fat_drive.h"

namespace tovane {

uint64_t CFATDrive::EntryClusters(uint64_t size, bool isDirectory) const {
  if (BytesPerCluster() == 0) return 0;
  // The scan reads a deleted folder's first cluster only: its chain is gone.
  if (isDirectory) return 1;
  return (size + BytesPerCluster() - 1) / BytesPerCluster();
}

Recoverability CFATDrive::JudgeEntry(uint32_t firstCluster, uint64_t size, bool isDirectory) {
  const uint64_t bytes = isDirectory ? BytesPerCluster() : size;
  return JudgeSequence(m_freeMap, m_freeCounts, firstCluster, EntryClusters(size, isDirectory), bytes,
                       BytesPerCluster(), false);
}

std::vector<ClusterRun> CFATDrive::EntryRuns(uint32_t firstCluster, uint64_t size, bool isDirectory) const {
  return SequenceRuns(m_freeMap, firstCluster, EntryClusters(size, isDirectory), false);
}

Result CFATDrive::CopyClusters(DataSink& out, uint32_t firstCluster, uint64_t size, Progress* progress) {
  if (size == 0) return kOk;
  // A first cluster below 2 or past the volume names no data.
  if (!IsDataCluster(firstCluster) || BytesPerCluster() == 0) return kErrInvalidParameter;

  // Consecutive clusters of the sequence are read in one request, up to
  // this many bytes; the bytes written are those of a sector-by-sector copy.
  // The buffer is only as large as the file needs: most files are a
  // cluster or two, and 4 MiB zeroed per file costs more than reading them.
  const uint64_t fileClusters = (size + BytesPerCluster() - 1) / BytesPerCluster();
  const uint32_t runClusters = static_cast<uint32_t>(std::max<uint64_t>(
      1, std::min<uint64_t>(fileClusters, std::min(kFreeRunBytes / BytesPerCluster(), MaxClustersPerRequest()))));
  std::vector<uint8_t> buffer(size_t{runClusters} * BytesPerCluster());

  uint64_t remaining = size;
  uint32_t cluster = firstCluster;
  // Bounded by the volume: each step moves to a higher cluster.
  while (remaining > 0) {
    if (cluster == 0) return kErrHandleEof;  // no free cluster follows: the data ran off the volume
    uint32_t count = 1;
    const uint64_t wanted = (remaining + BytesPerCluster() - 1) / BytesPerCluster();
    uint32_t next = m_fat.NextFreeAfter(cluster, m_lastCluster);
    while (count < runClusters && count < wanted && next == cluster + count) {
      ++count;
      next = m_fat.NextFreeAfter(next, m_lastCluster);
    }
    if (!ReadClusters(cluster, count, buffer.data())) return m_lastError != kOk ? m_lastError : kErrReadFault;
    const size_t bytes = static_cast<size_t>(std::min<uint64_t>(remaining, uint64_t{count} * BytesPerCluster()));
    const Result code = out.Write(buffer.data(), bytes);
    if (code != kOk) return code;
    remaining -= bytes;
    if (progress) progress->Advance(static_cast<int64_t>(bytes));
    cluster = next;
  }
  return kOk;
}

}  // namespace tovane
