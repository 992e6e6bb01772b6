#pragma once
// The FAT scans' entries made rows: each one that passes the name filter.

#include <string>

#include "fat/fat_entry.h"
#include "rows/row_format.h"
#include "rows/row_maker.h"
#include "scan/row_appender.h"

namespace tovane {

class FatRowSink : public FatEntrySink {
 public:
  FatRowSink(RowAppender& rows, const std::string& filter, std::string driveRoot)
      : rows_(rows), filter_(filter), maker_(std::move(driveRoot)) {}
  void OnEntry(const FatEntry& entry) override {
    if (filter_.Matches(entry.name)) rows_.Append(maker_.Fat(entry));
  }

 private:
  RowAppender& rows_;
  NameFilter filter_;
  RowMaker maker_;
};

}  // namespace tovane
