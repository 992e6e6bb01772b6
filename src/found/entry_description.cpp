/*
 * Turns cluster runs into ranges with an in-use count, then ties those ranges to the live files
 * holding them. The ranges are built first; RangesInUse picks the ones to ask about, and
 * PlaceOwners writes the answers into the same description.
 */
#include "found/entry_description.h"

#include <algorithm>

namespace tovane {

std::vector<DescribedRange> RangesOf(const std::vector<ClusterRun>& runs,
                                     const std::function<uint64_t(uint64_t first, uint64_t count)>& used) {
  std::vector<DescribedRange> ranges;
  for (const ClusterRun& run : runs) ranges.push_back({run.first, run.count, used(run.first, run.count), {}});
  return ranges;
}

std::vector<DescribedRange> SequenceRanges(const std::vector<ClusterRun>& runs, uint64_t lastCluster,
                                           const std::function<bool(uint64_t cluster)>& inUse) {
  std::vector<DescribedRange> ranges;
  if (runs.empty()) return ranges;
  uint64_t total = 0;
  for (const ClusterRun& run : runs) total += run.count;
  // A cluster joins the last range only if it follows directly and has the same state, so a
  // range's inUse here is either 0 or its full count.
  const auto add = [&](uint64_t cluster) {
    const bool used = inUse(cluster);
    DescribedRange* last = ranges.empty() ? nullptr : &ranges.back();
    if (last && last->first + last->count == cluster && (last->inUse > 0) == used) {
      ++last->count;
      last->inUse += used ? 1 : 0;
    } else {
      ranges.push_back({cluster, 1, used ? 1u : 0u, {}});
    }
  };
  const uint64_t first = runs.front().first;
  // Runs {10,2} and {13,3} total 5, so 10 to 14 go in as one piece; the loop over the runs then
  // starts at spanEnd and adds only 15, not 13 and 14 again.
  const uint64_t spanEnd = std::min(first + total, lastCluster + 1);
  for (uint64_t c = first; c < spanEnd; ++c) add(c);
  for (const ClusterRun& run : runs)
    for (uint64_t c = std::max(run.first, spanEnd); c < run.first + run.count; ++c) add(c);
  return ranges;
}

std::vector<ClusterRun> RangesInUse(const EntryDescription& description) {
  std::vector<ClusterRun> asked;
  for (const DescribedStream& s : description.streams)
    for (const DescribedRange& r : s.ranges)
      if (r.inUse > 0) asked.push_back({r.first, r.count});
  return asked;
}

void PlaceOwners(const std::vector<OwnerPiece>& pieces, EntryDescription* description) {
  for (DescribedStream& s : description->streams) {
    for (DescribedRange& r : s.ranges) {
      if (r.inUse == 0) continue;
      uint64_t owned = 0;
      for (const OwnerPiece& p : pieces) {
        // The piece is clipped to the range: clusters 98 to 103 against a range of 100 to 109 give
        // 100 to 103, four owned.
        const uint64_t from = std::max<uint64_t>(p.first, r.first);
        const uint64_t to = std::min<uint64_t>(p.first + p.count, r.first + r.count);
        if (from >= to) continue;
        if (!r.owners.empty() && r.owners.back().path == p.path && r.owners.back().record == p.record &&
            r.owners.back().first + r.owners.back().count == from)
          r.owners.back().count += to - from;
        else
          r.owners.push_back({from, to - from, p.path, p.record});
        owned += to - from;
      }
      // With 6 in use and 4 owned, the last owner gets count 2, an empty path and no record; its
      // first is 0 because which clusters these are is not known.
      if (owned < r.inUse) r.owners.push_back({0, r.inUse - owned, {}, DescribedRange::kNoRecord});
    }
  }
}

}  // namespace tovane
