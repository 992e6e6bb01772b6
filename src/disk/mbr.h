#pragma once
// The master boot record and the extended boot records of an extended
// partition's chain.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "disk/disk_layout.h"

namespace tovane {

struct MbrEntry {
  uint8_t status = 0;     // 0x80 active, 0x00 not
  uint8_t type = 0;       // 0 unused
  uint32_t startLba = 0;  // from the disk's start (MBR) or from a base (EBR)
  uint32_t sectors = 0;
};

struct MbrSector {
  std::array<MbrEntry, 4> entries;
};

inline constexpr size_t kMbrSectorBytes = 512;

// True when the first 512 bytes of `sector` end in 0x55 0xAA and every entry
// has a boot flag of 0x00 or 0x80 (a volume's boot sector also ends in
// 0x55 0xAA, with code where the entries would be).
bool ParseMbr(std::span<const uint8_t> sector, MbrSector* out);

// The partitions of `mbr` at `sectorSize` bytes a sector: the primary ones
// by slot, then the logical ones of every extended partition's chain, read
// from `disk`. Protective GPT entries and the extended containers are not
// listed. Damage goes into `notes`; the LBAs of extended boot records laid
// out in an unusual way (read all the same) into `unusual` when given.
void ReadMbrPartitions(Volume& disk, const MbrSector& mbr, uint32_t sectorSize, std::vector<Partition>* partitions,
                       std::vector<LayoutNote>* notes, std::vector<uint64_t>* unusual = nullptr);

}  // namespace tovane
