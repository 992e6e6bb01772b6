#pragma once
// Disks laid out byte by byte in memory: MBRs, extended boot records and
// GPTs, with boot sectors to be recognised, for what no tool makes (loops,
// bad CRCs, entries past the end) and for the fuzz target's seeds.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "disk/crc32.h"
#include "platform/le_reader.h"
#include "platform/volume.h"

namespace tovane::test {

// "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7" as stored (first three fields
// little-endian).
inline std::vector<uint8_t> GuidBytes(const std::string& text) {
  std::vector<uint8_t> raw;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '-') continue;
    raw.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    ++i;
  }
  return {raw[3], raw[2], raw[1], raw[0], raw[5], raw[4], raw[7], raw[6],
          raw[8], raw[9], raw[10], raw[11], raw[12], raw[13], raw[14], raw[15]};
}

inline const std::string kBasicData = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";
inline const std::string kLinuxData = "0FC63DAF-8483-4772-8E79-3D69D8477DE4";
inline const std::string kLdmData = "AF9B60A0-1431-4F62-BC68-3311714A69AD";

struct GptEntry {
  std::string type;  // GUID text
  uint64_t first = 0;
  uint64_t last = 0;
};

class DiskBuilder {
 public:
  DiskBuilder(uint64_t sectors, uint32_t sectorSize = 512)
      : bytes_(static_cast<size_t>(sectors * sectorSize)), sector_(sectorSize) {}

  uint8_t* At(uint64_t byteOffset) { return bytes_.data() + byteOffset; }
  uint8_t* Sector(uint64_t lba) { return At(lba * sector_); }
  uint64_t Sectors() const { return bytes_.size() / sector_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

  // An entry of the MBR (lba 0) or of an extended boot record, and the
  // 0x55AA signature of that sector.
  DiskBuilder& Entry(uint64_t lba, int slot, uint8_t type, uint32_t start, uint32_t count, uint8_t status = 0) {
    uint8_t* e = Sector(lba) + 446 + 16 * slot;
    e[0] = status;
    e[4] = type;
    StoreU32(e + 8, start);
    StoreU32(e + 12, count);
    Sector(lba)[510] = 0x55;
    Sector(lba)[511] = 0xAA;
    return *this;
  }

  // A FAT16 boot sector with `label` at `lba` (in this disk's sectors), of
  // 100 sectors of 512 bytes: smaller than any partition the tests make.
  DiskBuilder& FatVolume(uint64_t lba, const char* label = "TESTLABEL  ") {
    uint8_t* b = Sector(lba);
    const uint8_t jump[3] = {0xEB, 0x3C, 0x90};
    std::memcpy(b, jump, 3);
    std::memcpy(b + 3, "MSDOS5.0", 8);
    StoreU16(b + 11, 512);
    b[13] = 4;           // sectors per cluster
    StoreU16(b + 14, 1);  // reserved
    b[16] = 2;           // FATs
    StoreU16(b + 17, 512);
    StoreU16(b + 19, 100);
    b[21] = 0xF8;
    StoreU16(b + 22, 1);
    b[38] = 0x29;
    std::memcpy(b + 43, label, 11);
    std::memcpy(b + 54, "FAT16   ", 8);
    b[510] = 0x55;
    b[511] = 0xAA;
    return *this;
  }

  // A GPT: protective MBR, primary header at LBA 1 with its entries at LBA 2,
  // backup entries and header at the end. Returns the backup header's LBA.
  uint64_t Gpt(const std::vector<GptEntry>& entries, uint32_t entryCount = 128, uint32_t entrySize = 128) {
    const uint64_t last = Sectors() - 1;
    const uint64_t arraySectors = (uint64_t{entryCount} * entrySize + sector_ - 1) / sector_;
    Entry(0, 0, 0xEE, 1, static_cast<uint32_t>(std::min<uint64_t>(last, UINT32_MAX)));
    std::vector<uint8_t> array(static_cast<size_t>(uint64_t{entryCount} * entrySize));
    for (size_t i = 0; i < entries.size(); ++i) {
      uint8_t* e = array.data() + i * entrySize;
      const auto type = GuidBytes(entries[i].type);
      std::memcpy(e, type.data(), 16);
      e[16] = static_cast<uint8_t>(i + 1);  // unique GUID
      StoreU64(e + 32, entries[i].first);
      StoreU64(e + 40, entries[i].last);
    }
    std::memcpy(Sector(2), array.data(), array.size());
    std::memcpy(Sector(last - arraySectors), array.data(), array.size());
    WriteGptHeader(1, last, 2, entryCount, entrySize, Crc32(array));
    WriteGptHeader(last, 1, last - arraySectors, entryCount, entrySize, Crc32(array));
    return last;
  }

  void WriteGptHeader(uint64_t lba, uint64_t alternate, uint64_t entriesLba, uint32_t count, uint32_t size,
                      uint32_t entriesCrc) {
    uint8_t* h = Sector(lba);
    std::memset(h, 0, sector_);
    std::memcpy(h, "EFI PART", 8);
    StoreU32(h + 8, 0x00010000);
    StoreU32(h + 12, 92);
    StoreU64(h + 24, lba);
    StoreU64(h + 32, alternate);
    StoreU64(h + 40, 34);
    StoreU64(h + 48, Sectors() - 34);
    StoreU64(h + 72, entriesLba);
    StoreU32(h + 80, count);
    StoreU32(h + 84, size);
    StoreU32(h + 88, entriesCrc);
    FixGptHeaderCrc(lba);
  }

  // Makes the header at `lba` sound again after a field was changed.
  void FixGptHeaderCrc(uint64_t lba) {
    uint8_t* h = Sector(lba);
    StoreU32(h + 16, 0);
    StoreU32(h + 16, Crc32(std::span<const uint8_t>(h, LoadU32(h + 12) <= sector_ ? LoadU32(h + 12) : 92)));
  }

  std::shared_ptr<MemoryVolume> Volume(uint32_t reportedSectorSize = 512) const {
    return std::make_shared<MemoryVolume>(bytes_, false, reportedSectorSize);
  }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t sector_;
};

}  // namespace tovane::test
