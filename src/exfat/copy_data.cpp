// Where a deleted file's data lies, and its copy for recovery. With the "no
// FAT chain" flag the data is one run. Otherwise the chain is used when it
// is still there (Windows leaves a deleted file's chain alone) and every
// cluster of it is free; when it was cleared, the data is taken to go on in
// the next free clusters, as on FAT.

#include <algorithm>
#include <vector>

#include "exfat/exfat_layout.h"
#include "exfat/exfat_volume.h"
#include "platform/data_sink.h"
#include "platform/result_codes.h"
#include "found/progress.h"

namespace tovane {

using namespace exfat;

uint32_t ExfatVolume::NextCluster(uint32_t cluster, ExfatDataRule rule) {
  uint32_t next = 0;
  switch (rule) {
    case ExfatDataRule::Contiguous: next = cluster + 1; break;
    case ExfatDataRule::FatChain: next = FatNext(cluster); break;
    case ExfatDataRule::NextFree: next = NextFreeAfter(cluster); break;
  }
  return IsHeapCluster(next) ? next : 0;
}

void ExfatVolume::PlanClusters(uint32_t first, uint64_t count, ExfatDataRule rule, std::vector<uint32_t>* clusters) {
  clusters->clear();
  uint32_t c = IsHeapCluster(first) ? first : 0;
  // Bounded by `count`, which callers keep to a folder's clusters.
  for (uint64_t n = 0; n < count && c != 0; ++n) {
    clusters->push_back(c);
    if (n + 1 < count) c = NextCluster(c, rule);
  }
}

ExfatDataRule ExfatVolume::RuleFor(uint32_t first, uint64_t count, bool noFatChain) {
  if (noFatChain) return ExfatDataRule::Contiguous;
  // The chain counts when it holds exactly `count` free clusters and ends
  // there. A chain that loops never reaches its end, so no cluster repeats
  // in one that does.
  uint32_t c = first;
  for (uint64_t n = 1; n <= count; ++n) {  // bounded by `count`
    if (!IsFree(c)) return ExfatDataRule::NextFree;
    uint32_t value = 0;
    if (!FatEntry(c, &value)) return ExfatDataRule::NextFree;
    if (n == count) return value == kFatEnd ? ExfatDataRule::FatChain : ExfatDataRule::NextFree;
    if (!IsHeapCluster(value)) return ExfatDataRule::NextFree;
    c = value;
  }
  return ExfatDataRule::NextFree;
}

ExfatDataRule ExfatVolume::DataRule(const ExfatEntry& entry) {
  const uint64_t count = (entry.dataLength + BytesPerCluster() - 1) / BytesPerCluster();
  return RuleFor(entry.firstCluster, std::max<uint64_t>(count, 1), entry.noFatChain);
}

namespace {

// The bytes of an entry recovery reads from its clusters: a file's up to
// its valid data length (zeros follow), a folder's whole.
uint64_t BytesRead(const ExfatEntry& entry) {
  return entry.isDirectory ? entry.dataLength : std::min(entry.validDataLength, entry.dataLength);
}

}  // namespace

Recoverability ExfatVolume::JudgeEntry(const ExfatEntry& entry) {
  const uint64_t clusterBytes = BytesPerCluster();
  if (clusterBytes == 0) return {};
  const uint64_t bytes = BytesRead(entry);
  const ExfatDataRule rule = DataRule(entry);
  // The chain is taken only when every cluster of it is free.
  if (rule == ExfatDataRule::FatChain) return {};
  return JudgeSequence(m_freeMap, m_freeCounts, entry.firstCluster, (bytes + clusterBytes - 1) / clusterBytes, bytes,
                       clusterBytes, rule == ExfatDataRule::Contiguous);
}

std::vector<ClusterRun> ExfatVolume::EntryRuns(const ExfatEntry& entry) {
  const uint64_t clusterBytes = BytesPerCluster();
  std::vector<ClusterRun> runs;
  if (clusterBytes == 0) return runs;
  const uint64_t clusters = (BytesRead(entry) + clusterBytes - 1) / clusterBytes;
  const ExfatDataRule rule = DataRule(entry);
  if (rule != ExfatDataRule::FatChain) return SequenceRuns(m_freeMap, entry.firstCluster, clusters, rule == ExfatDataRule::Contiguous);
  std::vector<uint32_t> planned;
  PlanClusters(entry.firstCluster, clusters, rule, &planned);
  for (const uint32_t c : planned) {
    if (!runs.empty() && runs.back().first + runs.back().count == c) ++runs.back().count;
    else runs.push_back({c, 1});
  }
  return runs;
}

Result ExfatVolume::CopyData(const ExfatEntry& entry, DataSink& out, Progress* progress, ExfatDataRule* ruleOut) {
  const uint64_t clusterBytes = BytesPerCluster();
  const ExfatDataRule rule = DataRule(entry);
  if (ruleOut) *ruleOut = rule;
  if (entry.dataLength == 0) return kOk;
  if (!m_loaded || !IsHeapCluster(entry.firstCluster)) return kErrInvalidParameter;

  // Bytes at and past the valid data length were never written: they are
  // zeros, and their clusters are not read.
  const uint64_t valid = std::min(entry.validDataLength, entry.dataLength);
  const uint64_t readClusters = (valid + clusterBytes - 1) / clusterBytes;
  // The buffer is only as large as the file needs, up to a run's size, and
  // at least one cluster.
  const uint64_t runClusters = std::max<uint64_t>(1, std::min(readClusters, kRunBytes / clusterBytes));
  std::vector<uint8_t> buffer(static_cast<size_t>(std::max<uint64_t>(1, runClusters) * clusterBytes));

  uint64_t written = 0;
  uint32_t cluster = entry.firstCluster;
  uint64_t done = 0;  // clusters read
  // Bounded by the clusters the valid length needs.
  while (done < readClusters) {
    if (cluster == 0) return kErrHandleEof;  // the data ran off the heap
    uint64_t count = 1;
    uint32_t next = done + 1 < readClusters ? NextCluster(cluster, rule) : 0;
    while (count < runClusters && done + count < readClusters && next == cluster + count) {
      ++count;
      next = done + count < readClusters ? NextCluster(next, rule) : 0;
    }
    const size_t bytes = static_cast<size_t>(count * clusterBytes);
    if (const Result code = ReadBytes(ClusterOffset(cluster), buffer.data(), bytes); code != kOk) return code;
    const uint64_t keep = std::min<uint64_t>(bytes, valid - written);
    if (const Result code = out.Write(buffer.data(), static_cast<size_t>(keep)); code != kOk) return code;
    written += keep;
    if (progress) progress->Advance(static_cast<int64_t>(keep));
    done += count;
    cluster = next;
  }
  std::fill(buffer.begin(), buffer.end(), uint8_t{0});
  while (written < entry.dataLength) {  // bounded by the data length; the sink refuses what does not fit
    const uint64_t n = std::min<uint64_t>(buffer.size(), entry.dataLength - written);
    if (const Result code = out.Write(buffer.data(), static_cast<size_t>(n)); code != kOk) return code;
    written += n;
    if (progress) progress->Advance(static_cast<int64_t>(n));
  }
  return kOk;
}

}  // namespace tovane
