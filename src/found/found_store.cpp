/*
 * Holds a scan's entries compactly: each gets a fixed-size record, and its variable parts (name,
 * times, byte counts, stored place, content facts) go as packed bytes into an arena of chunks.
 * Append and Replace pass an entry through StoreEntry and StoreTail into Allocate; GetLocked and
 * PartsLocked rebuild it from record and tail. An entry is known by its index, which stays valid
 * until Clear, since removal only sets a flag. The public methods lock mutex_, while the private
 * helpers and Reader's accessors lock nothing and rely on their caller.
 */
#include "found/found_store.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tovane {
namespace {

// Chunks grow from small (a list of a few entries) to this size; a tail
// larger than a quarter of it gets a chunk of its own.
constexpr size_t kFirstChunk = size_t{64} << 10;
constexpr size_t kLargestChunk = size_t{1} << 20;

// Bits of Record::flags. The folder bit comes from the entry itself; the other two belong to the
// store and outlast a Replace.
constexpr uint8_t kFolder = 1;
constexpr uint8_t kRemoved = 2;
constexpr uint8_t kMarked = 4;

// Record::state packs the recover state into its two low bits and three flags above them, so a
// RecoverState value over 3 would not survive the mask.
constexpr uint8_t kStateMask = 0x03;
constexpr uint8_t kSkipped = 0x10;
constexpr uint8_t kRanOff = 0x20;
constexpr uint8_t kBytesKept = 0x40;

// A time in the arena: its form, increment, offset byte, then its value.
void PutU64(std::string& out, uint64_t value) {
  // Lowest byte first whatever the machine's own order: 0x0102 becomes 02 01 and six zero bytes.
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}
// Moves `at` past what it read, so that calls can follow one another along a tail.
uint64_t TakeU64(const char*& at) {
  uint64_t value = 0;
  // The cast to uint8_t comes before widening: where char is signed, a byte 0xFF would otherwise
  // turn into -1 and set every higher bit.
  for (int i = 0; i < 8; ++i) value |= uint64_t{static_cast<uint8_t>(at[i])} << (8 * i);
  at += 8;
  return value;
}

// Takes 11 bytes, three single ones and the 8-byte value; TakeTime must read them in the same
// order.
void PutTime(std::string& out, const FoundTime& t) {
  out.push_back(static_cast<char>(t.form));
  out.push_back(static_cast<char>(t.centiseconds));
  out.push_back(static_cast<char>(t.offset));
  PutU64(out, t.value);
}
FoundTime TakeTime(const char*& at) {
  FoundTime t;
  t.form = static_cast<FoundTime::Form>(static_cast<uint8_t>(at[0]));
  t.centiseconds = static_cast<uint8_t>(at[1]);
  t.offset = static_cast<uint8_t>(at[2]);
  at += 3;
  t.value = TakeU64(at);
  return t;
}

}  // namespace

FoundStore::FoundStore() = default;
FoundStore::~FoundStore() = default;

// Swapping with empty containers gives the memory back, which clear() need not do. Names handed
// out as views point into the chunks and die here. Indices and type numbers start again from 0, so
// an old one may soon mean something else; the raised generation lets a holder notice. The volume
// stays as it was set.
void FoundStore::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::unique_ptr<char[]>>().swap(chunks_);
  filling_ = chunkUsed_ = chunkCapacity_ = arenaBytes_ = 0;
  std::deque<Record>().swap(records_);
  std::deque<FoundType>().swap(types_);
  typeIndex_.clear();
  live_ = 0;
  ++generation_;
  folders_.Clear();
}

uint64_t FoundStore::Generation() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return generation_;
}

void FoundStore::SetVolume(StoreVolume volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  volume_ = std::move(volume);
}

StoreVolume FoundStore::Volume() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return volume_;
}

