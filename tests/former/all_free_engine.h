#pragma once
// An engine whose whole volume is free, in clusters of 512 bytes from byte
// 0: what a finder of a former volume's files meets where the present file
// system keeps nothing, with every byte for it to look through.

#include "found/file_system_engine.h"

namespace tovane::test {

class AllFreeEngine : public FileSystemEngine {
 public:
  explicit AllFreeEngine(uint64_t volumeBytes) : map_(volumeBytes / 512) {}

  FileSystemKind Kind() const override { return FileSystemKind::Unknown; }
  EngineRules Rules() const override { return {}; }
  DeeperScan Deeper() const override { return DeeperScan::None; }
  Result Scan(ScanDepth, ScanContext&) override { return kOk; }
  Result ReadEntry(const FoundEntry&, EntryData*) override { return kErrNotSupported; }
  Result CopyData(const FoundEntry&, const EntryData&, DataSink&, Progress*) override { return kErrNotSupported; }
  Result CopyStream(const FoundEntry&, const std::string&, DataSink&) override { return kErrNotSupported; }
  Result BeginWipe(VolumeHandle) override { return kOk; }
  Result WipeEntry(const FoundEntry&, Progress*) override { return kErrNotSupported; }
  void EndWipe(VolumeHandle) override {}
  Result Identity(VolumeIdentity*) override { return kErrNotSupported; }
  Result Describe(const FoundEntry&, const FolderMarkers&, EntryDescription*) override { return kErrNotSupported; }
  Result GetDataArea(DataArea* out) override {
    out->clusterBytes = 512;
    out->lowOffset = 0;
    out->map = &map_;
    return kOk;
  }

 private:
  class AllFree : public ClusterMap {
   public:
    explicit AllFree(uint64_t clusters) : clusters_(clusters) {}
    uint64_t Low() const override { return 0; }
    uint64_t High() const override { return clusters_ == 0 ? 0 : clusters_ - 1; }
    bool IsFree(uint64_t) const override { return true; }

   private:
    uint64_t clusters_;
  };
  AllFree map_;
};

// Takes what a scan finds.
struct CollectedEntries : FoundSink {
  std::vector<FoundEntry> entries;
  void OnFound(FoundEntry& entry) override { entries.push_back(entry); }
};

}  // namespace tovane::test
