#pragma once
// The content search as a finder beside a volume's engine: it reads the
// free clusters of the engine's data area (or, where no file system could
// be read, the whole volume, sector by sector) for files known by their
// own bytes, lists each under a folder of its kind below the content
// folder, named by its start sector, and answers for those entries later:
// recovery copies the byte range, the wipe zeroes the range's clusters
// that are free now, `show` tells where it lies.

#include <memory>

#include "found/entry_finder.h"

namespace tovane {

class ContentFinder : public EntryFinder {
 public:
  // Opens the finder beside `engine` (null: the volume has no file system
  // that could be read, and is searched whole).
  static Result Open(VolumeHandle volume, FileSystemEngine* engine, EventSink* events,
                     std::unique_ptr<EntryFinder>* out);

  ContentFinder(VolumeHandle volume, FileSystemEngine* engine, EventSink* events);
  ~ContentFinder() override;

  FinderStage Stage() const override { return FinderStage::Content; }
  bool Owns(const FoundEntry& entry) const override;

  Result Scan(ScanDepth depth, ScanContext& context) override;
  Result ReadEntry(const FoundEntry& entry, EntryData* data) override;
  Result CopyData(const FoundEntry& entry, const EntryData& data, DataSink& out, Progress* progress) override;
  Result CopyStream(const FoundEntry& entry, const std::string& name, DataSink& out) override;
  Result BeginWipe(VolumeHandle writable) override;
  Result WipeEntry(const FoundEntry& entry, Progress* progress) override;
  void EndWipe(VolumeHandle readable) override;
  Result Describe(const FoundEntry& entry, const FolderMarkers& markers, EntryDescription* out) override;

  // The free bytes, and a sample of the volume read to measure the speed.
  Result Estimate(bool measure, FinderEstimate* out) override;

 private:
  Result Area(DataArea* out);
  Recoverability Judge(const DataArea& area, uint64_t offset, uint64_t length) const;
  bool StillThere(const FoundEntry& entry);

  VolumeHandle volume_;
  VolumeHandle writable_;
  FileSystemEngine* engine_;
  EventSink* events_;
  std::unique_ptr<ClusterMap> whole_;
};

// The name of a file found at `offset`: "f" and its start sector (of 512
// bytes) in at least 7 digits, and its kind's extension.
std::string ContentFileName(uint64_t offset, ContentKind kind);

}  // namespace tovane