// Hands out `size` bytes of the arena and tells where they lie as chunk number and offset, the
// pair a Record keeps. Needs mutex_ held.
char* FoundStore::Allocate(size_t size, uint32_t* chunk, uint32_t* at) {
  if (size > kLargestChunk / 4) {
    // A chunk of its own; filling goes on in the chunk it was in.
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    arenaBytes_ += size;
    *chunk = static_cast<uint32_t>(chunks_.size() - 1);
    *at = 0;
    return chunks_.back().get();
  }
  if (chunks_.empty() || chunkCapacity_ - chunkUsed_ < size) {
    chunkCapacity_ = std::min(kLargestChunk, std::max(kFirstChunk, chunkCapacity_ * 2));
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(chunkCapacity_));
    arenaBytes_ += chunkCapacity_;
    // Remembered by number, because a large tail's own chunk may be pushed behind this one: the
    // last chunk is not always the one being filled.
    filling_ = chunks_.size() - 1;
    chunkUsed_ = 0;
  }
  *chunk = static_cast<uint32_t>(filling_);
  *at = static_cast<uint32_t>(chunkUsed_);
  // A chunk's bytes never move: when chunks_ grows, only the pointers to them are relocated. Views
  // into earlier tails therefore stay good.
  char* place = chunks_[filling_].get() + chunkUsed_;
  chunkUsed_ += size;
  return place;
}

// Every field of `entry` into `record`; the removed and marked flags stay.
void FoundStore::StoreEntry(const FoundEntry& entry, const PackedKey& key, Record* record) {
  record->keyA = key.a;
  record->keyB = key.b;
  record->keyC = key.c;
  record->keyD = key.d;
  record->kind = static_cast<uint8_t>(key.kind);
  record->size = entry.size;
  record->parent = entry.parent;
  record->self = entry.self;
  record->attributes = entry.attributes;
  record->type = entry.type;
  record->notes = entry.notes;
  // Only the folder bit is replaced: flags of 6 (removed and marked) become 7 for a folder entry
  // and stay 6 for a file.
  record->flags = static_cast<uint8_t>((record->flags & ~kFolder) | (entry.isFolder ? kFolder : 0));
  StoreTail(entry.name, entry.times, entry.state, entry.stored, entry.content, record);
}

// The tail: the name's length (4 bytes) and bytes, a byte saying which
// times follow (bits 0-4), whether a stored place follows (bit 7) and
// whether content facts end the tail (bit 6), the times, where the state
// counts bytes the bytes overwritten and of how many, the stored place's
// folder and name, and the content facts (kind, width and height,
// duration, the camera's name after its length byte).
namespace {
constexpr int kTimeCount = 5;
constexpr uint8_t kStoredFollows = 0x80;
constexpr uint8_t kContentFollows = 0x40;

// The position here is the time's bit in the tail's byte, and PartsLocked names the same numbers
// by hand, so both must change together. Bit 5 is the only one still free.
constexpr std::array<FoundTime EntryTimes::*, kTimeCount> kTimes = {
    &EntryTimes::created, &EntryTimes::modified, &EntryTimes::accessed, &EntryTimes::changed, &EntryTimes::deleted};
void PutU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}
uint32_t TakeU32(const char*& at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t{static_cast<uint8_t>(at[i])} << (8 * i);
  at += 4;
  return value;
}
}  // namespace

