#include "session/saved_scan.h"

#include <cstring>

#include "disk/crc32.h"
#include "platform/le_reader.h"

namespace tovane {
namespace {

constexpr char kMagic[8] = {'T', 'V', 'S', 'C', 'A', 'N', '\x1A', '\n'};
constexpr char kEnd[8] = {'T', 'V', 'S', 'C', 'A', 'N', 'E', 'N'};
constexpr uint32_t kVersion = kSavedScanVersion;
// Version 1 kept four times and no stored place, version 2 no content
// facts; both numbered their named folders from 3, before the content
// folder was. They are still read.
constexpr uint32_t kFirstVersion = 1;
// The first named folder of versions 1 and 2.
constexpr FolderId kOldFirstNamed = 3;
constexpr size_t kCrcBytes = 4;

// The bytes the CRC covers, when the file's last four bytes are their CRC.
std::span<const uint8_t> Sealed(std::span<const uint8_t> bytes) {
  if (bytes.size() < sizeof kMagic + kCrcBytes) return {};
  const std::span<const uint8_t> body = bytes.first(bytes.size() - kCrcBytes);
  const std::span<const uint8_t> crc = bytes.last(kCrcBytes);
  const uint32_t stored = static_cast<uint32_t>(crc[0]) | static_cast<uint32_t>(crc[1]) << 8 |
                          static_cast<uint32_t>(crc[2]) << 16 | static_cast<uint32_t>(crc[3]) << 24;
  if (Crc32(body) != stored) return {};
  return body;
}
// The fewest bytes an entry takes (its name empty): what bounds a count.
constexpr uint64_t kMinEntryBytesV1 = 1 + 8 + 8 + 4 + 4 + 4 + 4 + 4 + 1 + 8 + 4 * 11 + 4 + 1 + 1 + 1 + 8 + 8 + 4;
constexpr uint64_t kMinEntryBytesV2 = kMinEntryBytesV1 + 11 + 4 + 4;
constexpr uint64_t kMinEntryBytes = kMinEntryBytesV2 + 1 + 4 + 4 + 8 + 4;
// The longest camera name the store keeps.
constexpr uint32_t kMostCameraBytes = 255;
constexpr uint8_t kLastKind = static_cast<uint8_t>(EntryKind::FormerEntry);
constexpr uint8_t kLastFileSystem = static_cast<uint8_t>(FileSystemKind::Ldm);

class Writer {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Raw(const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + length);
  }
  void Str(std::string_view text) {
    U32(static_cast<uint32_t>(text.size()));
    Raw(text.data(), text.size());
  }
  void Time(const FoundTime& t) {
    U8(static_cast<uint8_t>(t.form));
    U8(t.centiseconds);
    U8(t.offset);
    U64(t.value);
  }
  void Reserve(size_t bytes) { bytes_.reserve(bytes); }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads fields one after the other; a read past the end yields 0 and
// clears ok(), so a record is read whole and checked once.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> bytes) : reader_(bytes) {}
  bool ok() const { return reader_.ok() && !bad_; }
  uint64_t Left() const { return at_ <= reader_.size() ? reader_.size() - at_ : 0; }
  uint8_t U8() { return Step(reader_.U8(at_), 1); }
  uint32_t U32() { return Step(reader_.U32(at_), 4); }
  uint64_t U64() { return Step(reader_.U64(at_), 8); }
  std::span<const uint8_t> Raw(size_t length) {
    const auto bytes = reader_.Bytes(at_, length);
    at_ += length;
    return bytes;
  }
  std::string Str() {
    const uint32_t length = U32();
    const auto bytes = Raw(length);
    return std::string(bytes.begin(), bytes.end());
  }
  // A form no time has is refused (ok() turns false), and so is an absent
  // time with a value: no writer makes one, and the store keeps none.
  FoundTime Time() {
    FoundTime t;
    const uint8_t form = U8();
    if (form > static_cast<uint8_t>(FoundTime::Form::Dos)) bad_ = true;
    t.form = static_cast<FoundTime::Form>(form <= static_cast<uint8_t>(FoundTime::Form::Dos) ? form : 0);
    t.centiseconds = U8();
    t.offset = U8();
    t.value = U64();
    if (!t.Present() && !(t == FoundTime{})) bad_ = true;
    return t;
  }

