#pragma once
// How much of a deleted entry's data the volume still holds, judged from the
// volume's allocation as the scan read it: the clusters the entry needs that
// are in use now belong to some live file and no longer hold its bytes.
// Every engine judges its rows with the same tally, so the states mean the
// same on NTFS, FAT and exFAT.

#include <cstdint>

namespace tovane {

enum class RecoverState : uint8_t {
  Intact,       // resident, or every cluster it needs is free
  Partial,      // some of its clusters are in use now
  Overwritten,  // none of its clusters is free
  Unknown,      // the volume's allocation could not be read
};

struct Recoverability {
  RecoverState state = RecoverState::Intact;
  // Bytes of the entry that lie in clusters in use now, or past the
  // volume's end.
  uint64_t overwrittenBytes = 0;
  // FAT and exFAT without a chain: the data is taken to follow in the next
  // free clusters, and that sequence had to step over clusters in use. Where
  // the data really lay is a guess then: the state counts the stepped-over
  // clusters as the entry's own, as if it had been written in one run.
  bool sequenceSkipped = false;
  // The sequence ran into the end of the volume before the entry's size:
  // recovery writes less than the size.
  bool ranOffEnd = false;
  // Bytes of the entry that lie in clusters, whether in use or free: what
  // `overwrittenBytes` is a share of.
  uint64_t dataBytes = 0;

  bool operator==(const Recoverability&) const = default;
  bool WhollyOverwritten() const { return state == RecoverState::Overwritten; }
};

// Adds up the clusters an entry needs, each with the bytes of the entry it
// holds, and says what state they make.
class ClusterTally {
 public:
  // `count` clusters, `used` of them in use now, whose in-use ones hold
  // `usedBytes` bytes of the entry, of `bytes` that all of them hold.
  void Add(uint64_t count, uint64_t used, uint64_t usedBytes, uint64_t bytes) {
    clusters_ += count;
    used_ += used;
    usedBytes_ += usedBytes;
    bytes_ += bytes;
  }
  uint64_t Clusters() const { return clusters_; }
  uint64_t Used() const { return used_; }

  Recoverability Judge() const {
    Recoverability r;
    r.overwrittenBytes = usedBytes_;
    r.dataBytes = bytes_;
    if (used_ == 0) r.state = RecoverState::Intact;
    else if (used_ >= clusters_) r.state = RecoverState::Overwritten;
    else r.state = RecoverState::Partial;
    return r;
  }

 private:
  uint64_t clusters_ = 0;
  uint64_t used_ = 0;
  uint64_t usedBytes_ = 0;
  uint64_t bytes_ = 0;
};

// The bytes of an entry of `size` bytes that cluster `k` of its data holds
// (clusters of `clusterBytes` bytes, from 0).
inline uint64_t BytesInCluster(uint64_t k, uint64_t size, uint64_t clusterBytes) {
  if (clusterBytes == 0 || k >= size / clusterBytes + 1) return 0;
  const uint64_t from = k * clusterBytes;
  if (from >= size) return 0;
  return size - from < clusterBytes ? size - from : clusterBytes;
}

// Names the states as the command line's tsv and json write them.
inline const char* RecoverStateKey(RecoverState state) {
  switch (state) {
    case RecoverState::Intact: return "intact";
    case RecoverState::Partial: return "partial";
    case RecoverState::Overwritten: return "overwritten";
    case RecoverState::Unknown: return "unknown";
  }
  return "unknown";
}

}  // namespace tovane
