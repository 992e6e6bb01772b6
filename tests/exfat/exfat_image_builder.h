#pragma once
// Small exFAT volumes laid out byte by byte: what no tool makes (damaged
// boot regions, hostile folders), and the fuzz seeds. Layout: the boot
// region and its backup, one FAT at sector 24, the heap after it; cluster 2
// holds the allocation bitmap, 3 the up-case table (a-z to A-Z), 4 the root.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "exfat/boot_region.h"
#include "exfat/entry_set.h"
#include "exfat/exfat_layout.h"
#include "exfat/upcase_table.h"
#include "platform/le_reader.h"

namespace tovane::test {

struct ExfatSetSpec {
  std::u16string name;
  uint16_t attributes = 0x20;
  uint32_t firstCluster = 0;
  uint64_t dataLength = 0;
  uint64_t validDataLength = UINT64_MAX;  // the data length unless set
  bool noFatChain = true;
  bool inUse = false;
  ExfatStamp created{0x52C16000, 0, 0xA4}, modified{0x52C16000, 0, 0xA4}, accessed{0x52C16000, 0, 0xA4};
};

struct ExfatBuilderGeometry {
  uint32_t sectorShift = 9;
  uint32_t clusterShift = 0;  // sectors per cluster, as a shift
  uint32_t clusterCount = 120;
};

class ExfatImageBuilder {
 public:
  using Geometry = ExfatBuilderGeometry;
  static constexpr uint32_t kBitmapCluster = 2;
  static constexpr uint32_t kUpcaseCluster = 3;
  static constexpr uint32_t kRoot = 4;

  explicit ExfatImageBuilder(Geometry g = {}) : g_(g) {
    bps_ = 1u << g.sectorShift;
    cluster_ = bps_ << g.clusterShift;
    fatSectors_ = static_cast<uint32_t>((uint64_t{g.clusterCount + 2} * 4 + bps_ - 1) / bps_);
    heapSector_ = 24 + fatSectors_;
    bytes_.assign((uint64_t{heapSector_} + (uint64_t{g.clusterCount} << g.clusterShift)) * bps_, 0);
    // FAT[0], FAT[1], and the three system clusters as one-cluster chains.
    SetFat(0, 0xFFFFFFF8);
    SetFat(1, 0xFFFFFFFF);
    for (uint32_t c : {kBitmapCluster, kUpcaseCluster, kRoot}) {
      SetFat(c, exfat::kFatEnd);
      Allocate(c);
    }
    // The up-case table: 0..0x60 to themselves, a-z to A-Z, the rest to themselves.
    std::vector<uint8_t> table;
    auto u16 = [&](uint16_t v) {
      table.push_back(static_cast<uint8_t>(v));
      table.push_back(static_cast<uint8_t>(v >> 8));
    };
    u16(0xFFFF);
    u16(0x61);
    for (uint16_t c = 'A'; c <= 'Z'; ++c) u16(c);
    u16(0xFFFF);
    u16(static_cast<uint16_t>(0x10000 - 0x7B));
    Write(kUpcaseCluster, 0, table);
    std::vector<uint8_t> e(32, 0);
    e[0] = exfat::kTypeBitmap;
    StoreU32(&e[20], kBitmapCluster);
    StoreU64(&e[24], (g.clusterCount + 7) / 8);
    Write(kRoot, 0, e);
    std::fill(e.begin(), e.end(), uint8_t{0});
    e[0] = exfat::kTypeUpcase;
    StoreU32(&e[4], ExfatTableChecksum(table));
    StoreU32(&e[20], kUpcaseCluster);
    StoreU64(&e[24], table.size());
    Write(kRoot, 32, e);
    upcase_.Load(table, ExfatTableChecksum(table));
  }

  std::vector<uint8_t>& bytes() { return bytes_; }
  uint32_t bytesPerCluster() const { return cluster_; }
  uint32_t bytesPerSector() const { return bps_; }
  uint64_t ClusterOffset(uint32_t c) const { return (uint64_t{heapSector_} << g_.sectorShift) + uint64_t{c - 2} * cluster_; }
  uint64_t FatOffset() const { return uint64_t{24} * bps_; }

  void SetFat(uint32_t cluster, uint32_t value) { StoreU32(&bytes_[FatOffset() + 4 * uint64_t{cluster}], value); }
  void Chain(const std::vector<uint32_t>& clusters) {
    for (size_t i = 0; i < clusters.size(); ++i)
      SetFat(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : exfat::kFatEnd);
  }
  void Allocate(uint32_t cluster, bool used = true) {
    uint8_t& b = bytes_[ClusterOffset(kBitmapCluster) + (cluster - 2) / 8];
    const auto bit = static_cast<uint8_t>(1u << ((cluster - 2) % 8));
    b = used ? static_cast<uint8_t>(b | bit) : static_cast<uint8_t>(b & ~bit);
  }
  void Write(uint32_t cluster, uint64_t offset, const std::vector<uint8_t>& data) {
    std::copy(data.begin(), data.end(), bytes_.begin() + static_cast<ptrdiff_t>(ClusterOffset(cluster) + offset));
  }
  void Fill(uint32_t cluster, uint8_t value) {
    std::fill_n(bytes_.begin() + static_cast<ptrdiff_t>(ClusterOffset(cluster)), cluster_, value);
  }

