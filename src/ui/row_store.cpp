#include "ui/row_store.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace tovane {
namespace {

// Chunks grow from small (a list of a few rows) to this size; a text larger
// than a quarter of it gets a chunk of its own.
constexpr size_t kFirstChunk = size_t{64} << 10;
constexpr size_t kLargestChunk = size_t{1} << 20;

constexpr uint32_t kRemoved = 1;
constexpr uint32_t kMarked = 2;

// Columns whose texts repeat from row to row: a folder holds many entries,
// and there are few type names and attribute texts.
constexpr bool IsShared(int column) {
  return column == kColFolder || column == kColType || column == kColAttributes;
}

// Each cell is one number, then for a text of its own its bytes: the
// number is the text's length times two, or a shared text's number times
// two plus one. Numbers take 7 bits a byte, low bits first.
void PutNumber(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

uint64_t TakeNumber(const char*& at) {
  uint64_t value = 0;
  // Written by PutNumber: at most 10 bytes.
  for (int shift = 0; shift < 64; shift += 7) {
    const auto byte = static_cast<uint8_t>(*at++);
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return value;
}

}  // namespace

RowStore::RowStore() = default;

bool RowStore::SharesTexts(int column) { return IsShared(column); }
RowStore::~RowStore() = default;

char* RowStore::Allocate(size_t size, uint32_t* chunk, uint32_t* at) {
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
    filling_ = chunks_.size() - 1;
    chunkUsed_ = 0;
  }
  *chunk = static_cast<uint32_t>(filling_);
  *at = static_cast<uint32_t>(chunkUsed_);
  char* place = chunks_[filling_].get() + chunkUsed_;
  chunkUsed_ += size;
  return place;
}

uint32_t RowStore::Share(std::string_view text) {
  const auto found = sharedIndex_.find(text);
  if (found != sharedIndex_.end()) return found->second;
  SharedText ref{};
  char* place = Allocate(text.size(), &ref.chunk, &ref.at);
  std::memcpy(place, text.data(), text.size());
  ref.size = static_cast<uint32_t>(text.size());
  const auto number = static_cast<uint32_t>(shared_.size());
  shared_.push_back(ref);
  sharedIndex_.emplace(std::string_view(place, text.size()), number);
  return number;
}

void RowStore::Store(const std::string_view (&cells)[kColumnCount], Record* record) {
  scratch_.clear();
  for (int column = 0; column < kColumnCount; ++column) {
    const std::string_view text = cells[column];
    if (IsShared(column) && !text.empty()) {
      PutNumber(scratch_, uint64_t{Share(text)} * 2 + 1);
    } else {
      PutNumber(scratch_, uint64_t{text.size()} * 2);
      scratch_.append(text);
    }
  }
  char* place = Allocate(scratch_.size(), &record->chunk, &record->at);
  std::memcpy(place, scratch_.data(), scratch_.size());
}

size_t RowStore::Append(const FoundRow& row, size_t* live) {
  std::lock_guard lock(mutex_);
  // Ids are ints: a list never gets near, but the count is checked.
  if (rows_.size() >= static_cast<size_t>(INT_MAX - idBase_)) return kNone;
  std::string_view cells[kColumnCount];
  for (int column = 0; column < kColumnCount; ++column) cells[column] = row.cells[static_cast<size_t>(column)];
  Record record{};
  record.icon = row.iconIndex;
  Store(cells, &record);
  rows_.push_back(record);
  ++live_;
  if (live) *live = live_;
  return rows_.size() - 1;
}

void RowStore::Clear() {
  std::lock_guard lock(mutex_);
  idBase_ += static_cast<int>(rows_.size());
  // Ids of an emptied list are held by nobody: after a billion rows they
  // may start again.
  if (idBase_ > INT_MAX / 2) idBase_ = 1;
  rows_.clear();
  rows_.shrink_to_fit();
  shared_.clear();
  shared_.shrink_to_fit();
  sharedIndex_ = {};
  chunks_.clear();
  filling_ = chunkUsed_ = chunkCapacity_ = arenaBytes_ = 0;
  live_ = 0;
}

size_t RowStore::Size() const {
  std::lock_guard lock(mutex_);
  return rows_.size();
}

size_t RowStore::LiveCount() const {
  std::lock_guard lock(mutex_);
  return live_;
}

int RowStore::IdOf(size_t index) const {
  std::lock_guard lock(mutex_);
  return idBase_ + static_cast<int>(index);
}

size_t RowStore::IndexOfId(int id) const {
  std::lock_guard lock(mutex_);
  if (id < idBase_) return kNone;
  const auto index = static_cast<size_t>(id - idBase_);
  if (index >= rows_.size() || (rows_[index].flags & kRemoved)) return kNone;
  return index;
}

std::string_view RowStore::CellLocked(size_t index, int column) const {
  if (index >= rows_.size() || column < 0 || column >= kColumnCount) return {};
  const Record& record = rows_[index];
  const char* at = chunks_[record.chunk].get() + record.at;
  for (int c = 0;; ++c) {
    const uint64_t number = TakeNumber(at);
    if (c == column) {
      if (number & 1) {
        const SharedText& text = shared_[static_cast<size_t>(number >> 1)];
        return {chunks_[text.chunk].get() + text.at, text.size};
      }
      return {at, static_cast<size_t>(number >> 1)};
    }
    if ((number & 1) == 0) at += number >> 1;
  }
}

std::string RowStore::Cell(size_t index, int column) const {
  std::lock_guard lock(mutex_);
  return std::string(CellLocked(index, column));
}

RowCells RowStore::Cells(size_t index) const {
  std::lock_guard lock(mutex_);
  RowCells cells;
  for (int column = 0; column < kColumnCount; ++column)
    cells[static_cast<size_t>(column)] = std::string(CellLocked(index, column));
  return cells;
}

int RowStore::Icon(size_t index) const {
  std::lock_guard lock(mutex_);
  return index < rows_.size() ? rows_[index].icon : 0;
}

bool RowStore::Removed(size_t index) const {
  std::lock_guard lock(mutex_);
  return index >= rows_.size() || (rows_[index].flags & kRemoved) != 0;
}

bool RowStore::Marked(size_t index) const {
  std::lock_guard lock(mutex_);
  return index < rows_.size() && (rows_[index].flags & kMarked) != 0;
}

void RowStore::SetCell(size_t index, int column, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (index >= rows_.size() || column < 0 || column >= kColumnCount) return;
  // The row is written again at the arena's end; the old texts stay where
  // they are (a rename is rare, and views of them stay valid).
  std::string_view cells[kColumnCount];
  for (int c = 0; c < kColumnCount; ++c) cells[c] = c == column ? text : CellLocked(index, c);
  Store(cells, &rows_[index]);
}

void RowStore::Remove(size_t index) {
  std::lock_guard lock(mutex_);
  if (index >= rows_.size() || (rows_[index].flags & kRemoved)) return;
  rows_[index].flags |= kRemoved;
  --live_;
}

void RowStore::SetMarked(size_t index, bool marked) {
  std::lock_guard lock(mutex_);
  if (index >= rows_.size()) return;
  if (marked) rows_[index].flags |= kMarked;
  else rows_[index].flags &= ~kMarked;
}

size_t RowStore::MemoryBytes() const {
  std::lock_guard lock(mutex_);
  // A hash node holds the key, the number, a link and the cached hash, in
  // an allocation of its own.
  constexpr size_t kNodeBytes = sizeof(std::string_view) + 3 * sizeof(void*) + 16;
  return sizeof(*this) + arenaBytes_ + chunks_.capacity() * sizeof(chunks_[0]) + rows_.size() * sizeof(Record) +
         shared_.capacity() * sizeof(SharedText) + sharedIndex_.bucket_count() * sizeof(void*) +
         sharedIndex_.size() * kNodeBytes + scratch_.capacity();
}

size_t RowStore::Reader::Size() const { return store_.rows_.size(); }

bool RowStore::Reader::Removed(size_t index) const {
  return index >= store_.rows_.size() || (store_.rows_[index].flags & kRemoved) != 0;
}

std::string_view RowStore::Reader::Cell(size_t index, int column) const { return store_.CellLocked(index, column); }

int RowStore::Reader::Icon(size_t index) const {
  return index < store_.rows_.size() ? store_.rows_[index].icon : 0;
}

}  // namespace tovane
