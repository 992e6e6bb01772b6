#include "platform/cluster_sequence.h"

namespace tovane {

void FreeClusterCounts::Build(const ClusterMap& map) {
  below_.clear();
  total_ = 0;
  const uint64_t low = map.Low(), high = map.High();
  // Bounded by the volume's clusters, read once.
  for (uint64_t c = low; c <= high && high >= low; ++c) {
    if ((c - low) % kBlock == 0) below_.push_back(total_);
    if (map.IsFree(c)) ++total_;
  }
  built_ = true;
}

uint64_t FreeClusterCounts::FreeAfter(const ClusterMap& map, uint64_t cluster) {
  if (!built_) Build(map);
  const uint64_t low = map.Low(), high = map.High();
  if (cluster >= high || high < low) return 0;
  if (cluster < low) return total_;
  const uint64_t block = (cluster - low) / kBlock;
  if (block >= below_.size()) return 0;
  uint64_t upTo = below_[block];
  // At most one block's clusters.
  for (uint64_t c = low + block * kBlock; c <= cluster; ++c)
    if (map.IsFree(c)) ++upTo;
  return total_ - upTo;
}

Recoverability JudgeSequence(const ClusterMap& map, FreeClusterCounts& counts, uint64_t first, uint64_t clusters,
                             uint64_t bytes, uint64_t clusterBytes, bool oneRun) {
  if (clusters == 0) return {};
  ClusterTally tally;
  uint64_t usedAfterFirst = 0;
  uint64_t k = 0;
  bool pastEnd = false;
  // The span the data would take in one run, cluster by cluster; bounded
  // by `clusters` and by the volume's last cluster.
  for (; k < clusters; ++k) {
    const uint64_t c = first + k;
    if (c < first || c > map.High() || c < map.Low()) {
      pastEnd = true;
      break;
    }
    const bool used = !map.IsFree(c);
    const uint64_t held = BytesInCluster(k, bytes, clusterBytes);
    tally.Add(1, used ? 1 : 0, used ? held : 0, held);
    if (used && k > 0) ++usedAfterFirst;
  }
  if (pastEnd) {
    const uint64_t reached = clusterBytes == 0 || k > bytes / clusterBytes ? bytes : k * clusterBytes;
    tally.Add(clusters - k, clusters - k, bytes - reached, bytes - reached);
  }
  Recoverability r = tally.Judge();
  // A span that runs off the volume takes the sequence, which reaches at
  // least as far, off it too.
  r.ranOffEnd = pastEnd;
  if (!oneRun && usedAfterFirst > 0) {
    r.sequenceSkipped = true;
    // Every cluster in use stepped over is made up for by a free one past
    // the span, if there are enough of them.
    if (!pastEnd && counts.FreeAfter(map, first + clusters - 1) < usedAfterFirst) r.ranOffEnd = true;
  }
  return r;
}

std::vector<ClusterRun> SequenceRuns(const ClusterMap& map, uint64_t first, uint64_t clusters, bool oneRun) {
  std::vector<ClusterRun> runs;
  auto take = [&runs](uint64_t c) {
    if (!runs.empty() && runs.back().first + runs.back().count == c) ++runs.back().count;
    else runs.push_back({c, 1});
  };
  if (clusters == 0 || first < map.Low() || first > map.High()) return runs;
  take(first);
  uint64_t taken = 1;
  // Bounded by the volume: every step moves to a higher cluster.
  for (uint64_t c = first + 1; taken < clusters && c <= map.High(); ++c) {
    if (oneRun || map.IsFree(c)) {
      take(c);
      ++taken;
    }
  }
  return runs;
}

}  // namespace tovane
