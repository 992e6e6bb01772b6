#include "disk/mbr.h"

#include <set>

#include "disk/partition_types.h"
#include "platform/le_reader.h"
#include "platform/result_codes.h"

namespace tovane {
namespace {

constexpr size_t kEntries = 446;
constexpr size_t kEntrySize = 16;
constexpr size_t kEntryStatus = 0;
constexpr size_t kEntryType = 4;
constexpr size_t kEntryStart = 8;
constexpr size_t kEntrySectors = 12;
constexpr size_t kSignature = 510;
// In an extended boot record: the logical partition, then the link to the
// next record (relative to the extended partition's start). Hand-edited
// tables put either in any slot; each slot is read for what it holds.
constexpr size_t kLogicalSlot = 0;
constexpr size_t kLinkSlot = 1;
// The last two slots of a record sometimes hold leftover bytes: a partition
// there counts only inside the space its record stands for, as Linux reads it.
constexpr size_t kFirstSpareSlot = 2;
constexpr int kFirstLogicalIndex = 5;

Partition FromEntry(int index, uint64_t startLba, uint32_t sectors, uint8_t type, uint32_t sectorSize) {
  Partition p;
  p.index = index;
  p.start = startLba * sectorSize;  // below 2^33 sectors of at most 2^16 bytes: no overflow
  p.size = uint64_t{sectors} * sectorSize;
  p.type = MbrTypeName(type);
  p.dynamicDisk = IsLdmType(type);
  return p;
}

// [start, start + count) lies within [from, from + span).
bool Within(uint64_t start, uint64_t count, uint64_t from, uint64_t span) {
  return start >= from && start - from <= span && count <= span - (start - from);
}

// The logical partitions of the extended partition at [base, base + sectors)
// in sectors, numbered from `*next`. Each record names its logical
// partitions relative to itself and the next record relative to `base`; the
// first link of a record is followed, as Linux does. Records laid out in
// another way than a partition in the first slot and the link in the second
// go into `unusual`.
void WalkExtended(Volume& disk, uint64_t base, uint64_t sectors, uint32_t sectorSize, int* next,
                  std::vector<Partition>* partitions, std::vector<LayoutNote>* notes, std::vector<uint64_t>* unusual) {
  std::set<uint64_t> visited;
  std::vector<uint8_t> sector(kMbrSectorBytes);
  uint64_t record = base;
  uint64_t span = sectors;  // what the record stands for: the container, then the link's size
  int logicals = 0;
  for (int n = 0;; ++n) {
    if (n == kMaxLogicalPartitions || logicals >= kMaxLogicalPartitions) {
      notes->push_back({LayoutNote::Kind::ExtendedTooLong, 0, 0, static_cast<uint64_t>(n)});
      return;
    }
    if (!visited.insert(record).second) {
      notes->push_back({LayoutNote::Kind::ExtendedLoop, 0, 0, record});
      return;
    }
    MbrSector ebr;
    if (record < base || record - base >= sectors ||
        disk.ReadAt(record * sectorSize, sector.data(), sector.size()) != kOk || !ParseMbr(sector, &ebr)) {
      notes->push_back({LayoutNote::Kind::ExtendedBroken, 0, 0, record});
      return;
    }
    const MbrEntry* link = nullptr;
    bool usual = true;
    for (size_t slot = 0; slot < ebr.entries.size(); ++slot) {
      const MbrEntry& e = ebr.entries[slot];
      if (e.type == 0 || e.sectors == 0) continue;
      if (IsExtendedType(e.type)) {
        if (slot != kLinkSlot || link != nullptr) usual = false;
        if (link == nullptr) link = &e;
        continue;
      }
      if (slot != kLogicalSlot) usual = false;
      const uint64_t start = record + e.startLba;
      const bool inside = Within(start, e.sectors, record, span) && Within(start, e.sectors, base, sectors);
      if (slot >= kFirstSpareSlot && !inside) continue;
      if (logicals == kMaxLogicalPartitions) break;
      partitions->push_back(FromEntry((*next)++, start, e.sectors, e.type, sectorSize));
      ++logicals;
    }
    if (!usual && unusual != nullptr) unusual->push_back(record);
    if (link == nullptr) return;
    record = base + link->startLba;
    span = link->sectors;
  }
}

}  // namespace

bool ParseMbr(std::span<const uint8_t> sector, MbrSector* out) {
  if (sector.size() < kMbrSectorBytes || sector[kSignature] != 0x55 || sector[kSignature + 1] != 0xAA) return false;
  LeReader r(sector);
  for (size_t i = 0; i < out->entries.size(); ++i) {
    const size_t at = kEntries + i * kEntrySize;
    MbrEntry& e = out->entries[i];
    e.status = r.U8(at + kEntryStatus);
    e.type = r.U8(at + kEntryType);
    e.startLba = r.U32(at + kEntryStart);
    e.sectors = r.U32(at + kEntrySectors);
    if (e.status != 0x00 && e.status != 0x80) return false;
  }
  return r.ok();
}

void ReadMbrPartitions(Volume& disk, const MbrSector& mbr, uint32_t sectorSize, std::vector<Partition>* partitions,
                       std::vector<LayoutNote>* notes, std::vector<uint64_t>* unusual) {
  int nextLogical = kFirstLogicalIndex;
  std::vector<const MbrEntry*> extended;
  for (size_t slot = 0; slot < mbr.entries.size(); ++slot) {
    const MbrEntry& e = mbr.entries[slot];
    if (e.type == 0 || e.type == kMbrProtectiveGpt || e.sectors == 0) continue;
    if (IsExtendedType(e.type)) {
      extended.push_back(&e);
      continue;
    }
    partitions->push_back(FromEntry(static_cast<int>(slot) + 1, e.startLba, e.sectors, e.type, sectorSize));
  }
  for (const MbrEntry* e : extended)
    WalkExtended(disk, e->startLba, e->sectors, sectorSize, &nextLogical, partitions, notes, unusual);
}

}  // namespace tovane