  // The bytes of a file set, with its NameHash and SetChecksum.
  std::vector<uint8_t> MakeSet(const ExfatSetSpec& s) const {
    const size_t nameEntries = (s.name.size() + 14) / 15;
    std::vector<uint8_t> set((2 + nameEntries) * 32, 0);
    const uint8_t inUse = s.inUse ? 0x80 : 0;
    set[0] = static_cast<uint8_t>(0x05 | inUse);
    set[1] = static_cast<uint8_t>(1 + nameEntries);
    StoreU16(&set[4], s.attributes);
    StoreU32(&set[8], s.created.timestamp);
    StoreU32(&set[12], s.modified.timestamp);
    StoreU32(&set[16], s.accessed.timestamp);
    set[20] = s.created.tenMs;
    set[21] = s.modified.tenMs;
    set[22] = s.created.utcOffset;
    set[23] = s.modified.utcOffset;
    set[24] = s.accessed.utcOffset;
    uint8_t* st = &set[32];
    st[0] = static_cast<uint8_t>(0x40 | inUse);
    st[1] = static_cast<uint8_t>(0x01 | (s.noFatChain ? 0x02 : 0));
    st[3] = static_cast<uint8_t>(s.name.size());
    StoreU16(st + 4, ExfatNameHash(std::span<const char16_t>(s.name.data(), s.name.size()), upcase_));
    StoreU64(st + 8, s.validDataLength == UINT64_MAX ? s.dataLength : s.validDataLength);
    StoreU32(st + 20, s.firstCluster);
    StoreU64(st + 24, s.dataLength);
    for (size_t i = 0; i < nameEntries; ++i) {
      uint8_t* ne = &set[(2 + i) * 32];
      ne[0] = static_cast<uint8_t>(0x41 | inUse);
      for (size_t k = 0; k < 15 && i * 15 + k < s.name.size(); ++k) StoreU16(ne + 2 + 2 * k, s.name[i * 15 + k]);
    }
    StoreU16(&set[2], ExfatSetChecksum(set));
    return set;
  }
  // Writes a set at entry `index` of a cluster; the index after it.
  size_t Put(uint32_t cluster, size_t index, const ExfatSetSpec& s) {
    const auto set = MakeSet(s);
    Write(cluster, index * 32, set);
    return index + set.size() / 32;
  }

  // Fills in the boot sector of both boot regions and their checksums.
  void Finish() {
    for (const uint32_t region : {0u, 12u}) {
      uint8_t* b = &bytes_[uint64_t{region} * bps_];
      const uint8_t jump[3] = {0xEB, 0x76, 0x90};
      std::copy(jump, jump + 3, b);
      std::copy_n("EXFAT   ", 8, b + 3);
      StoreU64(b + 72, bytes_.size() / bps_);
      StoreU32(b + 80, 24);
      StoreU32(b + 84, fatSectors_);
      StoreU32(b + 88, heapSector_);
      StoreU32(b + 92, g_.clusterCount);
      StoreU32(b + 96, kRoot);
      StoreU32(b + 100, 0x1234ABCD);
      StoreU16(b + 104, 0x0100);
      b[108] = static_cast<uint8_t>(g_.sectorShift);
      b[109] = static_cast<uint8_t>(g_.clusterShift);
      b[110] = 1;
      b[111] = 0x80;
      b[510] = 0x55;
      b[511] = 0xAA;
      for (uint32_t s = 1; s <= 8; ++s) StoreU32(b + uint64_t{s} * bps_ + bps_ - 4, 0xAA550000);
      SealBootRegion(region);
    }
  }
  // Writes the checksum sector of the region starting at `region`.
  void SealBootRegion(uint32_t region) {
    uint8_t* b = &bytes_[uint64_t{region} * bps_];
    const uint32_t sum = ExfatBootChecksum(std::span<const uint8_t>(b, size_t{11} * bps_));
    for (uint32_t at = 0; at < bps_; at += 4) StoreU32(b + uint64_t{11} * bps_ + at, sum);
  }

 private:
  Geometry g_;
  uint32_t bps_ = 512;
  uint32_t cluster_ = 512;
  uint32_t fatSectors_ = 0;
  uint32_t heapSector_ = 0;
  std::vector<uint8_t> bytes_;
  ExfatUpcase upcase_;
};

}  // namespace tovane::test
