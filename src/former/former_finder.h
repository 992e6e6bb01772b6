#pragma once
// The files of a FAT or exFAT file system that was on the volume before
// the present one (a quick format writes a new boot sector, FAT and root,
// and leaves the old folders and data where they lay). With the deep scan
// it looks through what is free now for the old folders' traces, infers
// the old geometry from them, rebuilds the old tree under the folder of the
// former volume, and lists every file that was live then, judged against
// today's allocation. Recovery reads a file's data in one piece from its
// first cluster by the old geometry (the old FAT is gone); the wipe and
// `show` work from the entry's key alone, which carries that geometry.

#include <memory>
#include <optional>
#include <vector>

#include "former/former_geometry.h"
#include "former/former_traces.h"
#include "found/entry_finder.h"

namespace tovane {

class FormerVolumeFinder : public EntryFinder, private VolumeBytesObserver {
 public:
  // Opens beside any engine that tells its data area; 0 with `out` null
  // where none does.
  static Result Open(VolumeHandle volume, FileSystemEngine* engine, EventSink* events,
                     std::unique_ptr<EntryFinder>* out);

  FinderStage Stage() const override { return FinderStage::Deep; }
  bool Owns(const FoundEntry& entry) const override;
  VolumeBytesObserver* BytesObserver() override { return this; }

  Result Scan(ScanDepth depth, ScanContext& context) override;
  Result ReadEntry(const FoundEntry& entry, EntryData* data) override;
  Result CopyData(const FoundEntry& entry, const EntryData& data, DataSink& out, Progress* progress) override;
  Result CopyStream(const FoundEntry& entry, const std::string& name, DataSink& out) override;
  Result BeginWipe(VolumeHandle writable) override;
  Result WipeEntry(const FoundEntry& entry, Progress* progress) override;
  void EndWipe(VolumeHandle readable) override;
  Result Describe(const FoundEntry& entry, const FolderMarkers& markers, EntryDescription* out) override;
  bool EntryOffset(const FoundEntry& entry, uint64_t* offset) const override;

  // What the last scan kept of the traces (for tests and benchmarks).
  const FormerTraces& Traces() const { return traces_; }

 private:
  struct Folder;
  struct Listing;
  struct Entry;

  FormerVolumeFinder(VolumeHandle volume, FileSystemEngine* engine, EventSink* events);
  void OnVolumeBytes(uint64_t offset, std::span<const uint8_t> bytes) override;

  // Today's data area, asked of the engine once per scan or wipe.
  bool LoadArea();
  // Whether the present file system leaves byte `offset` free; how many
  // bytes from it share that answer (at least 1).
  bool FreeAt(uint64_t offset, uint64_t* span) const;
  // Reads what is free now (and was not shown) and looks for traces.
  Result ReadFreeSpace(ScanContext& context, bool clustersShown);
  void ExamineFree(uint64_t offset, std::span<const uint8_t> bytes);

  Result ReadBytes(uint64_t offset, size_t length, std::vector<uint8_t>* out) const;
  Result WriteZeros(uint64_t offset, uint64_t length);

  // The geometries the traces agree on, each checked by the data its files
  // name (a photo's data begins as a photo's does).
  std::vector<GeometryCandidate> ChooseFatGeometries();
  std::optional<GeometryCandidate> ChooseExfatGeometry();
  int64_t Evidence(const FormerGeometry& geometry, const std::vector<Entry>& files);
  // A folder's slots read from `offset` on, cluster after cluster while
  // they are free now and a folder's.
  std::vector<uint8_t> ReadFatFolder(const FormerGeometry& geometry, uint64_t offset, bool first);

  void ListFat(const GeometryCandidate& chosen, Listing* listing);
  void ListExfat(const GeometryCandidate& chosen, Listing* listing);
  void Emit(Listing& listing, ScanContext& context);

  // The state of `bytes` bytes of data from `offset` against today's
  // allocation.
  Recoverability Judge(uint64_t offset, uint64_t bytes) const;
  // An entry's key read again: the data's offset and size, and for exFAT
  // how many bytes of it are valid. kResultVolumeChanged when the entry is
  // no longer there.
  Result Reread(const FormerEntryKey& key, bool isFolder, EntryData* data, uint64_t* validBytes,
                uint32_t* entryBytes);

  VolumeHandle volume_;
  FileSystemEngine* engine_;
  EventSink* events_;
  FormerTraces traces_;
  bool tracesFresh_ = false;
  DataArea area_;
  bool areaKnown_ = false;
};

}  // namespace tovane
