#pragma once
// The deleted-data sequence of FAT and exFAT: a file whose chain is gone is
// read from its first cluster on, through the next free clusters in
// ascending order. What that sequence makes of a file's state, judged
// against the allocation the scan read. Free clusters are counted once per
// allocation (on the first file that needs it), so no file walks the volume
// to learn whether its sequence reaches the end.

#include <cstdint>
#include <vector>

#include "platform/recoverability.h"

namespace tovane {

// Which data clusters of a volume are free.
class ClusterMap {
 public:
  virtual ~ClusterMap() = default;
  // Data clusters are Low() .. High().
  virtual uint64_t Low() const = 0;
  virtual uint64_t High() const = 0;
  virtual bool IsFree(uint64_t cluster) const = 0;
};

// Counts of the free clusters of a map, by blocks.
class FreeClusterCounts {
 public:
  static constexpr uint64_t kBlock = 4096;
  // Forgets the counts: the allocation changed.
  void Clear() {
    below_.clear();
    built_ = false;
  }
  // Free clusters of `map` after `cluster` (up to High()).
  uint64_t FreeAfter(const ClusterMap& map, uint64_t cluster);

 private:
  void Build(const ClusterMap& map);
  // Free clusters before each block's first cluster, and in all.
  std::vector<uint64_t> below_;
  uint64_t total_ = 0;
  bool built_ = false;
};

// The state of a file of `bytes` bytes over `clusters` clusters whose data
// starts at `first`. `oneRun`: the data is that many clusters from `first`
// by the file system's word (exFAT's "no FAT chain"), not a guess; else
// the sequence finds it. The first cluster counts even when it is in use:
// recovery reads it in either case.
Recoverability JudgeSequence(const ClusterMap& map, FreeClusterCounts& counts, uint64_t first, uint64_t clusters,
                             uint64_t bytes, uint64_t clusterBytes, bool oneRun);

// The clusters the sequence reads for `clusters` clusters from `first` (at
// most that many; fewer where it runs off the volume), as runs of
// consecutive clusters: pairs of first cluster and count.
struct ClusterRun {
  uint64_t first = 0;
  uint64_t count = 0;
  bool operator==(const ClusterRun&) const = default;
};
std::vector<ClusterRun> SequenceRuns(const ClusterMap& map, uint64_t first, uint64_t clusters, bool oneRun);

}  // namespace tovane
