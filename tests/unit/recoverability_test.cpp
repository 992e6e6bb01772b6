// The allocation map (blocks wholly free or in use kept as one mark) and the
// judge of the deleted-data sequence, on maps small enough to reason about.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/allocation_map.h"
#include "platform/cluster_sequence.h"

namespace tovane {
namespace {

// A map from a set of clusters in use.
AllocationMap MapOf(uint64_t clusters, const std::set<uint64_t>& used, uint64_t given = UINT64_MAX) {
  std::vector<uint8_t> bits((clusters + 7) / 8, 0);
  for (const uint64_t c : used) bits[c / 8] |= static_cast<uint8_t>(1u << (c % 8));
  if (given != UINT64_MAX) bits.resize((given + 7) / 8);
  AllocationMap map;
  EXPECT_TRUE(map.Start(clusters));
  // In odd pieces, so that blocks are sealed across calls.
  for (size_t at = 0; at < bits.size(); at += 1000)
    EXPECT_TRUE(map.Append(std::span<const uint8_t>(bits).subspan(at, std::min<size_t>(1000, bits.size() - at))));
  EXPECT_TRUE(map.Finish());
  return map;
}

TEST(AllocationMapTest, AnswersAsTheBitmapAcrossUniformAndMixedBlocks) {
  constexpr uint64_t kBlock = AllocationMap::kBlockClusters;
  const uint64_t clusters = 3 * kBlock + 100;
  std::set<uint64_t> used;
  // Block 0 free but one cluster, block 1 wholly in use, block 2 free, and
  // the last part mixed.
  used.insert(7);
  for (uint64_t c = kBlock; c < 2 * kBlock; ++c) used.insert(c);
  for (uint64_t c = 3 * kBlock; c < clusters; c += 3) used.insert(c);
  const AllocationMap map = MapOf(clusters, used);
  ASSERT_TRUE(map.Loaded());
  // Uniform blocks keep no bits: the map is far smaller than the bitmap.
  EXPECT_LT(map.Bytes(), 3 * AllocationMap::kBlockBytes);

  for (const uint64_t c : {uint64_t{0}, uint64_t{7}, uint64_t{8}, kBlock - 1, kBlock, 2 * kBlock - 1, 2 * kBlock,
                           3 * kBlock, 3 * kBlock + 1, clusters - 1})
    EXPECT_EQ(map.InUse(c), used.count(c) == 1) << c;
  // Past the volume: in use.
  EXPECT_TRUE(map.InUse(clusters));
  EXPECT_TRUE(map.InUse(UINT64_MAX));

  struct Range {
    uint64_t first, count;
  };
  for (const Range r : {Range{0, 8}, Range{3, 13}, Range{kBlock - 5, 10}, Range{0, clusters}, Range{2 * kBlock - 3, 6},
                        Range{3 * kBlock - 1, 90}, Range{clusters - 4, 10}, Range{UINT64_MAX - 2, 5}}) {
    uint64_t want = 0;
    for (uint64_t k = 0; k < r.count; ++k) {
      const uint64_t c = r.first + k;
      if (c < r.first) {  // wrapped past the top: the rest is off the map
        want += r.count - k;
        break;
      }
      want += c >= clusters || used.count(c) ? 1 : 0;
    }
    EXPECT_EQ(map.UsedIn(r.first, r.count), want) << r.first << "+" << r.count;
  }
}

TEST(AllocationMapTest, WhatWasNotGivenOrNotLoadedCountsAsInUse) {
  // A bitmap that stops after 20 clusters of 100: the rest is unknown.
  const AllocationMap cut = MapOf(100, {}, 24);
  EXPECT_FALSE(cut.InUse(10));
  EXPECT_TRUE(cut.InUse(30));
  EXPECT_EQ(cut.UsedIn(0, 100), 100 - 24);
  const AllocationMap none;
  EXPECT_FALSE(none.Loaded());
  EXPECT_TRUE(none.InUse(0));
  EXPECT_EQ(none.UsedIn(0, 5), 5u);
}

// Clusters 2 .. high, the ones in `used` taken.
class SetMap : public ClusterMap {
 public:
  SetMap(uint64_t high, std::set<uint64_t> used) : high_(high), used_(std::move(used)) {}
  uint64_t Low() const override { return 2; }
  uint64_t High() const override { return high_; }
  bool IsFree(uint64_t c) const override { return c >= 2 && c <= high_ && used_.count(c) == 0; }

