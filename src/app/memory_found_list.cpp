/*
 * Turns a store's entries into list rows and keeps the selection and the direction of the list in
 * memory. Row numbers are worked out afresh from the store on every call, so one holds only until
 * an entry is removed or the order is reversed. The selection is therefore kept as entry indexes,
 * under mutex_.
 */
#include <algorithm>

#include "app/memory_window.h"
#include "rows/entry_texts.h"
#include "rows/row_state.h"

namespace tovane {

// The position in the result is the row, the value the store's index: entries 0 to 3 with 1
// removed give 0, 2, 3, or 3, 2, 0 when reversed.
std::vector<size_t> MemoryFoundList::Live() {
  std::vector<size_t> live;
  if (store_ == nullptr) return live;
  const FoundStore::Reader rows = store_->Read();
  for (size_t i = 0; i < rows.Size(); ++i)
    if (!rows.Removed(i)) live.push_back(i);
  if (reversed_) std::reverse(live.begin(), live.end());
  return live;
}

void MemoryFoundList::Reverse() { reversed_ = !reversed_; }

std::vector<MemoryFoundList::Row> MemoryFoundList::Rows() {
  std::vector<Row> out;
  const std::vector<size_t> live = Live();
  EntryTexts texts(*store_, EntryTexts::For::People);
  const FoundStore::Reader rows = store_->Read();
  std::lock_guard<std::mutex> lock(mutex_);
  for (const size_t i : live) {
    Row row;
    row.entry = i;
    row.selected = std::find(selected_.begin(), selected_.end(), i) != selected_.end();
    for (int c = 0; c < kColumnCount; ++c)
      row.cells[static_cast<size_t>(c)] = c == kColState ? StateWords(rows.State(i)) : texts.Cell(rows, i, c);
    out.push_back(std::move(row));
  }
  return out;
}

EntryChoice MemoryFoundList::Choice() {
  EntryChoice choice;
  choice.listed = Live();
  std::lock_guard<std::mutex> lock(mutex_);
  // Walking the live entries puts the chosen ones in row order, not the order of selection, and
  // leaves out selected entries removed since.
  for (const size_t i : choice.listed)
    if (std::find(selected_.begin(), selected_.end(), i) != selected_.end()) choice.chosen.push_back(i);
  return choice;
}

int MemoryFoundList::RowCount() { return static_cast<int>(Live().size()); }

// A negative row or one past the end gives kNone, which Cell answers with empty text and Select
// ignores.
size_t MemoryFoundList::EntryAt(int row) {
  const std::vector<size_t> live = Live();
  return row >= 0 && static_cast<size_t>(row) < live.size() ? live[static_cast<size_t>(row)] : FoundStore::kNone;
}

std::string MemoryFoundList::Cell(int row, int column) {
  const size_t entry = EntryAt(row);
  if (entry == FoundStore::kNone) return {};
  EntryTexts texts(*store_, EntryTexts::For::People);
  const FoundStore::Reader rows = store_->Read();
  // The state as the list's store has always held it: in words.
  return column == kColState ? StateWords(rows.State(entry)) : texts.Cell(rows, entry, column);
}

void MemoryFoundList::Select(int row, bool selected) {
  const size_t entry = EntryAt(row);
  if (entry == FoundStore::kNone) return;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = std::find(selected_.begin(), selected_.end(), entry);
  // Adding only what is absent keeps each entry in once, so one erase deselects it.
  if (selected && it == selected_.end()) selected_.push_back(entry);
  if (!selected && it != selected_.end()) selected_.erase(it);
}

void MemoryFoundList::SelectAll() {
  const std::vector<size_t> live = Live();
  std::lock_guard<std::mutex> lock(mutex_);
  selected_ = live;
}

}  // namespace tovane
