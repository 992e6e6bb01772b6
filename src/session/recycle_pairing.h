#pragma once
// The Recycle Bin's files put back under their names: while a scan lists,
// the entries that lie in a bin (or are named as a bin's files) wait; when
// the scan is through, each index the bin kept ($I, INFO2) is read through
// the engine and the data it names is listed under its original name and
// folder, with the time it was deleted, and the place it lies in the bin
// kept as its stored place. An index whose data was found leaves the list;
// everything else is listed as it was found.

#include <cstdint>
#include <functional>
#include <vector>

#include "found/file_system_engine.h"

namespace tovane {

class RecycleBinPairing {
 public:
  explicit RecycleBinPairing(FolderTable& folders) : folders_(folders) {}

  // Whether the entry waits for the pairing.
  bool Holds(const FoundEntry& entry);
  void Hold(const FoundEntry& entry) { held_.push_back(entry); }
  // Pairs what waits and gives every entry to be listed to `give`, in the
  // order found.
  void Release(FileSystemEngine& engine, const std::function<void(FoundEntry&)>& give);

 private:
  bool InBin(FolderId folder);
  FolderId OriginalFolder(const std::string& path, std::string* name);
  void Move(size_t at, FolderId folder, const std::string& name, uint64_t deleted);

  FolderTable& folders_;
  // Per folder: 0 not known yet, 1 in a bin, 2 not.
  std::vector<uint8_t> inBin_;
  std::vector<FoundEntry> held_;
  // The original folders made for this scan, by path below the drive.
  std::vector<std::pair<std::string, FolderId>> made_;
};

}  // namespace tovane
