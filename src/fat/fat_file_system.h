#pragma once
// The FAT engine behind the file-system seam: CFATDrive opened on a volume,
// its two scans turned into found entries, recovery by the deleted-data
// rule, the wipe and `show` answered from an entry's key.

#include <memory>
#include <span>
#include <string>

#include "fat/fat_drive.h"
#include "found/file_system_engine.h"
#include "found/recognition.h"

namespace tovane {

bool RecogniseFat(Volume& volume, std::span<const uint8_t> head, FileSystemInfo* info);
// The label entry of a root folder's bytes; empty when there is none.
std::string FatRootLabel(std::span<const uint8_t> folder);

// What the scans found, as a found entry (its type left to the receiver).
FoundEntry FatFoundEntry(const FatEntry& entry);

class FatFileSystem : public FileSystemEngine {
 public:
  // Reads the boot sector, the geometry and the first FAT. 0; the codes of
  // CFATDrive::LoadFAT.
  static Result Open(VolumeHandle volume, EventSink* events, std::unique_ptr<FileSystemEngine>* out);

  FileSystemKind Kind() const override;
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
  Result OwnersOf(const std::vector<ClusterRun>& asked, std::vector<OwnerPiece>* owners) override;

  CFATDrive& Drive() { return m_drive; }

 private:
  FatFileSystem() = default;
  CFATDrive m_drive;
};

}  // namespace tovane