// Builds the tail in scratch_ first, since its size must be known before Allocate and `name` may
// itself point into the arena. Always writes to a new place; a record's former tail stays in its
// chunk, unused, until Clear. Because scratch_ is shared, mutex_ must be held.
void FoundStore::StoreTail(std::string_view name, const EntryTimes& times, const Recoverability& state,
                           const StoredPlace& stored, const ContentFacts& content, Record* record) {
  scratch_.clear();
  const auto length = static_cast<uint32_t>(std::min<size_t>(name.size(), UINT32_MAX));
  PutU32(scratch_, length);
  scratch_.append(name.substr(0, length));
  // For example, an entry with a modified and a deleted time and a stored place gets 0x02 + 0x10 +
  // 0x80 = 0x92.
  uint8_t present = (stored.Present() ? kStoredFollows : 0) | (content.Present() ? kContentFollows : 0);
  for (int i = 0; i < kTimeCount; ++i)
    if ((times.*kTimes[i]).Present()) present |= static_cast<uint8_t>(1u << i);
  scratch_.push_back(static_cast<char>(present));
  for (int i = 0; i < kTimeCount; ++i)
    if (present & (1u << i)) PutTime(scratch_, times.*kTimes[i]);
  // Assigned, not or-ed, so that flags from the record's former state do not linger.
  record->state = static_cast<uint8_t>(static_cast<uint8_t>(state.state) & kStateMask);
  if (state.sequenceSkipped) record->state |= kSkipped;
  if (state.ranOffEnd) record->state |= kRanOff;
  // Two zero counts are left out, saving 16 bytes. The flag that says so sits in the record, not
  // in the tail, so the two must always be written together.
  if (state.overwrittenBytes != 0 || state.dataBytes != 0) {
    record->state |= kBytesKept;
    PutU64(scratch_, state.overwrittenBytes);
    PutU64(scratch_, state.dataBytes);
  }
  if (stored.Present()) {
    PutU32(scratch_, stored.folder);
    const auto storedLength = static_cast<uint32_t>(std::min<size_t>(stored.name.size(), UINT32_MAX));
    PutU32(scratch_, storedLength);
    scratch_.append(std::string_view(stored.name).substr(0, storedLength));
  }
  if (content.Present()) {
    scratch_.push_back(static_cast<char>(content.kind));
    // Width in the upper half, height in the lower. Widening to 64 bits before the shift keeps the
    // width from being shifted out.
    PutU64(scratch_, uint64_t{content.width} << 32 | content.height);
    PutU64(scratch_, content.durationMs);
    // The length has one byte, so a camera name is cut after 255 bytes.
    const size_t camera = std::min<size_t>(content.camera.size(), UINT8_MAX);
    scratch_.push_back(static_cast<char>(camera));
    scratch_.append(content.camera, 0, camera);
  }
  char* place = Allocate(scratch_.size(), &record->chunk, &record->at);
  std::memcpy(place, scratch_.data(), scratch_.size());
}

const char* FoundStore::Tail(const Record& record) const { return chunks_[record.chunk].get() + record.at; }

// Returns a view straight into the arena without copying; it holds until Clear, even if the entry
// is renamed meanwhile.
std::string_view FoundStore::NameLocked(const Record& record) const {
  const char* at = Tail(record);
  const uint32_t length = TakeU32(at);
  return std::string_view(at, length);
}

// Reads the fields in exactly the order StoreTail wrote them. Nothing in the tail marks where a
// field starts, so one skipped or misordered read would shift all that follow.
FoundStore::TailParts FoundStore::PartsLocked(const Record& record) const {
  TailParts parts;
  parts.name = NameLocked(record);
  // NameLocked advanced only its own pointer; the end of its view is where the rest of the tail
  // begins.
  const char* at = parts.name.data() + parts.name.size();
  const auto present = static_cast<uint8_t>(*at++);
  // One by one: the compiler's bounds check misreads a loop over members.
  const auto take = [&](FoundTime& time, int bit) {
    if (present & (1u << bit)) time = TakeTime(at);
  };
  take(parts.times.created, 0);
  take(parts.times.modified, 1);
  take(parts.times.accessed, 2);
  take(parts.times.changed, 3);
  take(parts.times.deleted, 4);
  parts.state.state = static_cast<RecoverState>(record.state & kStateMask);
  parts.state.sequenceSkipped = (record.state & kSkipped) != 0;
  parts.state.ranOffEnd = (record.state & kRanOff) != 0;
  if (record.state & kBytesKept) {
    parts.state.overwrittenBytes = TakeU64(at);
    parts.state.dataBytes = TakeU64(at);
  }
  if (present & kStoredFollows) {
    parts.stored.folder = TakeU32(at);
    const uint32_t length = TakeU32(at);
    parts.stored.name.assign(at, length);
    at += length;
  }
  if (present & kContentFollows) {
    parts.content.kind = static_cast<ContentKind>(static_cast<uint8_t>(*at++));
    const uint64_t pixels = TakeU64(at);
    parts.content.width = static_cast<uint32_t>(pixels >> 32);
    // The cast drops the upper half, which is the width.
    parts.content.height = static_cast<uint32_t>(pixels);
    parts.content.durationMs = TakeU64(at);
    const auto camera = static_cast<uint8_t>(*at++);
    parts.content.camera.assign(at, camera);
  }
  return parts;
}

