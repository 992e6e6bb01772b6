/*
 * Stores the details of many records compactly: fixed-size entries in one vector and their names
 * end to end in one string. Add packs a FileDetail into an entry that notes where its name starts
 * and how long it is, and Get rebuilds the detail from an entry's position.
 */
#include "ntfs/deleted_records.h"

#include <algorithm>
#include <new>

namespace tovane {
namespace {

enum Flag : uint16_t {
  kCompressed = 1,
  kEncrypted = 2,
  kSparse = 4,
  kNamedStreams = 8,
  kAttributeList = 16,
};
// The state takes two bits above the flags.
constexpr int kStateShift = 5;
// State 2 of a compressed file is stored as 2 << 5 | 1 = 65 and read back as 65 >> 5 & 3 = 2.
// Another flag would take bit 5, so kStateShift would have to grow with it.
constexpr uint16_t kStateMask = 3;

}  // namespace

void DeletedRecords::Clear() {
  std::vector<Entry>().swap(entries_);
  std::string().swap(names_);
}

bool DeletedRecords::Add(uint32_t index, const FileDetail& d) {
  try {
    // nameAt has 32 bits, so a name starting beyond that cannot be recorded.
    if (names_.size() > UINT32_MAX) return false;
    Entry e{};
    e.size = d.size;
    e.overwrittenBytes = d.recoverability.overwrittenBytes;
    e.dataBytes = d.recoverability.dataBytes;
    e.parentReference = d.parentReference;
    e.creationTime = d.creationTime;
    e.modificationTime = d.modificationTime;
    e.mftChangeTime = d.mftChangeTime;
    e.accessTime = d.accessTime;
    e.index = index;
    e.dosAttributes = d.dosAttributes;
    e.nameFlags = d.nameFlags;
    e.nameAt = static_cast<uint32_t>(names_.size());
    // Names longer than 65535 bytes are cut to fit the 16-bit length.
    e.nameLength = static_cast<uint16_t>(std::min<size_t>(d.name.size(), UINT16_MAX));
    e.sequence = d.sequenceNumber;
    e.flags = static_cast<uint16_t>((d.compressed ? kCompressed : 0) | (d.encrypted ? kEncrypted : 0) |
                                    (d.sparse ? kSparse : 0) | (d.hasNamedStreams ? kNamedStreams : 0) |
                                    (d.hasAttributeList ? kAttributeList : 0) |
                                    (static_cast<int>(d.recoverability.state) << kStateShift));
    // If adding the entry then fails, these bytes stay behind unreferenced; earlier entries keep
    // their offsets.
    names_.append(d.name, 0, e.nameLength);
    entries_.push_back(e);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void DeletedRecords::Get(size_t i, FileDetail* d) const {
  const Entry& e = entries_[i];
  // Clears whatever an earlier use left in fields that entries do not hold.
  d->Clear();
  d->name.assign(names_, e.nameAt, e.nameLength);
  d->creationTime = e.creationTime;
  d->modificationTime = e.modificationTime;
  d->mftChangeTime = e.mftChangeTime;
  d->accessTime = e.accessTime;
  d->dosAttributes = e.dosAttributes;
  d->nameFlags = e.nameFlags;
  d->size = e.size;
  d->sequenceNumber = e.sequence;
  d->parentReference = e.parentReference;
  d->compressed = (e.flags & kCompressed) != 0;
  d->encrypted = (e.flags & kEncrypted) != 0;
  d->sparse = (e.flags & kSparse) != 0;
  d->hasNamedStreams = (e.flags & kNamedStreams) != 0;
  d->hasAttributeList = (e.flags & kAttributeList) != 0;
  d->recoverability.state = static_cast<RecoverState>((e.flags >> kStateShift) & kStateMask);
  d->recoverability.overwrittenBytes = e.overwrittenBytes;
  d->recoverability.dataBytes = e.dataBytes;
}

}  // namespace tovane
