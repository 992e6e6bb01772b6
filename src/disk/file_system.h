#pragma once
// What a volume holds, told from its first sectors: the file systems the
// engines read, and by name those they cannot.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/volume.h"

namespace tovane {

enum class FileSystemKind {
  Unknown,    // something we do not recognise
  Empty,      // nothing but zeros where a boot sector would be
  Ntfs,
  Fat12,
  Fat16,
  Fat32,
  ExFat,
  BitLocker,
  ReFs,
  Ext2,
  Ext3,
  Ext4,
  LinuxSwap,
  Ldm,        // a dynamic disk's partition, told by its type alone
};

struct FileSystemInfo {
  FileSystemKind kind = FileSystemKind::Unknown;
  uint64_t size = 0;   // bytes the file system says it spans; 0 when it does not say
  std::string label;   // UTF-8; empty when it has none
};

// "NTFS", "FAT12", "FAT16", "FAT32", "exFAT", "BitLocker", "ReFS", "ext2",
// "ext3", "ext4", "Linux swap", "LDM", "empty", "unknown".
const char* FileSystemName(FileSystemKind kind);

// True for the file systems Tovane's engines scan.
bool EnginesRead(FileSystemKind kind);

// Bytes from a volume's start that ProbeBootArea looks at: the boot sector
// of every file system named here, the ext superblock at 1024 and the swap
// signature at the end of a 4 or 8 KiB page.
inline constexpr size_t kProbeBytes = 8192;

// Where a volume keeps its label beyond the probed bytes, in bytes from the
// volume's start.
struct LabelPlace {
  enum class Kind { None, NtfsVolumeRecord, FatRootFolder, ExFatRootFolder };
  Kind kind = Kind::None;
  uint64_t offset = 0;
  uint32_t length = 0;
};

// Tells the file system from the first bytes of a volume (up to
// kProbeBytes; fewer when the volume is smaller). Sets the size and the
// label the boot area holds, and where a label kept elsewhere lies.
FileSystemInfo ProbeBootArea(std::span<const uint8_t> head, LabelPlace* place);

// The label in the bytes read at `place`; empty when there is none. For a
// FAT volume the root folder's label entry, which is what Windows shows.
std::string ParseLabel(LabelPlace::Kind kind, std::span<const uint8_t> bytes);

// Reads the first kProbeBytes of `volume`: fewer when it is smaller, or
// (when it cannot tell its size) the largest power of two from 512 that it
// delivers. Returns 0 or the read error.
Result ReadVolumeStart(Volume& volume, std::vector<uint8_t>* head);

// Reads the start of `volume` (a partition window or a whole volume) and
// tells its file system, with its label. Returns 0, or the read error of the
// first sector (the info then stays Unknown). A label that cannot be read is
// left empty.
Result ProbeFileSystem(Volume& volume, FileSystemInfo* out);

}  // namespace tovane
