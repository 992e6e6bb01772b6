#pragma once
// Where a found entry lies, one small struct per way of finding it: what
// recovery, the wipe and `show` need to find the entry on the volume again,
// long after the scan. A key is a value; its texts are made where they are
// shown.

#include <cstdint>
#include <variant>

namespace tovane {

// A record of the MFT, by its number (the normal NTFS scan).
struct NtfsRecordKey {
  uint64_t record = 0;
  uint16_t sequence = 0;
  bool operator==(const NtfsRecordKey&) const = default;
};

// The sequence number NTFS gives a record when it frees it, from the one
// the file had while it lived (0 is skipped when the number wraps): how a
// deleted record and what names its file elsewhere (the change journal)
// are matched.
inline uint16_t FreedRecordSequence(uint16_t lived) {
  return lived == 0xFFFF ? uint16_t{1} : static_cast<uint16_t>(lived + 1);
}

// A record the full scan found where no MFT leads: record `position` of
// the unit that begins in `cluster`; `ordinal` counts the records found
// before it, as the scan's rows have always numbered them.
struct NtfsFoundRecordKey {
  uint64_t cluster = 0;
  uint32_t position = 0;
  uint32_t ordinal = 0;
  bool operator==(const NtfsFoundRecordKey&) const = default;
};

// A FAT directory entry the directory scan read: its first cluster, the
// byte offset of its 32-byte entry on the volume, the folder's first
// cluster (0: the fixed root area of FAT12 and FAT16), and how many
// long-name slots stood before it.
struct FatEntryKey {
  uint32_t firstCluster = 0;
  uint64_t entryOffset = 0;
  uint32_t folderCluster = 0;
  uint8_t longSlots = 0;
  bool operator==(const FatEntryKey&) const = default;
};

// A FAT directory entry the free-cluster scan found: the cluster holding
// its slot and the slot's byte offset there; the long-name slots lie before
// it in the same cluster.
struct FatFreeSlotKey {
  uint32_t firstCluster = 0;
  uint32_t slotCluster = 0;
  uint32_t slotOffset = 0;
  uint8_t longSlots = 0;
  bool operator==(const FatFreeSlotKey&) const = default;
};

// An exFAT entry set: the cluster holding its file entry and that entry's
// byte offset in it; `inFreeCluster` for a set the free-cluster scan found.
struct ExfatSetKey {
  uint32_t firstCluster = 0;
  uint32_t setCluster = 0;
  uint32_t setOffset = 0;
  bool inFreeCluster = false;
  bool operator==(const ExfatSetKey&) const = default;
};

// Bytes found by their content where no entry names them: `length` bytes
// from `offset` on the volume.
struct ContentKey {
  uint64_t offset = 0;
  uint64_t length = 0;
  bool operator==(const ContentKey&) const = default;
};

// The file systems a volume can have held before the present one.
enum class FormerFileSystem : uint8_t { Fat12 = 1, Fat16 = 2, Fat32 = 3, Exfat = 4, Ntfs = 5 };

// An entry of a file system that was on the volume before the present one,
// with the geometry that file system had, so that it is found again without
// a scan: `entryOffset` is the byte offset on the volume of its entry (FAT's
// 32-byte entry or a folder's "." entry, exFAT's file entry, NTFS's
// record); `dataStart` where the former cluster 2 lay (NTFS: cluster 0),
// below 2^48; clusters of 2^`clusterShift` bytes; `firstCluster` the first
// cluster of its data (NTFS: the record's number); `extra` FAT's long-name
// slots before the entry (bit 7: a folder known only by its "." entry),
// NTFS's record size as a shift.
struct FormerEntryKey {
  uint8_t fileSystem = 0;
  uint64_t entryOffset = 0;
  uint64_t dataStart = 0;
  uint8_t clusterShift = 0;
  uint8_t extra = 0;
  uint32_t firstCluster = 0;
  bool operator==(const FormerEntryKey&) const = default;

  static constexpr uint64_t kMaxDataStart = (uint64_t{1} << 48) - 1;
  static constexpr uint8_t kNoEntryOfItsOwn = 0x80;
};

using EntryKey = std::variant<NtfsRecordKey, NtfsFoundRecordKey, FatEntryKey, FatFreeSlotKey, ExfatSetKey,
                              ContentKey, FormerEntryKey>;

// The kinds in the order of the variant: the store keeps the index.
enum class EntryKind : uint8_t {
  NtfsRecord,
  NtfsFoundRecord,
  FatEntry,
  FatFreeSlot,
  ExfatSet,
  Content,
  FormerEntry,
};

inline EntryKind KindOf(const EntryKey& key) { return static_cast<EntryKind>(key.index()); }

// A key as four numbers, for a compact store and a saved scan: every kind
// fits, and Unpack(Pack(k)) == k.
struct PackedKey {
  EntryKind kind = EntryKind::NtfsRecord;
  uint64_t a = 0;
  uint64_t b = 0;
  uint32_t c = 0;
  uint32_t d = 0;
  bool operator==(const PackedKey&) const = default;
};
PackedKey Pack(const EntryKey& key);
// False for a kind no key has (a damaged saved scan).
bool Unpack(const PackedKey& packed, EntryKey* key);

// Names of the kinds as programs read them ("ntfs_record", ...).
const char* EntryKindName(EntryKind kind);

}  // namespace tovane
