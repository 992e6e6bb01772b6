/*
 * The constructor works out the geometry from a layout, sizes one byte vector for the whole
 * volume, and writes the boot sector and the first FAT entries into it. The other calls edit that
 * vector in place. FAT links and directory slots are written independently, so an entry can name a
 * cluster whose chain was never linked or was freed again. Offsets come from the stored layout,
 * not from the boot bytes, so entries still land in the same place after a test has damaged the
 * boot sector. Volume wraps the resulting bytes for the code under test.
 */
#pragma once
// Small FAT volumes laid out byte by byte, for what no formatting tool
// makes: damaged boot sectors, freed chains under live entries, loops. The
// type is the one the labels name; the cluster count need not match it.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fat/boot_sector.h"
#include "fat/dir_entry.h"
#include "platform/le_reader.h"
#include "platform/text.h"
#include "platform/volume.h"

namespace tovane::test {

struct FatLayout {
  FatType type = FatType::Fat16;
  // Counts data clusters only; as numbering starts at 2, 200 clusters end at cluster 201.
  uint32_t clusters = 200;
  uint16_t bytesPerSector = 512;
  uint8_t sectorsPerCluster = 1;
  uint8_t fatCount = 2;
  uint16_t rootEntries = 64;  // FAT12 and FAT16
  uint32_t fatSectors = 0;    // 0: as many as the clusters need
};

// One directory entry to write; names are 11 bytes, blank-padded, as stored.
struct Slot {
  std::string name11;
  uint8_t attribute = kAttrArchive;
  uint32_t cluster = 0;
  uint32_t size = 0;
  std::string longName;  // UTF-8; empty: no long-name parts
  bool deleted = false;  // 0xE5 over the short entry and every part
  uint16_t date = (41 << 9) | (6 << 5) | 1;  // 2021-06-01
  uint16_t time = (12 << 11) | (34 << 5);    // 12:34
};

class FatImageBuilder {
 public:
  explicit FatImageBuilder(const FatLayout& layout) : l_(layout) {
    const bool fat32 = l_.type == FatType::Fat32;
    reserved_ = fat32 ? 32 : 1;
    // Entries 0 and 1 belong to no cluster but take up space, hence the + 2. For FAT12 the + 1
    // covers the half byte the division drops: 3 entries need 4.5 bytes, and 3 * 3 / 2 + 1 gives
    // 5.
    const uint64_t entryBytes =
        l_.type == FatType::Fat12 ? (uint64_t{l_.clusters} + 2) * 3 / 2 + 1 : (uint64_t{l_.clusters} + 2) * (fat32 ? 4 : 2);
    fatSectors_ = l_.fatSectors ? l_.fatSectors
                                : static_cast<uint32_t>((entryBytes + l_.bytesPerSector - 1) / l_.bytesPerSector);
    rootSectors_ = fat32 ? 0 : (uint32_t{l_.rootEntries} * 32 + l_.bytesPerSector - 1) / l_.bytesPerSector;
    firstRoot_ = reserved_ + l_.fatCount * fatSectors_;
    firstData_ = firstRoot_ + rootSectors_;
    // With the default layout, 1 reserved sector, 2 FATs of 1 sector and 4 root sectors put
    // cluster 2 at sector 7 and make 207 sectors in all.
    totalSectors_ = firstData_ + l_.clusters * l_.sectorsPerCluster;
    // Zero already means a free FAT entry and an unused directory slot, so nothing else needs
    // clearing.
    bytes_.assign(size_t{totalSectors_} * l_.bytesPerSector, 0);

    uint8_t* b = bytes_.data();
    b[0] = 0xEB, b[1] = 0x3C, b[2] = 0x90;
    std::memcpy(b + 3, "TOVANE  ", 8);
    StoreU16(b + kBpbBytesPerSector, l_.bytesPerSector);
    b[kBpbSectorsPerCluster] = l_.sectorsPerCluster;
    StoreU16(b + kBpbReservedSectors, static_cast<uint16_t>(reserved_));
    b[kBpbFatCount] = l_.fatCount;
    StoreU16(b + kBpbRootEntries, fat32 ? 0 : l_.rootEntries);
    // A count of 65536 or more does not fit the 16-bit field, which then stays 0 to send readers
    // to the 32-bit one.
    if (totalSectors_ < 65536) StoreU16(b + kBpbTotalSectors16, static_cast<uint16_t>(totalSectors_));
    else StoreU32(b + kBpbTotalSectors32, totalSectors_);
    b[21] = 0xF8;
    if (fat32) {
      StoreU32(b + kBpbFatSize32, fatSectors_);
      StoreU32(b + kBpbRootCluster, 2);
      std::memcpy(b + kBsTypeLabel32, "FAT32   ", 8);
    } else {
      StoreU16(b + kBpbFatSize16, static_cast<uint16_t>(fatSectors_));
      std::memcpy(b + kBsTypeLabel16, l_.type == FatType::Fat12 ? "FAT12   " : "FAT16   ", 8);
    }
    // The signature stays at bytes 510 and 511 even when sectors are larger than 512 bytes.
    b[510] = 0x55, b[511] = 0xAA;

    // The low byte of entry 0 repeats the media byte 0xF8 set above: 0xFF8 on FAT12, 0xFFF8 on
    // FAT16.
    SetFat(0, MaxValue() & 0xFFFFFFF8);
    SetFat(1, MaxValue());
    if (fat32) SetFat(2, MaxValue());  // the root directory
  }

