#pragma once
// A volume's allocation bitmap (one bit per cluster, set: in use), kept in
// blocks: a block wholly free or wholly in use costs one byte, only mixed
// blocks keep their bits. Most of a large volume is one or the other, so the
// map of a volume of many terabytes stays small. Clusters the map was not
// given count as in use: what cannot be known is not promised to be free.

#include <cstdint>
#include <span>
#include <vector>

namespace tovane {

class AllocationMap {
 public:
  // Bytes of bits per block (32768 clusters).
  static constexpr size_t kBlockBytes = 4096;
  static constexpr uint64_t kBlockClusters = uint64_t{kBlockBytes} * 8;

  // Starts a map of `clusters` clusters, none given yet. False when memory
  // runs out.
  bool Start(uint64_t clusters);
  // The next bytes of the bitmap, in order from cluster 0. False when
  // memory runs out.
  bool Append(std::span<const uint8_t> bits);
  // Ends the bitmap: a block begun is kept as far as it was given.
  bool Finish();
  void Clear();
  bool Loaded() const { return loaded_; }
  uint64_t Clusters() const { return clusters_; }
  size_t Bytes() const { return kinds_.capacity() + at_.capacity() * sizeof(uint32_t) + mixed_.capacity(); }

  bool InUse(uint64_t cluster) const;
  // How many of clusters [first, first + count) are in use; those past the
  // map count as in use.
  uint64_t UsedIn(uint64_t first, uint64_t count) const;

 private:
  enum Kind : uint8_t { kFree, kUsed, kMixed };
  bool Seal();

  uint64_t clusters_ = 0;
  uint64_t given_ = 0;  // clusters whose bits have been appended
  bool loaded_ = false;
  std::vector<uint8_t> kinds_;
  std::vector<uint32_t> at_;  // a mixed block's place in mixed_, in blocks
  std::vector<uint8_t> mixed_;
  std::vector<uint8_t> pending_;  // the block being appended
};

}  // namespace tovane