 private:
  template <typename T>
  T Step(T value, size_t size) {
    at_ += size;
    return value;
  }
  LeReader reader_;
  size_t at_ = 0;
  bool bad_ = false;
};

bool ReadHeader(Cursor& in, SavedScanHeader* header) {
  const auto magic = in.Raw(sizeof kMagic);
  if (!in.ok() || std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0) return false;
  SavedScanHeader h;
  h.version = in.U32();
  if (!in.ok() || h.version < kFirstVersion || h.version > kVersion) return false;
  h.source.devicePath = in.Str();
  h.source.letter = in.Str();
  h.source.offset = in.U64();
  h.source.size = in.U64();
  const uint8_t systemDrive = in.U8();
  h.source.isSystemDrive = systemDrive != 0;
  h.identity.size = in.U64();
  h.identity.serial = in.U64();
  const auto hash = in.Raw(32);
  if (in.ok()) std::memcpy(h.identity.bootHash.data(), hash.data(), 32);
  const uint8_t kind = in.U8();
  h.volume.driveRoot = in.Str();
  // Every value as the writer writes it: a file is read whole and exact,
  // or not at all.
  if (!in.ok() || kind > kLastFileSystem || systemDrive > 1) return false;
  h.volume.fileSystem = static_cast<FileSystemKind>(kind);
  *header = std::move(h);
  return true;
}

}  // namespace

std::vector<uint8_t> WriteSavedScan(const SavedScanHeader& header, const FoundStore& store) {
  Writer out;
  out.Raw(kMagic, sizeof kMagic);
  out.U32(kVersion);
  out.Str(header.source.devicePath);
  out.Str(header.source.letter);
  out.U64(header.source.offset);
  out.U64(header.source.size);
  out.U8(header.source.isSystemDrive ? 1 : 0);
  out.U64(header.identity.size);
  out.U64(header.identity.serial);
  out.Raw(header.identity.bootHash.data(), header.identity.bootHash.size());
  out.U8(static_cast<uint8_t>(header.volume.fileSystem));
  out.Str(header.volume.driveRoot);

  const FolderTable& folders = store.Folders();
  const size_t folderCount = folders.Size();
  out.U32(static_cast<uint32_t>(folderCount > kFirstNamedFolder ? folderCount - kFirstNamedFolder : 0));
  for (FolderId id = kFirstNamedFolder; id < folderCount; ++id) {
    out.U32(folders.Parent(id));
    out.Str(folders.Name(id));
  }
  const FoundStore::Reader rows = store.Read();
  out.U32(static_cast<uint32_t>(rows.TypeCount()));
  for (TypeId id = 0; id < rows.TypeCount(); ++id) {
    out.Str(rows.Type(id).name);
    out.U32(static_cast<uint32_t>(rows.Type(id).icon));
  }
  uint64_t live = 0;
  for (size_t i = 0; i < rows.Size(); ++i)
    if (!rows.Removed(i)) ++live;
  out.U64(live);
  // Room for the entries at once (names average well under 64 bytes): a
  // store of millions is not copied over and over as the vector grows.
  out.Reserve(out.bytes().size() + live * (kMinEntryBytes + 64));
  for (size_t i = 0; i < rows.Size(); ++i) {
    if (rows.Removed(i)) continue;
    const FoundEntry e = rows.Get(i);
    const PackedKey key = Pack(e.key);
    out.U8(static_cast<uint8_t>(key.kind));
    out.U64(key.a);
    out.U64(key.b);
    out.U32(key.c);
    out.U32(key.d);
    out.U32(e.parent);
    out.U32(e.self);
    out.Str(e.name);
    out.U8(e.isFolder ? 1 : 0);
    out.U64(e.size);
    out.Time(e.times.created);
    out.Time(e.times.modified);
    out.Time(e.times.accessed);
    out.Time(e.times.changed);
    out.Time(e.times.deleted);
    out.U32(e.attributes);
    out.U8(e.notes);
    out.U8(static_cast<uint8_t>(e.state.state));
    out.U8(static_cast<uint8_t>((e.state.sequenceSkipped ? 1 : 0) | (e.state.ranOffEnd ? 2 : 0)));
    out.U64(e.state.overwrittenBytes);
    out.U64(e.state.dataBytes);
    out.U32(e.type);
    out.U32(e.stored.folder);
    out.Str(e.stored.name);
    out.U8(static_cast<uint8_t>(e.content.kind));
    out.U32(e.content.width);
    out.U32(e.content.height);
    out.U64(e.content.durationMs);
    out.Str(e.content.camera);
  }
  out.Raw(kEnd, sizeof kEnd);
  out.U32(Crc32(out.bytes()));
  return std::move(out.bytes());
}

void SealSavedScan(std::vector<uint8_t>* bytes) {
  if (bytes->size() < kCrcBytes) return;
  const size_t at = bytes->size() - kCrcBytes;
  const uint32_t crc = Crc32(std::span<const uint8_t>(*bytes).first(at));
  for (size_t i = 0; i < kCrcBytes; ++i) (*bytes)[at + i] = static_cast<uint8_t>(crc >> (8 * i));
}

bool ReadSavedScanHeader(std::span<const uint8_t> bytes, SavedScanHeader* header) {
  bytes = Sealed(bytes);
  if (bytes.empty()) return false;
  Cursor in(bytes);
  return ReadHeader(in, header);
}

