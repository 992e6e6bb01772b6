#pragma once
// The in-memory image of the first FAT, with the FAT12, FAT16 and FAT32
// entry encodings. Every access is checked against the image: a cluster
// whose entry does not lie wholly inside it has no entry.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fat/boot_sector.h"

namespace tovane {

enum class FatEntryClass { Free, Reserved, Next, Bad, EndOfChain };

class FatTable {
 public:
  FatTable() = default;
  FatTable(FatType type, std::vector<uint8_t> bytes) : type_(type), bytes_(std::move(bytes)) {}

  FatType type() const { return type_; }
  size_t size() const { return bytes_.size(); }
  // The raw image, as read from (and written back to) the first FAT.
  std::span<const uint8_t> bytes() const { return bytes_; }
  std::span<uint8_t> mutable_bytes() { return bytes_; }

  // Byte offset of the entry of `cluster` in the image.
  static uint64_t EntryOffset(FatType type, uint32_t cluster);
  // True when the entry of `cluster` lies wholly inside the image.
  bool Has(uint32_t cluster) const;
  // Clusters 0 .. EntryCount() - 1 have entries.
  uint32_t EntryCount() const;

  // The stored value: 12 or 16 bits, or the whole 32-bit word on FAT32
  // (its top four bits included). Empty when the cluster has no entry.
  std::optional<uint32_t> Entry(uint32_t cluster) const;
  // The class of a stored value; FAT32 values are classed by their low 28 bits.
  static FatEntryClass Classify(FatType type, uint32_t value);
  std::optional<FatEntryClass> ClassOf(uint32_t cluster) const;
  // The entry exists and is free (FAT32: its low 28 bits are 0).
  bool IsFree(uint32_t cluster) const;
  // The cluster an entry links to, when it is a next-cluster value.
  std::optional<uint32_t> Next(uint32_t cluster) const;

  // Stores a value in the encoding of the type (FAT12 keeps the other
  // cluster's half of the shared byte). False when the cluster has no entry.
  bool SetEntry(uint32_t cluster, uint32_t value);
  // What marks a chain's end when the engine writes one.
  uint32_t EndOfChainValue() const;

  // The deleted-data rule: the smallest cluster above `cluster` and not
  // above `lastCluster` whose entry is free; 0 when there is none.
  uint32_t NextFreeAfter(uint32_t cluster, uint32_t lastCluster) const;

 private:
  FatType type_ = FatType::Fat16;
  std::vector<uint8_t> bytes_;
};

}  // namespace tovane
