#include "finding/engine_with_finders.h"

namespace tovane {

EngineWithFinders::EngineWithFinders(std::unique_ptr<FileSystemEngine> engine,
                                     std::vector<std::unique_ptr<EntryFinder>> finders)
    : engine_(std::move(engine)), finders_(std::move(finders)) {}

FileSystemEngine& EngineWithFinders::OwnerOf(const FoundEntry& entry) {
  for (const auto& finder : finders_)
    if (finder->Owns(entry)) return *finder;
  return *engine_;
}

namespace {

// Shows the engine's bytes to every finder that looks at them.
class Observers : public VolumeBytesObserver {
 public:
  void Add(VolumeBytesObserver* observer) {
    if (observer != nullptr) observers_.push_back(observer);
  }
  bool Empty() const { return observers_.empty(); }
  void OnVolumeBytes(uint64_t offset, std::span<const uint8_t> bytes) override {
    for (VolumeBytesObserver* o : observers_) o->OnVolumeBytes(offset, bytes);
  }

 private:
  std::vector<VolumeBytesObserver*> observers_;
};

}  // namespace

Result EngineWithFinders::Scan(ScanDepth depth, ScanContext& context) {
  // Finders that look at what the engine's deep scan reads see it as it is
  // read: the volume is read once.
  Observers observers;
  if (depth == ScanDepth::Deep && engine_->DeepScanShowsFreeClusters())
    for (const auto& finder : finders_)
      if (finder->Stage() == FinderStage::Deep) observers.Add(finder->BytesObserver());
  ScanContext engineContext = context;
  if (!observers.Empty()) engineContext.observer = &observers;
  if (const Result code = engine_->Scan(depth, engineContext); code != kOk || depth != ScanDepth::Deep) return code;
  // What the engine found stands even where a finder fails: its failure is
  // the scan's.
  Result outcome = kOk;
  for (const auto& finder : finders_) {
    if (context.Stopped()) break;
    if (finder->Stage() != FinderStage::Deep) continue;
    ScanContext finderContext = context;
    finderContext.bytesShown = !observers.Empty() && finder->BytesObserver() != nullptr;
    if (const Result code = finder->Scan(depth, finderContext); code != kOk && outcome == kOk) outcome = code;
  }
  return outcome;
}

Result EngineWithFinders::ReadEntry(const FoundEntry& entry, EntryData* data) {
  return OwnerOf(entry).ReadEntry(entry, data);
}

Result EngineWithFinders::CopyData(const FoundEntry& entry, const EntryData& data, DataSink& out, Progress* progress) {
  return OwnerOf(entry).CopyData(entry, data, out, progress);
}

Result EngineWithFinders::CopyStream(const FoundEntry& entry, const std::string& name, DataSink& out) {
  return OwnerOf(entry).CopyStream(entry, name, out);
}

Result EngineWithFinders::BeginWipe(VolumeHandle writable) {
  if (const Result code = engine_->BeginWipe(writable); code != kOk) return code;
  // Where one fails, the caller's EndWipe puts every one back to reading.
  for (const auto& finder : finders_)
    if (const Result code = finder->BeginWipe(writable); code != kOk) return code;
  return kOk;
}

Result EngineWithFinders::WipeEntry(const FoundEntry& entry, Progress* progress) {
  return OwnerOf(entry).WipeEntry(entry, progress);
}

void EngineWithFinders::EndWipe(VolumeHandle readable) {
  for (const auto& finder : finders_) finder->EndWipe(readable);
  engine_->EndWipe(std::move(readable));
}

Result EngineWithFinders::Describe(const FoundEntry& entry, const FolderMarkers& markers, EntryDescription* out) {
  return OwnerOf(entry).Describe(entry, markers, out);
}

}  // namespace tovane
