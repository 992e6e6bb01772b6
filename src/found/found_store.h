#pragma once
// The found entries of a scan, kept compactly: a list of a million entries
// must fit beside the scan that makes it. Each entry is a small fixed
// record (its key, folder, size, attributes, type and state as numbers)
// and a piece of an arena that never moves (its name, the times its file
// system keeps, and how much of it is overwritten). Folders are numbers in
// the store's FolderTable, types numbers in its table of types.
//
// A scan's worker appends while the user-interface thread reads: every call
// locks. Names never move once written, so a view handed out stays valid
// until Clear, which only the thread that owns the store calls while nobody
// holds a view.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "disk/file_system.h"
#include "found/found_entry.h"

namespace tovane {

// What the entries of a store were found on: the drive their folders start
// with ("C:\") and the file system the scan read.
struct StoreVolume {
  std::string driveRoot;
  FileSystemKind fileSystem = FileSystemKind::Unknown;
  bool operator==(const StoreVolume&) const = default;
};

// The entries a recovery or wipe works on: every live entry in the order
// the list shows them (a folder's entries are taken from it in that order),
// and the chosen ones in that order.
struct EntryChoice {
  std::vector<size_t> listed;
  std::vector<size_t> chosen;
};

// A type: the desktop's name for an extension and its icon.
struct FoundType {
  std::string name;
  int icon = 0;
};

class FoundStore {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  FoundStore();
  ~FoundStore();
  FoundStore(const FoundStore&) = delete;
  FoundStore& operator=(const FoundStore&) = delete;

  // Forgets every entry, folder and type; the next entries are numbered
  // from 0 again and Generation() changes.
  void Clear();
  // Counts the Clears: a number a command keeps with the entries it works
  // on, to tell that they are still the ones it chose.
  uint64_t Generation() const;

  void SetVolume(StoreVolume volume);
  StoreVolume Volume() const;

  // Appends an entry; returns its index (entries are numbered from 0 in the
  // order they came, removed ones included), and the live entries now in
  // `live`.
  size_t Append(const FoundEntry& entry, size_t* live = nullptr);
  // The number of a type; the same name and icon give the same number.
  TypeId InternType(std::string_view name, int icon);
  FoundType Type(TypeId id) const;

  // Entries appended since the last Clear, removed ones included.
  size_t Size() const;
  // Entries not removed.
  size_t LiveCount() const;
  FoundEntry Get(size_t index) const;
  bool Removed(size_t index) const;
  // A mark per entry: the command line's selection.
  bool Marked(size_t index) const;

  // Replaces an entry's name (the rename); its other fields stay.
  void SetName(size_t index, std::string_view name);
  // Replaces an entry whole, at its index.
  void Replace(size_t index, const FoundEntry& entry);
  // The entry leaves the list (the wipe); its index is never reused.
  void Remove(size_t index);
  void SetMarked(size_t index, bool marked);

  FolderTable& Folders() { return folders_; }
  const FolderTable& Folders() const { return folders_; }

  // Bytes the store holds: records, arena, types and folders.
  size_t MemoryBytes() const;

  // Reads many entries under one lock (sorting, printing, the list's
  // texts).
  class Reader {
   public:
    size_t Size() const;
    bool Removed(size_t index) const;
    bool Marked(size_t index) const;
    EntryKind Kind(size_t index) const;
    EntryKey Key(size_t index) const;
    // Valid until the store is cleared or the entry renamed.
    std::string_view Name(size_t index) const;
    bool IsFolder(size_t index) const;
    uint64_t DataSize(size_t index) const;
    FolderId Parent(size_t index) const;
    FolderId Self(size_t index) const;
    uint32_t Attributes(size_t index) const;
    TypeId TypeOf(size_t index) const;
    // The type's name and icon; valid until the store is cleared.
    const FoundType& Type(TypeId id) const;
    size_t TypeCount() const;
    uint8_t Notes(size_t index) const;
    Recoverability State(size_t index) const;
    EntryTimes Times(size_t index) const;
    // Where the entry lies on the volume, when it is listed elsewhere.
    StoredPlace Stored(size_t index) const;
    // What the entry's bytes say it is.
    ContentFacts Content(size_t index) const;
    FoundEntry Get(size_t index) const;
    const StoreVolume& Volume() const;
    uint64_t Generation() const;

   private:
    friend class FoundStore;
    explicit Reader(const FoundStore& store) : store_(store), lock_(store.mutex_) {}
    const FoundStore& store_;
    std::unique_lock<std::mutex> lock_;
  };
  Reader Read() const { return Reader(*this); }

 private:
  struct Record {
    uint64_t keyA;
    uint64_t keyB;
    uint32_t keyC;
    uint32_t keyD;
    uint64_t size;
    FolderId parent;
    FolderId self;
    uint32_t attributes;
    TypeId type;
    uint32_t chunk;  // where the name and the rest lie in the arena
    uint32_t at;
    uint8_t kind;
    uint8_t flags;
    uint8_t notes;
    uint8_t state;  // RecoverState in bits 0..1, skipped 4, ran off 5, bytes kept 6
  };

  char* Allocate(size_t size, uint32_t* chunk, uint32_t* at);
  void StoreEntry(const FoundEntry& entry, const PackedKey& key, Record* record);
  // Writes the name and the arena part of `entry` into the arena.
  void StoreTail(std::string_view name, const EntryTimes& times, const Recoverability& state,
                 const StoredPlace& stored, const ContentFacts& content, Record* record);
  // Everything the arena keeps of a record.
  struct TailParts {
    std::string_view name;
    EntryTimes times;
    Recoverability state;
    StoredPlace stored;
    ContentFacts content;
  };
  TailParts PartsLocked(const Record& record) const;
  const char* Tail(const Record& record) const;
  std::string_view NameLocked(const Record& record) const;
  EntryTimes TimesLocked(const Record& record) const;
  Recoverability StateLocked(const Record& record) const;
  FoundEntry GetLocked(size_t index) const;

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<char[]>> chunks_;
  size_t filling_ = 0;
  size_t chunkUsed_ = 0;
  size_t chunkCapacity_ = 0;
  size_t arenaBytes_ = 0;
  // A deque: it grows without moving what it holds.
  std::deque<Record> records_;
  std::deque<FoundType> types_;
  std::unordered_map<std::string, TypeId> typeIndex_;
  size_t live_ = 0;
  uint64_t generation_ = 0;
  StoreVolume volume_;
  std::string scratch_;
  FolderTable folders_;
};

}  // namespace tovane