 private:
  uint64_t high_;
  std::set<uint64_t> used_;
};

TEST(ClusterSequenceTest, JudgesTheSpanAndTheSequence) {
  constexpr uint64_t kCluster = 512;
  struct Case {
    const char* what;
    std::set<uint64_t> used;
    uint64_t first, clusters, bytes;
    bool oneRun;
    Recoverability want;
    std::vector<ClusterRun> runs;
  };
  const Case cases[] = {
      {"all free", {}, 10, 3, 1500, false, {RecoverState::Intact, 0, false, false}, {{10, 3}}},
      {"middle taken: the sequence steps over it",
       {11},
       10,
       3,
       1500,
       false,
       {RecoverState::Partial, 512, true, false},
       {{10, 1}, {12, 2}}},
      {"last taken: only its bytes count",
       {12},
       10,
       3,
       1100,
       false,
       {RecoverState::Partial, 76, true, false},
       {{10, 2}, {13, 1}}},
      {"first taken: recovery reads it anyway", {10}, 10, 2, 1024, false, {RecoverState::Partial, 512, false, false},
       {{10, 2}}},
      {"every cluster taken", {10, 11}, 10, 2, 1024, false, {RecoverState::Overwritten, 1024, true, false},
       {{10, 1}, {12, 1}}},
      {"middle taken near the end: the sequence runs off the volume",
       {18},
       17,
       3,
       1500,
       false,
       {RecoverState::Partial, 512, true, true},
       {{17, 1}, {19, 1}}},
      {"the span itself runs off the volume", {}, 18, 4, 2000, false, {RecoverState::Partial, 976, false, true},
       {{18, 2}}},
      {"one run: clusters in use are lost, nothing is guessed",
       {11},
       10,
       3,
       1500,
       true,
       {RecoverState::Partial, 512, false, false},
       {{10, 3}}},
      {"nothing to read", {10}, 10, 0, 0, false, {RecoverState::Intact, 0, false, false}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SetMap map(19, c.used);
    FreeClusterCounts counts;
    // Every byte of these files lies in a cluster, free or taken.
    Recoverability want = c.want;
    want.dataBytes = c.bytes;
    EXPECT_EQ(JudgeSequence(map, counts, c.first, c.clusters, c.bytes, kCluster, c.oneRun), want);
    EXPECT_EQ(SequenceRuns(map, c.first, c.clusters, c.oneRun), c.runs);
  }
}

TEST(ClusterSequenceTest, CountsFreeClustersAfterAnyCluster) {
  // Enough clusters for several blocks of counts.
  const uint64_t high = 3 * FreeClusterCounts::kBlock + 50;
  std::set<uint64_t> used;
  for (uint64_t c = 2; c <= high; c += 7) used.insert(c);
  const SetMap map(high, used);
  FreeClusterCounts counts;
  for (const uint64_t after : {uint64_t{0}, uint64_t{2}, uint64_t{100}, FreeClusterCounts::kBlock + 1,
                               2 * FreeClusterCounts::kBlock + 2, high - 1, high, high + 5}) {
    uint64_t want = 0;
    for (uint64_t c = std::max<uint64_t>(after + 1, 2); c <= high; ++c) want += map.IsFree(c) ? 1 : 0;
    EXPECT_EQ(counts.FreeAfter(map, after), want) << after;
  }
}

}  // namespace
}  // namespace tovane
