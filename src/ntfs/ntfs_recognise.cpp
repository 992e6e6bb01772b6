// Telling an NTFS volume from its boot sector ("NTFS    " at byte 3, as the
// engine decides), with its size and the label of its $Volume record.

#include <cstring>
#include <string>
#include <vector>

#include "ntfs/ntfs_file_system.h"
#include "platform/le_reader.h"
#include "platform/text.h"

namespace tovane {
namespace {

constexpr size_t kOemName = 3;
constexpr size_t kBytesPerSector = 11;
constexpr size_t kSectorsPerCluster = 13;
constexpr size_t kTotalSectors = 0x28;
constexpr size_t kMftLcn = 0x30;
constexpr size_t kClustersPerRecord = 0x40;
constexpr uint64_t kVolumeRecord = 3;  // $Volume, inside the MFT's first run
// A label is read from a record of at most this size.
constexpr uint64_t kMaxRecordRead = 64u << 10;

// NTFS file record and attribute header.
constexpr size_t kRecUsaOffset = 0x04;
constexpr size_t kRecUsaCount = 0x06;
constexpr size_t kRecFirstAttribute = 0x14;
constexpr size_t kAttLength = 0x04;
constexpr size_t kAttNonResident = 0x08;
constexpr size_t kAttValueLength = 0x10;
constexpr size_t kAttValueOffset = 0x14;
constexpr size_t kResidentHeader = 0x18;
constexpr uint32_t kAttrVolumeName = 0x60;
constexpr uint32_t kAttrEnd = 0xFFFFFFFF;
constexpr size_t kFixupStride = 512;
// A record holds far fewer attributes than this.
constexpr int kMaxAttributes = 256;

constexpr bool IsPowerOfTwo(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }
uint64_t Bytes(uint64_t count, uint64_t unit) { return unit != 0 && count > UINT64_MAX / unit ? 0 : count * unit; }

}  // namespace

std::string NtfsVolumeName(std::span<const uint8_t> raw) {
  if (raw.size() < kFixupStride || std::memcmp(raw.data(), "FILE", 4) != 0) return {};
  std::vector<uint8_t> record(raw.begin(), raw.end());
  // Undo the update sequence: the last two bytes of every 512 were replaced
  // by a check value, their own bytes kept in the array.
  const size_t usaOffset = LoadU16(&record[kRecUsaOffset]);
  const size_t usaCount = LoadU16(&record[kRecUsaCount]);
  if (usaCount < 2 || usaCount - 1 > record.size() / kFixupStride || !Fits(record.size(), usaOffset, usaCount * 2))
    return {};
  for (size_t i = 1; i < usaCount; ++i) {  // bounded: usaCount - 1 strides fit in the record
    uint8_t* check = &record[i * kFixupStride - 2];
    if (std::memcmp(check, &record[usaOffset], 2) != 0) return {};
    std::memcpy(check, &record[usaOffset + 2 * i], 2);
  }
  LeReader r(record);
  size_t at = r.U16(kRecFirstAttribute);
  for (int n = 0; n < kMaxAttributes && r.Has(at, kResidentHeader); ++n) {
    const uint32_t type = r.U32(at);
    const uint32_t length = r.U32(at + kAttLength);
    if (type == kAttrEnd || length < kResidentHeader || !r.Has(at, length)) return {};
    if (type == kAttrVolumeName && r.U8(at + kAttNonResident) == 0) {
      const uint32_t valueLength = r.U32(at + kAttValueLength);
      const uint16_t valueOffset = r.U16(at + kAttValueOffset);
      if (valueOffset > length || length - valueOffset < valueLength) return {};
      return Utf16LeBytesToUtf8(r.Bytes(at + valueOffset, valueLength), valueLength / 2);
    }
    at += length;
  }
  return {};
}

bool RecogniseNtfs(Volume& volume, std::span<const uint8_t> head, FileSystemInfo* info) {
  if (head.size() < kOemName + 8 || std::memcmp(head.data() + kOemName, "NTFS    ", 8) != 0) return false;
  *info = {};
  info->kind = FileSystemKind::Ntfs;
  LeReader r(head);
  const uint32_t bytesPerSector = r.U16(kBytesPerSector);
  const uint8_t spc = r.U8(kSectorsPerCluster);
  const uint64_t sectors = r.U64(kTotalSectors);
  const uint64_t mftLcn = r.U64(kMftLcn);
  const int8_t perRecord = r.S8(kClustersPerRecord);
  if (!r.ok() || !IsPowerOfTwo(bytesPerSector) || bytesPerSector < 256 || bytesPerSector > 4096) return true;
  info->size = Bytes(sectors, bytesPerSector);
  // Clusters above 64 KiB store the sector count as a negative power of two.
  const uint32_t sectorsPerCluster = spc <= 0x80 ? spc : (256u - spc <= 16 ? 1u << (256u - spc) : 0);
  const uint64_t cluster = uint64_t{sectorsPerCluster} * bytesPerSector;
  if (!IsPowerOfTwo(cluster)) return true;
  const uint64_t record = perRecord < 0 ? (-perRecord <= 16 ? uint64_t{1} << -perRecord : 0)
                                        : static_cast<uint64_t>(perRecord) * cluster;
  if (record < 512 || record > kMaxRecordRead) return true;
  const uint64_t mft = Bytes(mftLcn, cluster);
  if (mft == 0 || mft > UINT64_MAX - kVolumeRecord * record) return true;
  std::vector<uint8_t> bytes(static_cast<size_t>(record));
  if (volume.ReadAt(mft + kVolumeRecord * record, bytes.data(), bytes.size()) == kOk) info->label = NtfsVolumeName(bytes);
  return true;
}

}  // namespace tovane
