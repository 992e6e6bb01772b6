#pragma once
// What a FAT or exFAT file system that was on the volume before the present
// one leaves in the clusters that are free now: the first clusters of its
// folders (FAT: a "." entry that names the cluster itself, then ".." that
// names the parent) and the entry sets of its files (exFAT). Found in bytes
// as the deep scan reads them; nothing here reads the volume.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "exfat/exfat_entry.h"

namespace tovane {

// The first cluster of a former FAT folder.
struct FatDotTrace {
  uint64_t offset = 0;  // byte offset on the volume of the "." entry
  uint32_t self = 0;    // the cluster "." names: where it lies, by the former numbering
  uint32_t parent = 0;  // the cluster ".." names; 0 for a folder in the root
  bool highWords = false;  // a cluster number used the high half of its entry: FAT32
};

// A file or folder entry set of a former exFAT folder, in use when the
// volume was formatted, its SetChecksum matching.
struct ExfatSetTrace {
  uint64_t offset = 0;  // of its file entry
  ExfatEntry entry;
};

// Whether `bytes` (64 of them at least) begin as a FAT folder's first
// cluster: "." and ".." folder entries whose clusters can be.
bool ReadFatDotEntries(std::span<const uint8_t> bytes, FatDotTrace* out);

// The exFAT file entry set at the start of `bytes` when it is one that was
// in use, whole within `bytes` and with a matching SetChecksum.
bool ReadExfatSetTrace(std::span<const uint8_t> bytes, ExfatEntry* out);

class FormerTraces {
 public:
  // What is kept is bounded: a volume full of folder-like clusters costs at
  // most this many traces of each kind.
  static constexpr size_t kMaxDots = size_t{1} << 20;
  static constexpr size_t kMaxSets = size_t{1} << 20;
  static constexpr size_t kMaxRootMarks = 64;

  void Clear();
  // Looks for traces in `bytes`, which lie at `offset` of the volume (a
  // multiple of 512): a "." entry at the start of every 512-byte sector,
  // an entry set at every 32-byte slot.
  void Examine(uint64_t offset, std::span<const uint8_t> bytes);

  const std::vector<FatDotTrace>& Dots() const { return dots_; }
  const std::vector<ExfatSetTrace>& Sets() const { return sets_; }
  // Offsets of exFAT allocation-bitmap entries followed by an up-case
  // table entry: slots of a former root folder.
  const std::vector<uint64_t>& RootMarks() const { return rootMarks_; }
  // A limit was reached: traces further on were not kept.
  bool Full() const { return full_; }
  size_t MemoryBytes() const;

 private:
  std::vector<FatDotTrace> dots_;
  std::vector<ExfatSetTrace> sets_;
  std::vector<uint64_t> rootMarks_;
  size_t nameBytes_ = 0;
  bool full_ = false;
};

}  // namespace tovane
