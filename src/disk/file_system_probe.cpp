// Telling a volume's file system from its first sectors. Each file system
// announces itself differently: an OEM name at byte 3 (NTFS, exFAT,
// BitLocker, ReFS), a BIOS parameter block that adds up (FAT), a magic number
// in a superblock (ext2/3/4) or at a page's end (Linux swap).

#include <algorithm>
#include <cstring>
#include <string_view>

#include "disk/file_system.h"
#include "platform/le_reader.h"
#include "platform/result_codes.h"
#include "platform/text.h"

namespace tovane {
namespace {

constexpr size_t kOemName = 3;
constexpr size_t kBootSectorBytes = 512;

// The BIOS parameter block of FAT and NTFS.
constexpr size_t kBytesPerSector = 11;
constexpr size_t kSectorsPerCluster = 13;
constexpr size_t kReservedSectors = 14;
constexpr size_t kFatCount = 16;
constexpr size_t kRootEntries = 17;
constexpr size_t kTotalSectors16 = 19;
constexpr size_t kMedia = 21;
constexpr size_t kFatSize16 = 22;
constexpr size_t kTotalSectors32 = 32;
constexpr size_t kFatSize32 = 36;
constexpr size_t kFat32RootCluster = 44;
// The extended boot record: FAT12/16 place it at 36, FAT32 at 64.
constexpr size_t kFat16Extended = 36;
constexpr size_t kFat32Extended = 64;
constexpr size_t kExtendedSignature = 2;  // 0x28 or 0x29
constexpr size_t kExtendedLabel = 7;      // 11 bytes, with signature 0x29
constexpr size_t kExtendedTypeLabel = 18; // "FAT12   ", "FAT16   ", "FAT32   "
constexpr uint8_t kSignatureWithLabel = 0x29;

// NTFS.
constexpr size_t kNtfsTotalSectors = 0x28;
constexpr size_t kNtfsMftLcn = 0x30;
constexpr size_t kNtfsClustersPerRecord = 0x40;
constexpr uint32_t kNtfsVolumeRecord = 3;  // $Volume, inside the MFT's first run

// exFAT.
constexpr size_t kExFatVolumeLength = 72;
constexpr size_t kExFatClusterHeapOffset = 88;
constexpr size_t kExFatRootCluster = 96;
constexpr size_t kExFatSectorShift = 108;
constexpr size_t kExFatClusterShift = 109;

// ReFS's file system recognition structure.
constexpr size_t kRefsSectors = 24;
constexpr size_t kRefsBytesPerSector = 32;

// BitLocker To Go keeps a FAT boot sector with its own identifier in it.
constexpr size_t kToGoIdentifier = 424;
constexpr uint8_t kBitLockerGuid[16] = {0x3B, 0xD6, 0x67, 0x49, 0x29, 0x2E, 0xD8, 0x4A,
                                        0x83, 0x99, 0xF6, 0xA3, 0x39, 0xE3, 0xD0, 0x01};

// The ext2/3/4 superblock, 1024 bytes in.
constexpr size_t kExt = 1024;
constexpr size_t kExtBlocksLo = kExt + 0x04;
constexpr size_t kExtLogBlockSize = kExt + 0x18;
constexpr size_t kExtMagic = kExt + 0x38;
constexpr size_t kExtCompat = kExt + 0x5C;
constexpr size_t kExtIncompat = kExt + 0x60;
constexpr size_t kExtRoCompat = kExt + 0x64;
constexpr size_t kExtVolumeName = kExt + 0x78;
constexpr size_t kExtBlocksHi = kExt + 0x150;
constexpr uint16_t kExtMagicValue = 0xEF53;
constexpr uint32_t kExtCompatJournal = 0x4;
constexpr uint32_t kExtIncompat64Bit = 0x80;
// extents, 64bit, flex_bg, inline data, ... : features only ext4 has.
constexpr uint32_t kExt4Incompat = 0x40 | 0x80 | 0x200 | 0x400 | 0x8000;
// huge_file, gdt_csum, dir_nlink, extra_isize, metadata_csum.
constexpr uint32_t kExt4RoCompat = 0x8 | 0x10 | 0x20 | 0x40 | 0x400;

// The Linux swap header (version 1) after 1024 bytes of boot space; the
// signature fills the last 10 bytes of the first page.
constexpr size_t kSwapLastPage = 1024 + 4;
constexpr size_t kSwapVolumeName = 1024 + 28;
constexpr size_t kSwapSignatureLength = 10;
constexpr size_t kSwapPageSizes[] = {4096, 8192};

// Labels kept outside the boot area are read up to this size.
constexpr uint32_t kMaxLabelRead = 64u << 10;

FileSystemInfo Info(FileSystemKind kind, uint64_t size = 0) {
  FileSystemInfo info;
  info.kind = kind;
  info.size = size;
  return info;
}

bool TextAt(std::span<const uint8_t> bytes, size_t offset, std::string_view text) {
  return Fits(bytes.size(), offset, text.size()) && std::memcmp(bytes.data() + offset, text.data(), text.size()) == 0;
}

constexpr bool IsPowerOfTwo(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

// `count` units of `unit` bytes, or 0 when that does not fit in 64 bits.
uint64_t Bytes(uint64_t count, uint64_t unit) { return unit != 0 && count > UINT64_MAX / unit ? 0 : count * unit; }

// A text of up to `length` bytes ending at the first NUL, as UTF-8.
std::string CText(std::span<const uint8_t> bytes, size_t offset, size_t length) {
  if (!Fits(bytes.size(), offset, length)) return {};
  const auto field = bytes.subspan(offset, length);
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  const std::string text(field.begin(), end);
  return IsValidUtf8(text) ? text : Utf16ToUtf8(Utf8ToUtf16(text));
}

FileSystemInfo ProbeNtfs(std::span<const uint8_t> head, LabelPlace* place) {
  FileSystemInfo info = Info(FileSystemKind::Ntfs);
  LeReader r(head);
  const uint32_t bytesPerSector = r.U16(kBytesPerSector);
  const uint8_t spc = r.U8(kSectorsPerCluster);
  const uint64_t sectors = r.U64(kNtfsTotalSectors);
  const uint64_t mftLcn = r.U64(kNtfsMftLcn);
  const int8_t perRecord = r.S8(kNtfsClustersPerRecord);
  if (!r.ok() || !IsPowerOfTwo(bytesPerSector) || bytesPerSector < 256 || bytesPerSector > 4096) return info;
  info.size = Bytes(sectors, bytesPerSector);
  // Clusters above 64 KiB store the sector count as a negative power of two.
  const uint32_t sectorsPerCluster = spc <= 0x80 ? spc : (256u - spc <= 16 ? 1u << (256u - spc) : 0);
  const uint64_t cluster = uint64_t{sectorsPerCluster} * bytesPerSector;
  if (!IsPowerOfTwo(cluster)) return info;
  const uint64_t record = perRecord < 0 ? (-perRecord <= 16 ? uint64_t{1} << -perRecord : 0)
                                        : static_cast<uint64_t>(perRecord) * cluster;
  if (record < 512 || record > kMaxLabelRead) return info;
  const uint64_t mft = Bytes(mftLcn, cluster);
  if (mft == 0 || mft > UINT64_MAX - kNtfsVolumeRecord * record) return info;
  *place = {LabelPlace::Kind::NtfsVolumeRecord, mft + kNtfsVolumeRecord * record, static_cast<uint32_t>(record)};
  return info;
}

FileSystemInfo ProbeExFat(std::span<const uint8_t> head, LabelPlace* place) {
  FileSystemInfo info = Info(FileSystemKind::ExFat);
  LeReader r(head);
  const uint64_t sectors = r.U64(kExFatVolumeLength);
  const uint32_t heapOffset = r.U32(kExFatClusterHeapOffset);
  const uint32_t rootCluster = r.U32(kExFatRootCluster);
  const unsigned sectorShift = r.U8(kExFatSectorShift);
  const unsigned clusterShift = r.U8(kExFatClusterShift);
  // 512 to 4096-byte sectors, clusters up to 32 MiB.
  if (!r.ok() || sectorShift < 9 || sectorShift > 12 || clusterShift > 25 - sectorShift) return info;
  if (sectors <= UINT64_MAX >> sectorShift) info.size = sectors << sectorShift;
  if (rootCluster < 2) return info;
  const uint64_t clusterBytes = uint64_t{1} << (sectorShift + clusterShift);
  const uint64_t root = (uint64_t{heapOffset} << sectorShift) + (uint64_t{rootCluster - 2} << (sectorShift + clusterShift));
  *place = {LabelPlace::Kind::ExFatRootFolder, root,
            static_cast<uint32_t>(std::min<uint64_t>(clusterBytes, kMaxLabelRead))};
  return info;
}

// The BIOS parameter block adds up to a FAT volume: sizes that are powers of
// two, at least one reserved sector and one FAT, a media byte, a size.
bool LooksLikeFat(std::span<const uint8_t> head) {
  LeReader r(head);
  const uint8_t jump = r.U8(0);
  const uint16_t bytesPerSector = r.U16(kBytesPerSector);
  const uint8_t spc = r.U8(kSectorsPerCluster);
  const uint16_t reserved = r.U16(kReservedSectors);
  const uint8_t fats = r.U8(kFatCount);
  const uint8_t media = r.U8(kMedia);
  const uint32_t total = r.U16(kTotalSectors16) != 0 ? r.U16(kTotalSectors16) : r.U32(kTotalSectors32);
  const uint32_t fatSize = r.U16(kFatSize16) != 0 ? r.U16(kFatSize16) : r.U32(kFatSize32);
  return r.ok() && (jump == 0xEB || jump == 0xE9) && IsPowerOfTwo(bytesPerSector) && bytesPerSector >= 512 &&
         bytesPerSector <= 4096 && IsPowerOfTwo(spc) && reserved != 0 && fats != 0 &&
         (media == 0xF0 || media >= 0xF8) && total != 0 && fatSize != 0;
}

FileSystemInfo ProbeFat(std::span<const uint8_t> head, LabelPlace* place) {
  LeReader r(head);
  const uint64_t bytesPerSector = r.U16(kBytesPerSector);
  const uint64_t spc = r.U8(kSectorsPerCluster);
  const uint64_t reserved = r.U16(kReservedSectors);
  const uint64_t fats = r.U8(kFatCount);
  const uint64_t rootEntries = r.U16(kRootEntries);
  const uint64_t total = r.U16(kTotalSectors16) != 0 ? r.U16(kTotalSectors16) : r.U32(kTotalSectors32);
  const uint64_t fatSize16 = r.U16(kFatSize16);
  const uint64_t fatSize = fatSize16 != 0 ? fatSize16 : r.U32(kFatSize32);
  const bool fat32Layout = fatSize16 == 0;
  const size_t extended = fat32Layout ? kFat32Extended : kFat16Extended;

  // The type label decides, as it does for the engine; the cluster count
  // (which decides for Windows) stands in where there is no label.
  FileSystemInfo info;
  const size_t typeLabel = extended + kExtendedTypeLabel;
  if (fat32Layout && TextAt(head, typeLabel, "FAT32")) info.kind = FileSystemKind::Fat32;
  else if (!fat32Layout && TextAt(head, typeLabel, "FAT16")) info.kind = FileSystemKind::Fat16;
  else if (!fat32Layout && TextAt(head, typeLabel, "FAT12")) info.kind = FileSystemKind::Fat12;
  const uint64_t rootSectors = (rootEntries * 32 + bytesPerSector - 1) / bytesPerSector;
  const uint64_t metadata = reserved + fats * fatSize + rootSectors;
  if (info.kind == FileSystemKind::Unknown) {
    const uint64_t clusters = total > metadata ? (total - metadata) / spc : 0;
    info.kind = clusters < 4085 ? FileSystemKind::Fat12 : clusters < 65525 ? FileSystemKind::Fat16 : FileSystemKind::Fat32;
  }
  info.size = total * bytesPerSector;
  if (r.U8(extended + kExtendedSignature) == kSignatureWithLabel) {
    // The boot sector's copy; the root folder's entry, read next, wins.
    const auto field = r.Bytes(extended + kExtendedLabel, 11);
    if (r.ok() && !TextAt(field, 0, "NO NAME    ")) {
      std::string text(field.begin(), field.end());
      while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
      info.label = Cp932ToUtf8(text);
    }
  }
  const uint64_t firstRoot = reserved + fats * fatSize;
  if (!fat32Layout) {
    *place = {LabelPlace::Kind::FatRootFolder, firstRoot * bytesPerSector,
              static_cast<uint32_t>(std::min<uint64_t>(rootEntries * 32, kMaxLabelRead))};
  } else if (const uint64_t rootCluster = r.U32(kFat32RootCluster); rootCluster >= 2) {
    *place = {LabelPlace::Kind::FatRootFolder, (firstRoot + (rootCluster - 2) * spc) * bytesPerSector,
              static_cast<uint32_t>(std::min<uint64_t>(spc * bytesPerSector, kMaxLabelRead))};
  }
  return info;
}

FileSystemInfo ProbeExt(std::span<const uint8_t> head) {
  LeReader r(head);
  const uint32_t compat = r.U32(kExtCompat);
  const uint32_t incompat = r.U32(kExtIncompat);
  const uint32_t roCompat = r.U32(kExtRoCompat);
  FileSystemInfo info = Info((incompat & kExt4Incompat) || (roCompat & kExt4RoCompat) ? FileSystemKind::Ext4
                             : (compat & kExtCompatJournal)                            ? FileSystemKind::Ext3
                                                                                       : FileSystemKind::Ext2);
  uint64_t blocks = r.U32(kExtBlocksLo);
  if (incompat & kExtIncompat64Bit) blocks |= uint64_t{r.U32(kExtBlocksHi)} << 32;
  const uint32_t logBlock = r.U32(kExtLogBlockSize);
  if (r.ok() && logBlock <= 6) info.size = Bytes(blocks, uint64_t{1024} << logBlock);
  info.label = CText(head, kExtVolumeName, 16);
  return info;
}

}  // namespace

const char* FileSystemName(FileSystemKind kind) {
  switch (kind) {
    case FileSystemKind::Empty: return "empty";
    case FileSystemKind::Ntfs: return "NTFS";
    case FileSystemKind::Fat12: return "FAT12";
    case FileSystemKind::Fat16: return "FAT16";
    case FileSystemKind::Fat32: return "FAT32";
    case FileSystemKind::ExFat: return "exFAT";
    case FileSystemKind::BitLocker: return "BitLocker";
    case FileSystemKind::ReFs: return "ReFS";
    case FileSystemKind::Ext2: return "ext2";
    case FileSystemKind::Ext3: return "ext3";
    case FileSystemKind::Ext4: return "ext4";
    case FileSystemKind::LinuxSwap: return "Linux swap";
    case FileSystemKind::Ldm: return "LDM";
    case FileSystemKind::Unknown: break;
  }
  return "unknown";
}

bool EnginesRead(FileSystemKind kind) {
  return kind == FileSystemKind::Ntfs || kind == FileSystemKind::Fat12 || kind == FileSystemKind::Fat16 ||
         kind == FileSystemKind::Fat32 || kind == FileSystemKind::ExFat;
}

FileSystemInfo ProbeBootArea(std::span<const uint8_t> head, LabelPlace* place) {
  *place = {};
  if (head.size() > kProbeBytes) head = head.first(kProbeBytes);
  if (head.size() < kBootSectorBytes) return {};
  if (std::all_of(head.begin(), head.end(), [](uint8_t b) { return b == 0; })) return Info(FileSystemKind::Empty);
  if (TextAt(head, kOemName, "NTFS    ")) return ProbeNtfs(head, place);
  if (TextAt(head, kOemName, "EXFAT   ")) return ProbeExFat(head, place);
  if (TextAt(head, kOemName, "-FVE-FS-") ||
      (TextAt(head, kOemName, "MSWIN4.1") &&
       TextAt(head, kToGoIdentifier, std::string_view(reinterpret_cast<const char*>(kBitLockerGuid), 16))))
    return Info(FileSystemKind::BitLocker);
  if (TextAt(head, kOemName, std::string_view("ReFS\0\0\0\0", 8))) {
    LeReader r(head);
    const uint64_t sectors = r.U64(kRefsSectors);
    const uint32_t bytesPerSector = r.U32(kRefsBytesPerSector);
    return Info(FileSystemKind::ReFs, r.ok() ? Bytes(sectors, bytesPerSector) : 0);
  }
  if (LooksLikeFat(head)) return ProbeFat(head, place);
  LeReader r(head);
  if (r.U16(kExtMagic) == kExtMagicValue) return ProbeExt(head);
  for (const size_t page : kSwapPageSizes) {
    const size_t at = page - kSwapSignatureLength;
    if (!TextAt(head, at, "SWAPSPACE2") && !TextAt(head, at, "SWAP-SPACE")) continue;
    FileSystemInfo info = Info(FileSystemKind::LinuxSwap);
    const uint32_t lastPage = r.U32(kSwapLastPage);
    if (r.ok() && TextAt(head, at, "SWAPSPACE2")) {
      info.size = Bytes(uint64_t{lastPage} + 1, page);
      info.label = CText(head, kSwapVolumeName, 16);
    }
    return info;
  }
  return {};
}

Result ReadVolumeStart(Volume& volume, std::vector<uint8_t>* head) {
  const uint64_t size = volume.Size();
  Result code = kErrHandleEof;
  for (size_t length = kProbeBytes; length >= kBootSectorBytes && code == kErrHandleEof; length /= 2) {
    if (size != 0 && size < length) continue;
    head->assign(length, 0);
    code = volume.ReadAt(0, head->data(), head->size());
  }
  return code;
}

Result ProbeFileSystem(Volume& volume, FileSystemInfo* out) {
  *out = {};
  std::vector<uint8_t> head;
  if (const Result code = ReadVolumeStart(volume, &head); code != kOk) return code;
  LabelPlace place;
  *out = ProbeBootArea(head, &place);
  if (place.kind == LabelPlace::Kind::None || place.length == 0) return kOk;
  std::vector<uint8_t> bytes(place.length);
  if (volume.ReadAt(place.offset, bytes.data(), bytes.size()) != kOk) return kOk;
  if (std::string label = ParseLabel(place.kind, bytes); !label.empty()) out->label = std::move(label);
  return kOk;
}

}  // namespace tovane