  std::vector<uint8_t>& bytes() { return bytes_; }
  uint32_t firstDataSector() const { return firstData_; }
  uint32_t fatSectors() const { return fatSectors_; }
  uint32_t reservedSectors() const { return reserved_; }
  uint32_t totalSectors() const { return totalSectors_; }
  uint32_t bytesPerCluster() const { return uint32_t{l_.bytesPerSector} * l_.sectorsPerCluster; }
  uint32_t endOfChain() const { return MaxValue(); }
  // The root directory's cluster for Put: the fixed area below FAT32.
  static constexpr uint32_t kRoot = 0;

  // The cluster must be at least 2, because the subtraction is unsigned. In the default layout
  // cluster 5 starts at (7 + 3) * 512 = 5120.
  uint64_t ClusterOffset(uint32_t cluster) const {
    return (uint64_t{firstData_} + uint64_t{cluster - 2} * l_.sectorsPerCluster) * l_.bytesPerSector;
  }
  uint64_t DirOffset(uint32_t dirCluster) const {
    if (dirCluster == kRoot) {
      return l_.type == FatType::Fat32 ? ClusterOffset(2) : uint64_t{firstRoot_} * l_.bytesPerSector;
    }
    return ClusterOffset(dirCluster);
  }

  // Sets an entry in every FAT copy.
  void SetFat(uint32_t cluster, uint32_t value) {
    for (uint32_t k = 0; k < l_.fatCount; ++k) {
      uint8_t* fat = bytes_.data() + size_t{reserved_ + k * fatSectors_} * l_.bytesPerSector;
      switch (l_.type) {
        case FatType::Fat12: {
          // Entries are 12 bits wide, so cluster n starts at byte n * 3 / 2. Clusters 2 and 3
          // start at bytes 3 and 4 and share byte 4; the masks below keep the neighbour's half of
          // it.
          uint8_t* p = fat + cluster + cluster / 2;
          const uint16_t word = LoadU16(p);
          StoreU16(p, (cluster & 1) ? static_cast<uint16_t>((word & 0x000F) | (value << 4))
                                    : static_cast<uint16_t>((word & 0xF000) | (value & 0x0FFF)));
          break;
        }
        case FatType::Fat16: StoreU16(fat + cluster * 2, static_cast<uint16_t>(value)); break;
        case FatType::Fat32: StoreU32(fat + size_t{cluster} * 4, value); break;
      }
    }
  }
  // Links the clusters in order and ends the chain after the last.
  void Chain(std::initializer_list<uint32_t> clusters) {
    // {5, 6, 9} writes 5 -> 6, 6 -> 9 and an end mark in 9. A cluster named twice keeps only its
    // last value, so closing a loop takes a separate SetFat.
    const uint32_t* c = clusters.begin();
    for (size_t i = 0; i < clusters.size(); ++i) SetFat(c[i], i + 1 < clusters.size() ? c[i + 1] : MaxValue());
  }

