#pragma once
// What a volume holds, told from its first sectors: the file systems the
// engines read, and by name those they cannot.

#include <cstdint>
#include <functional>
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
  // One of Tovane's engines claims the volume, and nothing else does.
  bool engineReads = false;
};

// "NTFS", "FAT12", "FAT16", "FAT32", "exFAT", "BitLocker", "ReFS", "ext2",
// "ext3", "ext4", "Linux swap", "LDM", "empty", "unknown".
const char* FileSystemName(FileSystemKind kind);


// Bytes from a volume's start that ProbeBootArea looks at: the boot sector
// of every file system named here, the ext superblock at 1024 and the swap
// signature at the end of a 4 or 8 KiB page.
inline constexpr size_t kProbeBytes = 8192;

// Tells the file systems no engine reads, from the first bytes of a volume
// (up to kProbeBytes): nothing but zeros (Empty), BitLocker, ReFS, ext2/3/4,
// Linux swap, with the size and label they hold; Unknown otherwise.
FileSystemInfo ProbeOtherFileSystems(std::span<const uint8_t> head);

// Reads the first kProbeBytes of `volume`: fewer when it is smaller, or
// (when it cannot tell its size) the largest power of two from 512 that it
// delivers. Returns 0 or the read error.
Result ReadVolumeStart(Volume& volume, std::vector<uint8_t>* head);

// Tells the file system of a volume (a partition window or a whole volume)
// with its label: the finding layer's probe, which knows the engines.
// Returns 0, or the read error of the first sector (the info then stays
// Unknown).
using FileSystemProbe = std::function<Result(Volume& volume, FileSystemInfo* out)>;

}  // namespace tovane
