// Telling a FAT volume from its boot sector by the engine's own reading:
// the type labels decide the type, and the fields must describe a volume
// (DeriveGeometry); the label is the root folder's label entry, which is
// what Windows shows, else the boot sector's copy.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fat/boot_sector.h"
#include "fat/dir_entry.h"
#include "fat/fat_file_system.h"
#include "platform/le_reader.h"
#include "platform/text.h"

namespace tovane {
namespace {

// The extended boot record: FAT12/16 place it at 36, FAT32 at 64.
constexpr size_t kFat16Extended = 36;
constexpr size_t kFat32Extended = 64;
constexpr size_t kExtendedSignature = 2;  // 0x28 or 0x29
constexpr size_t kExtendedLabel = 7;      // 11 bytes, with signature 0x29
constexpr uint8_t kSignatureWithLabel = 0x29;
// A label is looked for in at most this much of the root folder.
constexpr uint64_t kMaxLabelRead = 64u << 10;

std::string RootLabel(std::span<const uint8_t> folder) {
  // Bounded by the entries of the bytes read (at most 64 KiB of them).
  for (size_t at = 0; at + kSlotSize <= folder.size(); at += kSlotSize) {
    const auto entry = folder.subspan(at, kSlotSize);
    if (entry[0] == kSlotEnd) break;  // no entries after this one
    const uint8_t attributes = entry[kSlotAttribute];
    if (entry[0] == kSlotDeleted || attributes == kAttrLongName || !(attributes & kAttrVolumeLabel)) continue;
    std::string text(entry.begin(), entry.begin() + 11);
    if (static_cast<uint8_t>(text[0]) == kSlotKanjiE5) text[0] = static_cast<char>(kSlotDeleted);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return Cp932ToUtf8(text);
  }
  return {};
}

FileSystemKind KindOf(FatType type) {
  switch (type) {
    case FatType::Fat12: return FileSystemKind::Fat12;
    case FatType::Fat16: return FileSystemKind::Fat16;
    case FatType::Fat32: return FileSystemKind::Fat32;
  }
  return FileSystemKind::Unknown;
}

}  // namespace

std::string FatRootLabel(std::span<const uint8_t> folder) { return RootLabel(folder); }

bool RecogniseFat(Volume& volume, std::span<const uint8_t> head, FileSystemInfo* info) {
  BootSector boot;
  FatGeometry g;
  // The type labels make a sector of other data that happens to add up
  // unlikely to pass.
  if (!boot.Parse(head) || DeriveGeometry(boot, volume.Size(), &g) != kOk) return false;
  *info = {};
  info->kind = KindOf(g.type);
  info->size = uint64_t{g.totalSectors} * g.bytesPerSector;
  LeReader r(head);
  const size_t extended = g.type == FatType::Fat32 ? kFat32Extended : kFat16Extended;
  if (r.U8(extended + kExtendedSignature) == kSignatureWithLabel) {
    // The boot sector's copy; the root folder's entry, read next, wins.
    const auto field = r.Bytes(extended + kExtendedLabel, 11);
    if (r.ok() && std::memcmp(field.data(), "NO NAME    ", 11) != 0) {
      std::string text(field.begin(), field.end());
      while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
      info->label = Cp932ToUtf8(text);
    }
  }
  uint64_t rootOffset = 0;
  uint64_t rootBytes = 0;
  if (g.type != FatType::Fat32) {
    rootOffset = uint64_t{g.firstRootSector} * g.bytesPerSector;
    rootBytes = uint64_t{g.rootDirSectors} * g.bytesPerSector;
  } else if (g.rootCluster >= 2) {
    rootOffset = (uint64_t{g.firstDataSector} + uint64_t{g.rootCluster - 2} * g.sectorsPerCluster) * g.bytesPerSector;
    rootBytes = g.bytesPerCluster;
  }
  rootBytes -= rootBytes % std::max<uint64_t>(g.bytesPerSector, 1);
  if (rootBytes == 0) return true;
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min(rootBytes, kMaxLabelRead)));
  if (volume.ReadAt(rootOffset, bytes.data(), bytes.size()) == kOk) {
    if (std::string label = RootLabel(bytes); !label.empty()) info->label = std::move(label);
  }
  return true;
}

}  // namespace tovane
