#pragma once
// The volume's engine with the finders that run beside it, as one engine:
// what the session drives. The engine speaks for the volume (its kind,
// rules, identity, the deeper scan it offers); the deep scan runs the
// engine's and then each finder of that stage; an entry goes to the finder
// that owns it, or else to the engine.

#include <memory>
#include <vector>

#include "found/entry_finder.h"

namespace tovane {

class EngineWithFinders : public FileSystemEngine {
 public:
  EngineWithFinders(std::unique_ptr<FileSystemEngine> engine, std::vector<std::unique_ptr<EntryFinder>> finders);

  FileSystemEngine& Engine() { return *engine_; }
  size_t FinderCount() const { return finders_.size(); }
  // Whether a finder runs at `stage` (the content search is offered where
  // one does).
  bool HasStage(FinderStage stage) const;
  // What the finders of `stage` will read, added up. 0, or the first
  // finder's failure.
  Result Estimate(FinderStage stage, bool measure, FinderEstimate* out);

  FileSystemKind Kind() const override { return engine_->Kind(); }
  EngineRules Rules() const override { return engine_->Rules(); }
  DeeperScan Deeper() const override { return engine_->Deeper(); }
  bool DeepScanStartsAfresh() const override { return engine_->DeepScanStartsAfresh(); }
  Result ListTraces(TraceSink& sink, FolderTable& folders, const std::atomic<bool>* stop) override {
    return engine_->ListTraces(sink, folders, stop);
  }
  Result Scan(ScanDepth depth, ScanContext& context) override;
  Result ReadEntry(const FoundEntry& entry, EntryData* data) override;
  Result CopyData(const FoundEntry& entry, const EntryData& data, DataSink& out, Progress* progress) override;
  Result CopyStream(const FoundEntry& entry, const std::string& name, DataSink& out) override;
  Result BeginWipe(VolumeHandle writable) override;
  Result WipeEntry(const FoundEntry& entry, Progress* progress) override;
  void EndWipe(VolumeHandle readable) override;
  Result Identity(VolumeIdentity* out) override { return engine_->Identity(out); }
  Result GetDataArea(DataArea* out) override { return engine_->GetDataArea(out); }
  Result Describe(const FoundEntry& entry, const FolderMarkers& markers, EntryDescription* out) override;
  Result OwnersOf(const std::vector<ClusterRun>& asked, std::vector<OwnerPiece>* owners) override {
    return engine_->OwnersOf(asked, owners);
  }

 private:
  FileSystemEngine& OwnerOf(const FoundEntry& entry);

  std::unique_ptr<FileSystemEngine> engine_;
  std::vector<std::unique_ptr<EntryFinder>> finders_;
};

}  // namespace tovane
