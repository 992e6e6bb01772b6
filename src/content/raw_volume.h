#pragma once
// The engine of a source where no file system could be read (a card whose
// boot sector is gone, a raw dump): it lists nothing by itself, gives the
// whole source as its data area, every sector free, for the content search
// beside it, and is known again by its size and a hash of its first
// sectors.

#include <memory>

#include "found/file_system_engine.h"

namespace tovane {

// Every sector of a volume, each counting as free.
class WholeVolumeMap : public ClusterMap {
 public:
  explicit WholeVolumeMap(uint64_t sectors) : sectors_(sectors) {}
  uint64_t Low() const override { return 0; }
  uint64_t High() const override { return sectors_ == 0 ? 0 : sectors_ - 1; }
  bool IsFree(uint64_t sector) const override { return sector < sectors_; }

 private:
  uint64_t sectors_;
};

class RawVolume : public FileSystemEngine {
 public:
  explicit RawVolume(VolumeHandle volume);
  ~RawVolume() override;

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
  // Size, no serial, and a SHA-256 of the first 64 KiB.
  Result Identity(VolumeIdentity* out) override;
  Result GetDataArea(DataArea* out) override;
  Result Describe(const FoundEntry&, const FolderMarkers&, EntryDescription*) override { return kErrNotSupported; }

 private:
  VolumeHandle volume_;
  WholeVolumeMap map_;
};

}  // namespace tovane
