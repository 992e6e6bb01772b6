#pragma once
// Made-up entries as a normal scan of a large NTFS volume lists them, for
// the list benchmarks: names of many kinds (a few Japanese), a folder tree
// of 65,536 folders up to seven deep, sizes from empty to gigabytes, times
// over twenty years, one entry in ten a folder, record numbers as keys.
// Entry n is the same on every call and every machine.

#include <cstdint>
#include <vector>

#include "found/found_store.h"

namespace tovane::bench {

class SyntheticRows {
 public:
  // The entries' folders and types go into `store`.
  explicit SyntheticRows(FoundStore& store);
  FoundEntry Row(uint64_t n);
  // Appends entries 0 .. count - 1.
  void Fill(uint64_t count);

 private:
  FolderId Folder(uint32_t folder);

  FoundStore& store_;
  std::vector<FolderId> folders_;
};

}  // namespace tovane::bench
