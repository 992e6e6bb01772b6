#pragma once
// The volumes of a disk or disk image: the partitions its MBR (with the
// extended partition's chain of logical partitions) or GPT lists, each with
// the file system it holds; or, for a source without a partition table, the
// one volume it is. Damage found on the way is reported as notes, never
// mended: a partition past the disk's end is clipped to it, overlaps are
// named, a damaged primary GPT gives way to its backup.

#include <cstdint>
#include <string>
#include <vector>

#include "disk/file_system.h"
#include "platform/volume.h"

namespace tovane {

enum class TableKind { None, Mbr, Gpt };

struct Partition {
  int index = 0;       // MBR: slots 1-4, logical partitions from 5; GPT: entry number from 1; no table: 0
  uint64_t start = 0;  // bytes from the start of the disk
  uint64_t size = 0;   // bytes, clipped to the disk; 0 when it starts past the end
  std::string type;    // "NTFS/exFAT (0x07)", "Microsoft basic data", or a GUID; empty without a table
  bool dynamicDisk = false;  // the type marks a dynamic disk's (LDM) partition
  FileSystemInfo fs;
};

// Why a GPT header or its entry array was not taken.
enum class GptDefect {
  None,
  NoSignature,        // no "EFI PART"
  BadHeaderSize,      // header size below 92 or above a sector
  BadHeaderCrc,
  WrongPlace,         // the header names another LBA as its own
  EntriesOutOfRange,  // entry size or count out of range, or the array past the disk's end
  EntriesUnreadable,
  BadEntriesCrc,
  Unreadable,         // the header's sector could not be read
};

struct LayoutNote {
  enum class Kind {
    GptBackupUsed,            // value: LBA of the backup header; defect: why not the primary
    GptUnreadable,            // defect: the primary's; backupDefect: the backup's
    GptWithoutProtectiveMbr,  // a GPT read although no protective MBR announces it
    ExtendedLoop,             // value: LBA of the extended boot record met again
    ExtendedTooLong,          // value: the number of extended boot records read
    ExtendedBroken,           // value: LBA of a boot record outside its container, unreadable or unsigned
    PastEnd,                  // partition; value: the bytes its entry claims
    BadEntry,                 // partition: an entry that ends before it starts or lies beyond 64 bits
    Overlap,                  // partition overlaps other
    Unreadable,               // partition; value: the read error of its first sector
    FileSystemLarger,         // partition; value: the bytes its file system says it spans
  };
  Kind kind;
  int partition = 0;
  int other = 0;
  uint64_t value = 0;
  GptDefect defect = GptDefect::None;
  GptDefect backupDefect = GptDefect::None;
};

struct DiskLayout {
  TableKind table = TableKind::None;
  uint32_t sectorSize = 512;          // the logical sector the table counts in
  std::vector<Partition> partitions;  // in table order; without a table the one volume, index 0
  std::vector<LayoutNote> notes;
  // Extended boot records whose slots are used otherwise than a logical
  // partition in the first and the link in the second (a hand-edited
  // table): every slot was read for what it holds. LBAs, kept apart from
  // `notes`, whose every kind the front ends name.
  std::vector<uint64_t> unusualExtendedRecords;
};

// Reads the partition table of `disk` and tells each partition's file
// system with `probe`. Returns 0, or the read error of the disk's first sector. Every
// walk is bounded: at most kMaxLogicalPartitions logical partitions and an
// entry array of at most kMaxGptEntryBytes.
Result ReadDiskLayout(const VolumeHandle& disk, const FileSystemProbe& probe, DiskLayout* out);

inline constexpr int kMaxLogicalPartitions = 256;
inline constexpr uint32_t kMaxGptEntryBytes = 1u << 20;

}  // namespace tovane