// Decodes the whole tail for one part, copying any stored name and camera on the way; for a name
// alone, NameLocked is much cheaper.
EntryTimes FoundStore::TimesLocked(const Record& record) const { return PartsLocked(record).times; }

Recoverability FoundStore::StateLocked(const Record& record) const { return PartsLocked(record).state; }

size_t FoundStore::Append(const FoundEntry& entry, size_t* live) {
  const PackedKey key = Pack(entry.key);
  std::lock_guard<std::mutex> lock(mutex_);
  // Zeroed, because StoreEntry keeps the flags it finds apart from the folder bit.
  Record record{};
  StoreEntry(entry, key, &record);
  records_.push_back(record);
  ++live_;
  // Read under the same lock as the append, so the count belongs to this very entry even if other
  // threads append too.
  if (live != nullptr) *live = live_;
  return records_.size() - 1;
}

// Returns the same number for the same name and icon, adding a type only the first time.
TypeId FoundStore::InternType(std::string_view name, int icon) {
  std::string index(name);
  // The zero byte keeps name and icon apart: without it, "a1" with icon 2 and "a" with icon 12
  // would both give "a12".
  index.append(1, '\0').append(std::to_string(icon));
  std::lock_guard<std::mutex> lock(mutex_);
  // The number offered is the current count, which is the place push_back fills next if the pair
  // is new.
  const auto [it, added] = typeIndex_.try_emplace(std::move(index), static_cast<TypeId>(types_.size()));
  if (added) types_.push_back(FoundType{std::string(name), icon});
  return it->second;
}

FoundType FoundStore::Type(TypeId id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return id < types_.size() ? types_[id] : FoundType{};
}

size_t FoundStore::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_.size();
}

size_t FoundStore::LiveCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return live_;
}

// Does not check the index, and returns removed entries like any other. The name is copied out of
// the arena, so the result outlives a Clear.
FoundEntry FoundStore::GetLocked(size_t index) const {
  const Record& r = records_[index];
  FoundEntry entry;
  Unpack(PackedKey{static_cast<EntryKind>(r.kind), r.keyA, r.keyB, r.keyC, r.keyD}, &entry.key);
  entry.parent = r.parent;
  entry.self = r.self;
  TailParts parts = PartsLocked(r);
  entry.name = std::string(parts.name);
  entry.isFolder = (r.flags & kFolder) != 0;
  entry.size = r.size;
  entry.times = parts.times;
  entry.attributes = r.attributes;
  entry.notes = r.notes;
  entry.state = parts.state;
  entry.type = r.type;
  entry.stored = std::move(parts.stored);
  entry.content = std::move(parts.content);
  return entry;
}

FoundEntry FoundStore::Get(size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return index < records_.size() ? GetLocked(index) : FoundEntry{};
}

// An index past the end counts as removed, whereas Marked answers false for it.
bool FoundStore::Removed(size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return index >= records_.size() || (records_[index].flags & kRemoved) != 0;
}

bool FoundStore::Marked(size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return index < records_.size() && (records_[index].flags & kMarked) != 0;
}

void FoundStore::SetName(size_t index, std::string_view name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= records_.size()) return;
  Record& r = records_[index];
  // The rest of the tail goes along into the new place.
  const TailParts parts = PartsLocked(r);
  StoreTail(name, parts.times, parts.state, parts.stored, parts.content, &r);
}

// Gives the entry a new key, fields and tail under its old index. A removed entry stays removed,
// so live_ needs no change.
void FoundStore::Replace(size_t index, const FoundEntry& entry) {
  const PackedKey key = Pack(entry.key);
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= records_.size()) return;
  StoreEntry(entry, key, &records_[index]);
}

