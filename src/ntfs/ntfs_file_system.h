#pragma once
// The NTFS engine behind the file-system seam: CNTFSDrive opened on a
// volume, its scans turned into found entries, recovery, the wipe and
// `show` answered from an entry's key.

#include <memory>
#include <span>
#include <string>

#include "found/file_system_engine.h"
#include "found/recognition.h"
#include "ntfs/ntfs_drive.h"

namespace tovane {

bool RecogniseNtfs(Volume& volume, std::span<const uint8_t> head, FileSystemInfo* info);
// The label a $Volume record (as it lies on the volume) holds; empty when
// it holds none or is no record.
std::string NtfsVolumeName(std::span<const uint8_t> record);

class NtfsFileSystem : public FileSystemEngine {
 public:
  // Reads the boot sector and where the MFT lies. 0; kResultTooFragmented;
  // the codes of CNTFSDrive::Initialize.
  static Result Open(VolumeHandle volume, EventSink* events, std::unique_ptr<FileSystemEngine>* out);

  FileSystemKind Kind() const override { return FileSystemKind::Ntfs; }
  EngineRules Rules() const override;
  DeeperScan Deeper() const override { return DeeperScan::FullScan; }
  bool DeepScanStartsAfresh() const override { return true; }
  Result Scan(ScanDepth depth, ScanContext& context) override;
  Result ReadEntry(const FoundEntry& entry, EntryData* data) override;
  Result CopyData(const FoundEntry& entry, const EntryData& data, DataSink& out, Progress* progress) override;
  Result CopyStream(const FoundEntry& entry, const std::string& name, DataSink& out) override;
  Result BeginWipe(VolumeHandle writable) override;
  Result WipeEntry(const FoundEntry& entry, Progress* progress) override;
  void EndWipe(VolumeHandle readable) override;
  Result Describe(const FoundEntry& entry, const FolderMarkers& markers, EntryDescription* out) override;
  Result Identity(VolumeIdentity* out) override;
  Result GetDataArea(DataArea* out) override;
  Result ListTraces(TraceSink& sink, FolderTable& folders, const std::atomic<bool>* stop) override;

  CNTFSDrive& Drive() { return m_drive; }

 private:
  NtfsFileSystem() = default;
  // Where the record an entry names lies; false for a key of another kind.
  static bool PlaceOf(const FoundEntry& entry, RecordPlace* place);

  // The bitmap as a map of free clusters: every cluster of the volume is a
  // data cluster, from 0.
  class FreeMap : public ClusterMap {
   public:
    explicit FreeMap(const CNTFSDrive& drive) : drive_(drive) {}
    uint64_t Low() const override { return 0; }
    uint64_t High() const override { return drive_.TotalClusters() == 0 ? 0 : drive_.TotalClusters() - 1; }
    bool IsFree(uint64_t cluster) const override { return !drive_.Allocation().InUse(cluster); }

   private:
    const CNTFSDrive& drive_;
  };

  CNTFSDrive m_drive;
  FreeMap m_freeMap{m_drive};
  VolumeHandle m_volume;
  bool m_scanned = false;
};

}  // namespace tovane
