#pragma once
// Made-up rows as a normal scan of a large NTFS volume lists them, for the
// list benchmarks: names of many kinds (a few Japanese), a folder tree of
// 65,536 folders up to seven deep, sizes from empty to gigabytes, dates over
// twenty years, one row in ten a folder, record numbers as keys. Each is
// made by the scan's own RowMaker, so its texts are what a scan writes.
// Row n is the same on every call and every machine.

#include <cstdint>
#include <string>

#include "ntfs/file_detail.h"
#include "rows/row_maker.h"
#include "ui/found_list.h"

namespace tovane::bench {

class SyntheticRows {
 public:
  SyntheticRows() : maker_("C:\\") {}
  FoundRow Row(uint64_t n);

 private:
  RowMaker maker_;
  FileDetail detail_;
};

}  // namespace tovane::bench
