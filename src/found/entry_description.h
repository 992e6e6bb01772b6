#pragma once
// What `show` tells of an entry, as values: where it lies and, stream by
// stream, its clusters as ranges, with those in use now and the live files
// that hold them.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cluster_sequence.h"

namespace tovane {

struct DescribedRange {
  uint64_t first = 0;
  uint64_t count = 0;
  uint64_t inUse = 0;
  struct Owner {
    uint64_t first = 0;
    uint64_t count = 0;
    std::string path;  // below the root; empty: no live file found, or one known by its number only
    uint64_t record = kNoRecord;  // a live file whose path could not be had: its record number
  };
  static constexpr uint64_t kNoRecord = UINT64_MAX;
  std::vector<Owner> owners;
};

struct DescribedStream {
  std::string name;  // "$DATA", "$DATA:side", "$I30"; empty for FAT's and exFAT's data
  uint64_t bytes = 0;
  bool resident = false;
  std::vector<DescribedRange> ranges;
};

struct EntryDescription {
  // Where the entry lies, by names programs read: "record",
  // "found_cluster", "found_position", "first_cluster".
  std::vector<std::pair<std::string, uint64_t>> places;
  std::vector<DescribedStream> streams;
};

// Runs as ranges; `used` counts the clusters of a range in use now.
std::vector<DescribedRange> RangesOf(const std::vector<ClusterRun>& runs,
                                     const std::function<uint64_t(uint64_t first, uint64_t count)>& used);

// Data read by a deleted-data rule (FAT's and exFAT's): the clusters the
// entry would take in one piece from its first cluster and those the rule
// reads past them, as ranges of clusters all free or all in use. Bounded
// by the clusters of the runs.
std::vector<DescribedRange> SequenceRanges(const std::vector<ClusterRun>& runs, uint64_t lastCluster,
                                           const std::function<bool(uint64_t cluster)>& inUse);

// The in-use ranges of every stream, to ask who holds them.
std::vector<ClusterRun> RangesInUse(const EntryDescription& description);

// Hands each owner piece (first, count, path) to the ranges it lies in;
// clusters in use that no piece covers are counted as held by no file
// found.
struct OwnerPiece {
  uint64_t first = 0;
  uint64_t count = 0;
  std::string path;
  uint64_t record = DescribedRange::kNoRecord;
};
void PlaceOwners(const std::vector<OwnerPiece>& pieces, EntryDescription* description);

}  // namespace tovane
