#include "ui/memory_ports.h"

#include <utility>

namespace tovane {

int MemoryFoundList::AppendRow(const FoundRow& found) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int index = static_cast<int>(rows_.size());
  MemoryRow row;
  row.cells = found.cells;
  row.iconIndex = found.iconIndex;
  row.param = index;
  row.id = nextId_++;
  rows_.push_back(std::move(row));
  return index;
}

void MemoryFoundList::SetCell(int row, int column, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 || column >= kColumnCount) return;
  rows_[row].cells[column] = text;
}

std::string MemoryFoundList::Cell(int row, int column) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 || column >= kColumnCount) return {};
  return rows_[row].cells[column];
}

int MemoryFoundList::RowCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(rows_.size());
}

int MemoryFoundList::NextSelected(int after) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int i = after < 0 ? 0 : after + 1; i < static_cast<int>(rows_.size()); ++i)
    if (rows_[i].selected) return i;
  return -1;
}

void MemoryFoundList::DeleteRow(int row) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (row >= 0 && row < static_cast<int>(rows_.size())) rows_.erase(rows_.begin() + row);
}

void MemoryFoundList::DeleteAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  rows_.clear();
}

std::vector<ListedRow> MemoryFoundList::Snapshot() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ListedRow> rows;
  rows.reserve(rows_.size());
  for (const auto& row : rows_) rows.push_back({row.id, row.selected, row.cells});
  return rows;
}

bool MemoryFoundList::DeleteRowById(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = rows_.begin(); it != rows_.end(); ++it) {
    if (it->id != id) continue;
    rows_.erase(it);
    return true;
  }
  return false;
}

void MemoryFoundList::Select(int row, bool selected) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (row >= 0 && row < static_cast<int>(rows_.size())) rows_[row].selected = selected;
}

void MemoryFoundList::SelectAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& row : rows_) row.selected = true;
}

std::vector<MemoryRow> MemoryFoundList::Rows() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::vector<MemoryRow>(rows_.begin(), rows_.end());
}

std::deque<MemoryRow> MemoryFoundList::TakeRows() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(rows_, {});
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
