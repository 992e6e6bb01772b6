#pragma once
// Puts a scan's rows into the found-entry list and keeps the count box equal
// to the number listed.

#include "ui/found_list.h"
#include "ui/progress_port.h"

namespace tovane {

class RowAppender {
 public:
  RowAppender(FoundList& list, TextPort& countBox) : list_(list), countBox_(countBox) {}

  // Empties the list: a scan starts from nothing.
  void Clear() {
    list_.DeleteAll();
    count_ = 0;
    countBox_.SetText("0");
  }
  void Append(const FoundRow& row) {
    if (list_.AppendRow(row) < 0) return;
    countBox_.SetText(std::to_string(++count_));
  }
  int Count() const { return count_; }

 private:
  FoundList& list_;
  TextPort& countBox_;
  int count_ = 0;
};

}  // namespace tovane