void FoundStore::Remove(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second removal returns here, or live_ would be lowered twice for one entry.
  if (index >= records_.size() || (records_[index].flags & kRemoved)) return;
  records_[index].flags |= kRemoved;
  --live_;
}

void FoundStore::SetMarked(size_t index, bool marked) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= records_.size()) return;
  if (marked) records_[index].flags |= kMarked;
  else records_[index].flags &= static_cast<uint8_t>(~kMarked);
}

// Counts chunks at full capacity, including room not yet filled and tails since replaced. The
// folder table locks its own mutex while this one is held, the same order as in Clear.
size_t FoundStore::MemoryBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t types = 0;
  for (const FoundType& t : types_) types += sizeof(FoundType) + t.name.capacity();
  return arenaBytes_ + records_.size() * sizeof(Record) + chunks_.capacity() * sizeof(chunks_[0]) + types +
         folders_.MemoryBytes();
}

// Reader's accessors neither lock nor check an entry's index: mutex_ has to be held while other
// threads may write, and `i` must be below Size().
size_t FoundStore::Reader::Size() const { return store_.records_.size(); }
bool FoundStore::Reader::Removed(size_t i) const { return (store_.records_[i].flags & kRemoved) != 0; }
bool FoundStore::Reader::Marked(size_t i) const { return (store_.records_[i].flags & kMarked) != 0; }
EntryKind FoundStore::Reader::Kind(size_t i) const { return static_cast<EntryKind>(store_.records_[i].kind); }
EntryKey FoundStore::Reader::Key(size_t i) const {
  const Record& r = store_.records_[i];
  EntryKey key;
  Unpack(PackedKey{static_cast<EntryKind>(r.kind), r.keyA, r.keyB, r.keyC, r.keyD}, &key);
  return key;
}
std::string_view FoundStore::Reader::Name(size_t i) const { return store_.NameLocked(store_.records_[i]); }
bool FoundStore::Reader::IsFolder(size_t i) const { return (store_.records_[i].flags & kFolder) != 0; }
uint64_t FoundStore::Reader::DataSize(size_t i) const { return store_.records_[i].size; }
FolderId FoundStore::Reader::Parent(size_t i) const { return store_.records_[i].parent; }
FolderId FoundStore::Reader::Self(size_t i) const { return store_.records_[i].self; }
uint32_t FoundStore::Reader::Attributes(size_t i) const { return store_.records_[i].attributes; }
TypeId FoundStore::Reader::TypeOf(size_t i) const { return store_.records_[i].type; }
// Unlike an entry's index, an unknown type number is allowed and gives an empty type. The
// reference stays good while types are added, since a deque does not move its elements on
// push_back.
const FoundType& FoundStore::Reader::Type(TypeId id) const {
  static const FoundType kNoType;
  return id < store_.types_.size() ? store_.types_[id] : kNoType;
}
size_t FoundStore::Reader::TypeCount() const { return store_.types_.size(); }
uint8_t FoundStore::Reader::Notes(size_t i) const { return store_.records_[i].notes; }
Recoverability FoundStore::Reader::State(size_t i) const { return store_.StateLocked(store_.records_[i]); }
EntryTimes FoundStore::Reader::Times(size_t i) const { return store_.TimesLocked(store_.records_[i]); }
// Decodes the full tail at each call, as do State, Times and Content; a caller needing several
// parts does better with one Get.
StoredPlace FoundStore::Reader::Stored(size_t i) const { return store_.PartsLocked(store_.records_[i]).stored; }
ContentFacts FoundStore::Reader::Content(size_t i) const { return store_.PartsLocked(store_.records_[i]).content; }
FoundEntry FoundStore::Reader::Get(size_t i) const { return store_.GetLocked(i); }
const StoreVolume& FoundStore::Reader::Volume() const { return store_.volume_; }
uint64_t FoundStore::Reader::Generation() const { return store_.generation_; }

}  // namespace tovane
