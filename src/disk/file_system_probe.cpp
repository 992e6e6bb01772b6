// Telling the file systems no engine reads from their first sectors, by
// name: an OEM name at byte 3 (BitLocker, ReFS), a magic number in a
// superblock (ext2/3/4) or at a page's end (Linux swap). The engines
// recognise their own (src/finding keeps their table).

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

FileSystemInfo Info(FileSystemKind kind, uint64_t size = 0) {
  FileSystemInfo info;
  info.kind = kind;
  info.size = size;
  return info;
}

bool TextAt(std::span<const uint8_t> bytes, size_t offset, std::string_view text) {
  return Fits(bytes.size(), offset, text.size()) && std::memcmp(bytes.data() + offset, text.data(), text.size()) == 0;
}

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

FileSystemInfo ProbeOtherFileSystems(std::span<const uint8_t> head) {
  if (head.size() > kProbeBytes) head = head.first(kProbeBytes);
  if (head.size() < kBootSectorBytes) return {};
  if (std::all_of(head.begin(), head.end(), [](uint8_t b) { return b == 0; })) return Info(FileSystemKind::Empty);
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

}  // namespace tovane