  // Writes the entry (its long-name parts first) from slot `index` of the
  // directory on; returns the index after it.
  size_t Put(uint32_t dirCluster, size_t index, const Slot& s) {
    // Only directory slots are written here; the FAT chain for s.cluster is left to the caller.
    uint8_t shortEntry[32] = {};
    std::memcpy(shortEntry, s.name11.data(), std::min<size_t>(11, s.name11.size()));
    if (!s.longName.empty()) {
      const std::u16string text = Utf8ToUtf16(s.longName);
      // Each part holds 13 UTF-16 units: 13 units fill one part with no terminator, while 14 need
      // a second part holding one unit, a zero and 0xFFFF padding.
      const size_t parts = (text.size() + 12) / 13;
      uint8_t sum = 0;
      // The checksum ties the parts to the short name. It must be taken before the deletion mark
      // replaces the first byte below, so that deleted parts still carry the sum of the original
      // name.
      for (int i = 0; i < 11; ++i) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + shortEntry[i]);
      for (size_t p = parts; p >= 1; --p) {  // the last part stands first
        uint8_t part[32] = {};
        part[0] = static_cast<uint8_t>(p | (p == parts ? 0x40 : 0));
        if (s.deleted) part[0] = kSlotDeleted;
        part[kSlotAttribute] = kAttrLongName;
        part[13] = sum;
        static constexpr size_t kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        for (size_t k = 0; k < 13; ++k) {
          const size_t at = (p - 1) * 13 + k;
          const char16_t ch = at < text.size() ? text[at] : at == text.size() ? u'\0' : u'\xFFFF';
          StoreU16(part + kOffsets[k], static_cast<uint16_t>(ch));
        }
        WriteSlot(dirCluster, index++, part);
      }
    }
    if (s.deleted) shortEntry[0] = kSlotDeleted;
    shortEntry[kSlotAttribute] = s.attribute;
    StoreU16(shortEntry + kSlotClusterHigh, static_cast<uint16_t>(s.cluster >> 16));
    StoreU16(shortEntry + kSlotWriteTime, s.time);
    StoreU16(shortEntry + kSlotWriteDate, s.date);
    StoreU16(shortEntry + kSlotClusterLow, static_cast<uint16_t>(s.cluster));
    StoreU32(shortEntry + kSlotFileSize, s.size);
    WriteSlot(dirCluster, index++, shortEntry);
    return index;
  }

  void WriteSlot(uint32_t dirCluster, size_t index, const uint8_t* slot) {
    // Slots are counted straight on from the directory's start without following its chain. A
    // 512-byte cluster holds 16, so slot 16 falls in the next cluster on the volume, whatever the
    // FAT says.
    std::memcpy(bytes_.data() + DirOffset(dirCluster) + index * 32, slot, 32);
  }
  uint8_t* SlotBytes(uint32_t dirCluster, size_t index) { return bytes_.data() + DirOffset(dirCluster) + index * 32; }

  // The "." and ".." entries a folder begins with.
  void Dots(uint32_t dirCluster, uint32_t parentCluster) {
    Put(dirCluster, 0, {".          ", kAttrDirectory, dirCluster, 0, "", false});
    Put(dirCluster, 1, {"..         ", kAttrDirectory, parentCluster, 0, "", false});
  }

  VolumeHandle Volume(bool writable = false) const { return std::make_shared<MemoryVolume>(bytes_, writable); }

 private:
  // FAT32 values have 28 bits, so the top four stay clear in the end mark.
  uint32_t MaxValue() const {
    return l_.type == FatType::Fat12 ? 0x0FFF : l_.type == FatType::Fat16 ? 0xFFFF : 0x0FFFFFFF;
  }

  FatLayout l_;
  uint32_t reserved_ = 1;
  uint32_t fatSectors_ = 0;
  uint32_t rootSectors_ = 0;
  uint32_t firstRoot_ = 0;
  uint32_t firstData_ = 0;
  uint32_t totalSectors_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace tovane::test
