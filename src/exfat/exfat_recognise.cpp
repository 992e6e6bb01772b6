// Telling an exFAT volume from its boot region ("EXFAT   " at byte 3 of the
// main boot sector, or of the backup at sector 12 where the main one is
// damaged, as the engine decides), with its size and the label of its root
// folder.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "exfat/boot_region.h"
#include "exfat/exfat_file_system.h"
#include "exfat/exfat_layout.h"
#include "platform/le_reader.h"
#include "platform/text.h"

namespace tovane {
namespace {

using exfat::kBackupBootSector;
using exfat::kMaxSectorShift;
using exfat::kMinSectorShift;

constexpr size_t kVolumeLength = 72;
constexpr size_t kClusterHeapOffset = 88;
constexpr size_t kRootCluster = 96;
constexpr size_t kSectorShift = 108;
constexpr size_t kClusterShift = 109;
// A label is looked for in at most this much of the root folder.
constexpr uint64_t kMaxLabelRead = 64u << 10;

constexpr size_t kEntrySize = 32;
constexpr uint8_t kEndOfFolder = 0x00;
constexpr uint8_t kVolumeLabel = 0x83;
constexpr size_t kLabelLength = 1;
constexpr size_t kLabelText = 2;
constexpr size_t kMaxLabel = 11;

std::string RootLabel(std::span<const uint8_t> folder) {
  // Bounded by the entries of the bytes read (at most 64 KiB of them).
  for (size_t at = 0; at + kEntrySize <= folder.size(); at += kEntrySize) {
    const auto entry = folder.subspan(at, kEntrySize);
    if (entry[0] == kEndOfFolder) break;
    if (entry[0] != kVolumeLabel) continue;
    const size_t length = std::min<size_t>(entry[kLabelLength], kMaxLabel);
    return Utf16LeBytesToUtf8(entry.subspan(kLabelText), length);
  }
  return {};
}

// The size and label a boot sector describes.
void Describe(Volume& volume, std::span<const uint8_t> boot, FileSystemInfo* info) {
  LeReader r(boot);
  const uint64_t sectors = r.U64(kVolumeLength);
  const uint32_t heapOffset = r.U32(kClusterHeapOffset);
  const uint32_t rootCluster = r.U32(kRootCluster);
  const unsigned sectorShift = r.U8(kSectorShift);
  const unsigned clusterShift = r.U8(kClusterShift);
  // 512 to 4096-byte sectors, clusters up to 32 MiB.
  if (!r.ok() || sectorShift < kMinSectorShift || sectorShift > kMaxSectorShift || clusterShift > 25 - sectorShift)
    return;
  if (sectors <= UINT64_MAX >> sectorShift) info->size = sectors << sectorShift;
  if (rootCluster < 2) return;
  const uint64_t clusterBytes = uint64_t{1} << (sectorShift + clusterShift);
  const uint64_t root =
      (uint64_t{heapOffset} << sectorShift) + (uint64_t{rootCluster - 2} << (sectorShift + clusterShift));
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min(clusterBytes, kMaxLabelRead)));
  if (volume.ReadAt(root, bytes.data(), bytes.size()) == kOk) info->label = RootLabel(bytes);
}

}  // namespace

bool RecogniseExfat(Volume& volume, std::span<const uint8_t> head, FileSystemInfo* info) {
  *info = {};
  info->kind = FileSystemKind::ExFat;
  if (NamesExfat(head)) {
    Describe(volume, head, info);
    return true;
  }
  // The main boot sector is damaged: the backup, at sector 12 of whichever
  // sector size holds it.
  for (uint32_t shift = kMinSectorShift; shift <= kMaxSectorShift; ++shift) {
    std::vector<uint8_t> backup(size_t{1} << shift);
    if (volume.ReadAt(uint64_t{kBackupBootSector} << shift, backup.data(), backup.size()) != kOk) continue;
    if (!NamesExfat(backup)) continue;
    Describe(volume, backup, info);
    return true;
  }
  return false;
}

}  // namespace tovane
