/*
 * Converts entry keys to and from a flat form of four numbers and a kind. Pack and Unpack mirror
 * each other field by field, so a change to one layout needs the same change in the other, and
 * keys already saved depend on it. The kind is the variant's index and decides how the numbers are
 * read back.
 */
#include "found/entry_key.h"

namespace tovane {
namespace {

template <class... Ts>
struct Overload : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overload(Ts...) -> Overload<Ts...>;

}  // namespace

PackedKey Pack(const EntryKey& key) {
  PackedKey p;
  p.kind = KindOf(key);
  // One lambda per key type and no catch-all: a type added to the variant does not compile until
  // it is packed here.
  std::visit(Overload{
                 [&](const NtfsRecordKey& k) { p.a = k.record, p.c = k.sequence; },
                 [&](const NtfsFoundRecordKey& k) { p.a = k.cluster, p.c = k.position, p.d = k.ordinal; },
                 [&](const FatEntryKey& k) {
                   // Two numbers share b: 2 long slots and folder cluster 5 give
                   // 0x0000000200000005.
                   p.a = k.entryOffset, p.b = uint64_t{k.longSlots} << 32 | k.folderCluster, p.c = k.firstCluster;
                 },
                 [&](const FatFreeSlotKey& k) {
                   p.a = k.slotCluster, p.b = k.longSlots, p.c = k.firstCluster, p.d = k.slotOffset;
                 },
                 [&](const ExfatSetKey& k) {
                   p.a = k.setCluster, p.b = k.inFreeCluster ? 1 : 0, p.c = k.firstCluster, p.d = k.setOffset;
                 },
                 [&](const ContentKey& k) { p.a = k.offset, p.b = k.length; },
                 [&](const FormerEntryKey& k) {
                   p.a = k.entryOffset;
                   // Bits 0 to 47 hold dataStart, 48 to 55 clusterShift, 56 to 63 extra: 0x100000,
                   // 12 and 2 give 0x020C000000100000. The mask keeps a larger dataStart out of
                   // the other fields, at the cost of its high bits.
                   p.b = (k.dataStart & FormerEntryKey::kMaxDataStart) | uint64_t{k.clusterShift} << 48 |
                         uint64_t{k.extra} << 56;
                   p.c = k.firstCluster, p.d = k.fileSystem;
                 },
             },
             key);
  return p;
}

bool Unpack(const PackedKey& p, EntryKey* key) {
  switch (p.kind) {
    case EntryKind::NtfsRecord: *key = NtfsRecordKey{p.a, static_cast<uint16_t>(p.c)}; return true;
    case EntryKind::NtfsFoundRecord: *key = NtfsFoundRecordKey{p.a, p.c, p.d}; return true;
    case EntryKind::FatEntry:
      *key = FatEntryKey{p.c, p.a, static_cast<uint32_t>(p.b), static_cast<uint8_t>(p.b >> 32)};
      return true;
    case EntryKind::FatFreeSlot:
      *key = FatFreeSlotKey{p.c, static_cast<uint32_t>(p.a), p.d, static_cast<uint8_t>(p.b)};
      return true;
    case EntryKind::ExfatSet:
      *key = ExfatSetKey{p.c, static_cast<uint32_t>(p.a), p.d, p.b != 0};
      return true;
    case EntryKind::Content: *key = ContentKey{p.a, p.b}; return true;
    case EntryKind::FormerEntry:
      // The file system was one byte when packed, so a wider value is refused instead of being cut
      // down to another number.
      if (p.d > UINT8_MAX) return false;
      *key = FormerEntryKey{static_cast<uint8_t>(p.d), p.a, p.b & FormerEntryKey::kMaxDataStart,
                            static_cast<uint8_t>(p.b >> 48), static_cast<uint8_t>(p.b >> 56), p.c};
      return true;
  }
  // Reached when the kind's number matches no enumerator; the caller's key is left untouched.
  return false;
}

const char* EntryKindName(EntryKind kind) {
  switch (kind) {
    case EntryKind::NtfsRecord: return "ntfs_record";
    case EntryKind::NtfsFoundRecord: return "ntfs_found_record";
    case EntryKind::FatEntry: return "fat_entry";
    case EntryKind::FatFreeSlot: return "fat_free_slot";
    case EntryKind::ExfatSet: return "exfat_set";
    case EntryKind::Content: return "content";
    case EntryKind::FormerEntry: return "former_entry";
  }
  return "unknown";
}

}  // namespace tovane
