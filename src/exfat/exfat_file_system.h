#pragma once
// The exFAT engine behind the file-system seam: ExfatVolume opened on a
// volume, its two scans turned into found entries, recovery, the wipe and
// `show` answered from where an entry set lies.

#include <memory>
#include <span>
#include <string>

#include "exfat/exfat_volume.h"
#include "found/file_system_engine.h"
#include "found/recognition.h"

namespace tovane {

bool RecogniseExfat(Volume& volume, std::span<const uint8_t> head, FileSystemInfo* info);

// True when the data of `entry`, read by `rule`, is a guess: the next-free-
// clusters rule over more than one cluster (a single cluster is the first
// cluster whatever the rule).
bool ExfatDataGuessed(ExfatDataRule rule, const ExfatEntry& entry, uint32_t bytesPerCluster);

class ExfatFileSystem : public FileSystemEngine {
 public:
  // Reads the boot region (the backup when the main one is damaged), the
  // allocation bitmap and the up-case table. 0; the codes of
  // ExfatVolume::Load.
  static Result Open(VolumeHandle volume, EventSink* events, std::unique_ptr<FileSystemEngine>* out);

  FileSystemKind Kind() const override { return FileSystemKind::ExFat; }
  EngineRules Rules() const override;
  DeeperScan Deeper() const override { return DeeperScan::FreeClusters; }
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
  bool DeepScanShowsFreeClusters() const override { return true; }
  bool EntryOffset(const FoundEntry& entry, uint64_t* offset) const override;

  ExfatVolume& Volume() { return m_volume; }

 private:
  ExfatFileSystem() = default;
  // The entry set an entry's key names, read again and checked against its
  // first cluster: kResultVolumeChanged when another set or none lies there.
  Result SetOf(const FoundEntry& entry, ExfatEntry* set);

  ExfatVolume m_volume;
};

}  // namespace tovane
