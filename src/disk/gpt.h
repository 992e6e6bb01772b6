#pragma once
// The GUID partition table: a header at LBA 1 (and its backup at the disk's
// last LBA), each naming an array of partition entries; both carry CRC32s.

#include <cstdint>
#include <span>
#include <vector>

#include "disk/disk_layout.h"

namespace tovane {

struct GptHeader {
  uint64_t myLba = 0;
  uint64_t alternateLba = 0;
  uint64_t entriesLba = 0;
  uint32_t entryCount = 0;
  uint32_t entrySize = 0;
  uint32_t entriesCrc = 0;

  uint64_t EntryBytes() const { return uint64_t{entryCount} * entrySize; }
};

inline constexpr size_t kGptMinHeaderSize = 92;
inline constexpr size_t kGptMinEntrySize = 128;

// Checks the header in `sector` (one logical sector read at `lba`): its
// signature, size, CRC and own LBA, and that its entry array has a sane
// entry size and at most kMaxGptEntryBytes. Sets `out` when it returns
// GptDefect::None.
GptDefect ParseGptHeader(std::span<const uint8_t> sector, uint64_t lba, GptHeader* out);

// The used entries of a checked entry array as partitions, numbered by
// entry from 1. Entries that end before they start, or whose byte offsets
// do not fit in 64 bits, become BadEntry notes.
void GptPartitions(std::span<const uint8_t> entries, const GptHeader& header, uint32_t sectorSize,
                   std::vector<Partition>* partitions, std::vector<LayoutNote>* notes);

// Reads the header at `lba` and its entry array from `disk` and checks both.
// Fills `header` and `entries` when it returns GptDefect::None.
GptDefect ReadGptCopy(Volume& disk, uint32_t sectorSize, uint64_t lba, GptHeader* header,
                      std::vector<uint8_t>* entries);

}  // namespace tovane