bool ReadSavedScan(std::span<const uint8_t> bytes, SavedScanHeader* header, FoundStore* store) {
  store->Clear();
  bytes = Sealed(bytes);
  if (bytes.empty()) return false;
  Cursor in(bytes);
  if (!ReadHeader(in, header)) return false;
  const auto fail = [store] {
    store->Clear();
    return false;
  };
  // Every folder takes at least its parent and a length: the count is
  // bounded by the bytes left.
  // Files of versions 1 and 2 numbered their named folders from 3: they
  // move up past the content folder.
  const bool old = header->version < 3;
  const auto folder = [old](FolderId id) { return old && id >= kOldFirstNamed && id != kNoFolder ? id + 1 : id; };
  const FolderId firstNamed = old ? kOldFirstNamed : kFirstNamedFolder;
  const uint32_t folders = in.U32();
  if (!in.ok() || folders > in.Left() / 8) return fail();
  for (uint32_t k = 0; k < folders; ++k) {
    const uint32_t parent = in.U32();
    const std::string name = in.Str();
    // Parents come before their children: the order that keeps every walk
    // up the tree finite.
    if (!in.ok() || parent >= firstNamed + k) return fail();
    store->Folders().Add(folder(parent), name);
  }
  const uint32_t types = in.U32();
  if (!in.ok() || types > in.Left() / 8) return fail();
  for (uint32_t k = 0; k < types; ++k) {
    const std::string name = in.Str();
    const auto icon = static_cast<int32_t>(in.U32());
    if (!in.ok() || store->InternType(name, icon) != k) return fail();
  }
  const uint64_t entries = in.U64();
  const bool v1 = header->version == 1;
  if (!in.ok() || entries > in.Left() / (v1 ? kMinEntryBytesV1 : old ? kMinEntryBytesV2 : kMinEntryBytes)) return fail();
  const uint64_t folderCount = uint64_t{folders} + kFirstNamedFolder;
  store->SetVolume(header->volume);
  for (uint64_t k = 0; k < entries; ++k) {
    PackedKey key;
    const uint8_t kind = in.U8();
    key.kind = static_cast<EntryKind>(kind <= kLastKind ? kind : 0);
    key.a = in.U64();
    key.b = in.U64();
    key.c = in.U32();
    key.d = in.U32();
    FoundEntry e;
    e.parent = folder(in.U32());
    e.self = folder(in.U32());
    e.name = in.Str();
    const uint8_t flags = in.U8();
    e.isFolder = flags == 1;
    e.size = in.U64();
    e.times.created = in.Time();
    e.times.modified = in.Time();
    e.times.accessed = in.Time();
    e.times.changed = in.Time();
    if (!v1) e.times.deleted = in.Time();
    e.attributes = in.U32();
    e.notes = in.U8();
    const uint8_t state = in.U8();
    const uint8_t stateFlags = in.U8();
    e.state.state = static_cast<RecoverState>(state <= 3 ? state : 3);
    e.state.sequenceSkipped = (stateFlags & 1) != 0;
    e.state.ranOffEnd = (stateFlags & 2) != 0;
    e.state.overwrittenBytes = in.U64();
    e.state.dataBytes = in.U64();
    e.type = in.U32();
    if (!v1) {
      e.stored.folder = folder(in.U32());
      e.stored.name = in.Str();
    }
    bool factsExact = true;
    if (!old) {
      const uint8_t contentKind = in.U8();
      e.content.kind = static_cast<ContentKind>(contentKind <= kLastContentKind ? contentKind : 0);
      e.content.width = in.U32();
      e.content.height = in.U32();
      e.content.durationMs = in.U64();
      e.content.camera = in.Str();
      // Facts without a kind, or a name longer than the store keeps, are
      // no writer's.
      factsExact = contentKind <= kLastContentKind && e.content.camera.size() <= kMostCameraBytes &&
                   (e.content.Present() || e.content == ContentFacts{});
    }
    if (!in.ok() || !factsExact || kind > kLastKind || state > 3 || flags > 1 || stateFlags > 3 || !Unpack(key, &e.key) ||
        !(Pack(e.key) == key) || e.parent >= folderCount ||
        (e.self != kNoFolder && e.self >= folderCount) || (types > 0 ? e.type >= types : e.type != 0) ||
        (e.stored.Present() ? e.stored.folder >= folderCount : !e.stored.name.empty()))
      return fail();
    store->Append(e);
  }
  const auto end = in.Raw(sizeof kEnd);
  if (!in.ok() || std::memcmp(end.data(), kEnd, sizeof kEnd) != 0 || in.Left() != 0) return fail();
  return true;
}

}  // namespace tovane
