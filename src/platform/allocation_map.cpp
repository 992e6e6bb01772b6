/*
 * Builds a volume's cluster map from a bitmap that arrives in pieces, then answers questions about
 * it. Start empties the map, Append gathers bytes into a pending block and seals each full one,
 * and Finish pads and seals the remainder. Until Finish sets loaded_, InUse and UsedIn report
 * clusters as in use. Both find a block by dividing the cluster number, and go to the stored bits
 * only when the block is mixed.
 */
#include "platform/allocation_map.h"

#include <algorithm>
#include <bit>
#include <new>

namespace tovane {

void AllocationMap::Clear() {
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  std::vector<uint8_t>().swap(kinds_);
  std::vector<uint32_t>().swap(at_);
  std::vector<uint8_t>().swap(mixed_);
  std::vector<uint8_t>().swap(pending_);
  clusters_ = given_ = 0;
  loaded_ = false;
}

bool AllocationMap::Start(uint64_t clusters) {
  Clear();
  clusters_ = clusters;
  try {
    // Append never lets the block grow past this size, so its insert, which stands outside any
    // try, need not allocate.
    pending_.reserve(kBlockBytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool AllocationMap::Seal() {
  try {
    const bool allFree = std::all_of(pending_.begin(), pending_.end(), [](uint8_t b) { return b == 0; });
    const bool allUsed = std::all_of(pending_.begin(), pending_.end(), [](uint8_t b) { return b == 0xFF; });
    if (allFree || allUsed) {
      kinds_.push_back(allFree ? kFree : kUsed);
      // Unused for a uniform block, but it keeps at_ in step with kinds_, so one block number
      // indexes both.
      at_.push_back(0);
    } else {
      if (mixed_.size() / kBlockBytes >= UINT32_MAX) return false;
      kinds_.push_back(kMixed);
      at_.push_back(static_cast<uint32_t>(mixed_.size() / kBlockBytes));
      mixed_.insert(mixed_.end(), pending_.begin(), pending_.end());
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  pending_.clear();
  return true;
}

bool AllocationMap::Append(std::span<const uint8_t> bits) {
  // Bounded by the bytes given.
  while (!bits.empty()) {
    const size_t take = std::min(bits.size(), kBlockBytes - pending_.size());
    pending_.insert(pending_.end(), bits.begin(), bits.begin() + static_cast<ptrdiff_t>(take));
    given_ += uint64_t{take} * 8;
    bits = bits.subspan(take);
    if (pending_.size() == kBlockBytes && !Seal()) return false;
  }
  return true;
}

bool AllocationMap::Finish() {
  if (!pending_.empty()) {
    // Bits never given count as in use.
    pending_.resize(kBlockBytes, 0xFF);
    if (!Seal()) return false;
  }
  std::vector<uint8_t>().swap(pending_);
  loaded_ = true;
  return true;
}

bool AllocationMap::InUse(uint64_t cluster) const {
  // given_ counts whole bytes, so it can exceed clusters_; both limits are needed.
  if (!loaded_ || cluster >= clusters_ || cluster >= given_) return true;
  const uint64_t block = cluster / kBlockClusters;
  if (block >= kinds_.size()) return true;
  if (kinds_[block] != kMixed) return kinds_[block] == kUsed;
  const uint64_t bit = cluster % kBlockClusters;
  // Cluster 40003 is bit 7235 of block 1: byte 904 of that block's bits, mask 1 << 3.
  return (mixed_[uint64_t{at_[block]} * kBlockBytes + bit / 8] & (1u << (bit % 8))) != 0;
}

uint64_t AllocationMap::UsedIn(uint64_t first, uint64_t count) const {
  const uint64_t known = loaded_ ? std::min({clusters_, given_, uint64_t{kinds_.size()} * kBlockClusters}) : 0;
  // What lies past what the map knows is in use.
  const uint64_t inside = first < known ? std::min(count, known - first) : 0;
  // Starts with the clusters outside the known range, all counted as used.
  uint64_t used = count - inside;
  const uint64_t end = first + inside;
  // Block by block over what it knows; bounded by the blocks of the range.
  for (uint64_t c = first; c < end;) {
    const uint64_t block = c / kBlockClusters;
    const uint64_t blockEnd = std::min((block + 1) * kBlockClusters, end);
    if (kinds_[block] == kUsed) {
      used += blockEnd - c;
    } else if (kinds_[block] == kMixed) {
      const uint8_t* bits = mixed_.data() + uint64_t{at_[block]} * kBlockBytes;
      const uint64_t base = block * kBlockClusters;
      // Single bits up to a byte boundary, whole bytes, single bits again.
      uint64_t k = c - base;
      const uint64_t stop = blockEnd - base;
      // From bit 10 to 27, this takes 10 to 15, the next loop byte 2, the last 24 to 26.
      for (; k < stop && k % 8 != 0; ++k) used += (bits[k / 8] >> (k % 8)) & 1u;
      for (; k + 8 <= stop; k += 8) used += static_cast<uint64_t>(std::popcount(bits[k / 8]));
      for (; k < stop; ++k) used += (bits[k / 8] >> (k % 8)) & 1u;
    }
    c = blockEnd;
  }
  return used;
}

}  // namespace tovane
