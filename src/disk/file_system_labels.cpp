// Volume labels kept outside the boot sector: NTFS in the $VOLUME_NAME
// attribute of the $Volume record, FAT and exFAT in an entry of the root
// folder.

#include <cstring>

#include "disk/file_system.h"
#include "platform/le_reader.h"
#include "platform/text.h"

namespace tovane {
namespace {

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

// FAT directory entries.
constexpr size_t kEntrySize = 32;
constexpr size_t kFatAttributes = 11;
constexpr uint8_t kFatLongName = 0x0F;
constexpr uint8_t kFatVolumeId = 0x08;
constexpr uint8_t kFatFree = 0xE5;
constexpr uint8_t kFatKanjiE5 = 0x05;  // a first byte 0xE5 stored as 0x05

// exFAT directory entries.
constexpr uint8_t kExFatEndOfFolder = 0x00;
constexpr uint8_t kExFatVolumeLabel = 0x83;
constexpr size_t kExFatLabelLength = 1;
constexpr size_t kExFatLabelText = 2;
constexpr size_t kExFatMaxLabel = 11;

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

std::string FatRootLabel(std::span<const uint8_t> folder) {
  // Bounded by the entries of the bytes read (at most 64 KiB of them).
  for (size_t at = 0; at + kEntrySize <= folder.size(); at += kEntrySize) {
    const auto entry = folder.subspan(at, kEntrySize);
    if (entry[0] == 0) break;  // no entries after this one
    const uint8_t attributes = entry[kFatAttributes];
    if (entry[0] == kFatFree || attributes == kFatLongName || !(attributes & kFatVolumeId)) continue;
    std::string text(entry.begin(), entry.begin() + 11);
    if (static_cast<uint8_t>(text[0]) == kFatKanjiE5) text[0] = static_cast<char>(kFatFree);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return Cp932ToUtf8(text);
  }
  return {};
}

std::string ExFatRootLabel(std::span<const uint8_t> folder) {
  // Bounded by the entries of the bytes read (at most one cluster, 64 KiB).
  for (size_t at = 0; at + kEntrySize <= folder.size(); at += kEntrySize) {
    const auto entry = folder.subspan(at, kEntrySize);
    if (entry[0] == kExFatEndOfFolder) break;
    if (entry[0] != kExFatVolumeLabel) continue;
    const size_t length = std::min<size_t>(entry[kExFatLabelLength], kExFatMaxLabel);
    return Utf16LeBytesToUtf8(entry.subspan(kExFatLabelText), length);
  }
  return {};
}

}  // namespace

std::string ParseLabel(LabelPlace::Kind kind, std::span<const uint8_t> bytes) {
  switch (kind) {
    case LabelPlace::Kind::NtfsVolumeRecord: return NtfsVolumeName(bytes);
    case LabelPlace::Kind::FatRootFolder: return FatRootLabel(bytes);
    case LabelPlace::Kind::ExFatRootFolder: return ExFatRootLabel(bytes);
    case LabelPlace::Kind::None: break;
  }
  return {};
}

}  // namespace tovane
