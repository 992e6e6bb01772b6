#include "ui/memory_ports.h"

#include <algorithm>
#include <utility>

namespace tovane {

int MemoryFoundList::AppendRow(const FoundRow& found) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t index = store_.Append(found);
  if (index == RowStore::kNone) return -1;
  if (deleted_) places_.push_back(static_cast<uint32_t>(index));
  return static_cast<int>(store_.LiveCount()) - 1;
}

size_t MemoryFoundList::IndexAt(int row) const {
  if (row < 0) return RowStore::kNone;
  const auto place = static_cast<size_t>(row);
  if (deleted_) return place < places_.size() ? places_[place] : RowStore::kNone;
  return place < store_.Size() ? place : RowStore::kNone;
}

void MemoryFoundList::RemoveAt(size_t position) {
  if (!deleted_) {
    places_.resize(store_.Size());
    for (size_t i = 0; i < places_.size(); ++i) places_[i] = static_cast<uint32_t>(i);
    deleted_ = true;
  }
  store_.Remove(places_[position]);
  places_.erase(places_.begin() + static_cast<std::ptrdiff_t>(position));
}

void MemoryFoundList::SetCell(int row, int column, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t index = IndexAt(row);
  if (index != RowStore::kNone) store_.SetCell(index, column, text);
}

std::string MemoryFoundList::Cell(int row, int column) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t index = IndexAt(row);
  return index == RowStore::kNone ? std::string() : store_.Cell(index, column);
}

int MemoryFoundList::RowCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(store_.LiveCount());
}

int MemoryFoundList::NextSelected(int after) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int count = static_cast<int>(store_.LiveCount());
  for (int i = after < 0 ? 0 : after + 1; i < count; ++i)
    if (store_.Marked(IndexAt(i))) return i;
  return -1;
}

void MemoryFoundList::DeleteRow(int row) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (IndexAt(row) != RowStore::kNone) RemoveAt(static_cast<size_t>(row));
}

void MemoryFoundList::DeleteAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  store_.Clear();
  places_ = {};
  deleted_ = false;
}

std::vector<ListedRow> MemoryFoundList::Snapshot() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ListedRow> rows;
  const size_t count = store_.LiveCount();
  rows.reserve(count);
  for (size_t place = 0; place < count; ++place) {
    const size_t index = IndexAt(static_cast<int>(place));
    rows.push_back({store_.IdOf(index), store_.Marked(index), store_.Cells(index)});
  }
  return rows;
}

bool MemoryFoundList::DeleteRowById(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t index = store_.IndexOfId(id);
  if (index == RowStore::kNone) return false;
  // Rows keep the order they came in: the place is found by halving.
  size_t place = index;
  if (deleted_) {
    place = static_cast<size_t>(std::lower_bound(places_.begin(), places_.end(), index) - places_.begin());
  }
  RemoveAt(place);
  return true;
}

void MemoryFoundList::Select(int row, bool selected) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t index = IndexAt(row);
  if (index != RowStore::kNone) store_.SetMarked(index, selected);
}

void MemoryFoundList::SelectAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t index = 0; index < store_.Size(); ++index) store_.SetMarked(index, true);
}

std::vector<MemoryRow> MemoryFoundList::Rows() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<MemoryRow> rows;
  const size_t count = store_.LiveCount();
  rows.reserve(count);
  for (size_t place = 0; place < count; ++place) {
    const size_t index = IndexAt(static_cast<int>(place));
    MemoryRow row;
    row.cells = store_.Cells(index);
    row.id = store_.IdOf(index);
    row.iconIndex = store_.Icon(index);
    row.param = static_cast<int>(index);
    row.selected = store_.Marked(index);
    rows.push_back(std::move(row));
  }
  return rows;
}

Answer ScriptedMessages::Show(const Message& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  shown_.push_back(message);
  if (message.buttons == MessageButtons::Ok) return Answer::Ok;
  if (answers_.empty()) return default_;
  const Answer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::vector<Message> ScriptedMessages::Shown() {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_;
}

bool ScriptedMessages::WasShown(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& m : shown_)
    if (m.text == text) return true;
  return false;
}

void MemoryText::SetText(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  text_ = text;
}

std::string MemoryText::Text() {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}

void MemoryButton::SetCaption(const std::string& caption) {
  std::lock_guard<std::mutex> lock(mutex_);
  caption_ = caption;
}

std::string MemoryButton::Caption() {
  std::lock_guard<std::mutex> lock(mutex_);
  return caption_;
}

bool ScriptedFolders::ChooseFolder(const std::string&, std::string* path) {
  ++asked_;
  if (choices_.empty()) return false;
  *path = choices_.front();
  choices_.pop_front();
  return !path->empty();
}

}  // namespace tovane
