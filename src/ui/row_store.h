#pragma once
// The found rows, kept compactly: a list of a million rows must fit beside
// the scan that makes it. A row's nine texts are encoded together, one after
// the other, in a text arena (no string per cell); a text that many rows
// share (a folder, a type name, the attributes) is kept once and the rows
// refer to it by number. Each row keeps a small record: where its texts are,
// its icon and its flags.
//
// A scan's worker appends while the user-interface thread reads: every call
// locks. Texts never move once written, so a view handed out stays valid
// until Clear, which only the thread that owns the list calls while nobody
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

#include "ui/found_list.h"

namespace tovane {

class RowStore {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  RowStore();
  ~RowStore();
  RowStore(const RowStore&) = delete;
  RowStore& operator=(const RowStore&) = delete;

  // Appends a row; returns its index (rows are numbered from 0 in the order
  // they came, removed ones included), and the live rows now in `live`.
  size_t Append(const FoundRow& row, size_t* live = nullptr);
  // Forgets every row. Ids given before are never given again.
  void Clear();

  // Rows appended since the last Clear, removed ones included.
  size_t Size() const;
  // Rows not removed.
  size_t LiveCount() const;

  // A row's id: it stays the row's while a view sorts it, and no other row
  // of the list ever has it.
  int IdOf(size_t index) const;
  // The index of the live row with this id, or kNone.
  size_t IndexOfId(int id) const;

  std::string Cell(size_t index, int column) const;
  RowCells Cells(size_t index) const;
  int Icon(size_t index) const;
  bool Removed(size_t index) const;
  // A mark per row that a front end without a list control uses for its
  // selection.
  bool Marked(size_t index) const;

  // Replaces one text of a row (the rename); the row's other texts stay.
  void SetCell(size_t index, int column, std::string_view text);
  // The row leaves the list (the wipe); its index is never reused.
  void Remove(size_t index);
  void SetMarked(size_t index, bool marked);

  // Whether a column's repeating texts are kept once: a view of such a
  // text is then the same view in every row that has it.
  static bool SharesTexts(int column);

  // Bytes the store holds, its arena, records and shared-text index
  // included.
  size_t MemoryBytes() const;

  // Reads many rows under one lock (sorting, printing).
  class Reader {
   public:
    size_t Size() const;
    bool Removed(size_t index) const;
    // Valid until the store is cleared.
    std::string_view Cell(size_t index, int column) const;
    int Icon(size_t index) const;

   private:
    friend class RowStore;
    explicit Reader(const RowStore& store) : store_(store), lock_(store.mutex_) {}
    const RowStore& store_;
    std::unique_lock<std::mutex> lock_;
  };
  Reader Read() const { return Reader(*this); }

 private:
  // Where a row's encoded texts start; its icon; removed / marked.
  struct Record {
    uint32_t chunk;
    uint32_t at;
    int32_t icon;
    uint32_t flags;
  };
  // A shared text in the arena.
  struct SharedText {
    uint32_t chunk;
    uint32_t at;
    uint32_t size;
  };

  // Room for `size` bytes that never moves; returns where it is.
  char* Allocate(size_t size, uint32_t* chunk, uint32_t* at);
  uint32_t Share(std::string_view text);
  // Encodes `cells` into scratch_ and stores it; fills the record's place.
  void Store(const std::string_view (&cells)[kColumnCount], Record* record);
  std::string_view CellLocked(size_t index, int column) const;

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<char[]>> chunks_;
  size_t filling_ = 0;        // the chunk being filled
  size_t chunkUsed_ = 0;      // bytes used in it
  size_t chunkCapacity_ = 0;  // its size
  size_t arenaBytes_ = 0;     // every chunk's size
  // A deque: it grows without moving what it holds.
  std::deque<Record> rows_;
  std::vector<SharedText> shared_;
  std::unordered_map<std::string_view, uint32_t> sharedIndex_;
  std::string scratch_;
  size_t live_ = 0;
  int idBase_ = 1;
};

}  // namespace tovane
