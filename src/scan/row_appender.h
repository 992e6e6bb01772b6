#pragma once
// Puts a scan's rows into the found-entry list and keeps the count box equal
// to the number listed.

#include <chrono>
#include <string>

#include "ui/found_list.h"
#include "ui/progress_port.h"

namespace tovane {

class RowAppender {
 public:
  RowAppender(FoundList& list, TextPort& countBox) : list_(list), countBox_(countBox) {}
  ~RowAppender() { Flush(); }
  RowAppender(const RowAppender&) = delete;
  RowAppender& operator=(const RowAppender&) = delete;

  // Empties the list: a scan starts from nothing.
  void Clear() {
    list_.DeleteAll();
    count_ = shown_ = 0;
    countBox_.SetText("0");
  }
  void Append(const FoundRow& row) {
    if (list_.AppendRow(row) < 0) return;
    ++count_;
    // The count box is a window of another thread in the program: a new
    // count at most every 50 ms, not one message per row.
    const auto now = std::chrono::steady_clock::now();
    if (now - shownAt_ >= kCountInterval) ShowCount(now);
  }
  // Shows every row appended and their count: at the end of a scan.
  void Flush() {
    list_.ShowAppendedRows();
    if (shown_ != count_) ShowCount(std::chrono::steady_clock::now());
  }
  int Count() const { return count_; }

 private:
  static constexpr std::chrono::milliseconds kCountInterval{50};

  void ShowCount(std::chrono::steady_clock::time_point now) {
    countBox_.SetText(std::to_string(count_));
    shown_ = count_;
    shownAt_ = now;
  }

  FoundList& list_;
  TextPort& countBox_;
  int count_ = 0;
  int shown_ = 0;
  std::chrono::steady_clock::time_point shownAt_{};
};

}  // namespace tovane
