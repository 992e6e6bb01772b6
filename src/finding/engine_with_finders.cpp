#include "finding/engine_with_finders.h"

#include <algorithm>
#include <unordered_set>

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

// Holds the engine's entries that a finder may list too (those with an
// entry offset) until the finders have run; passes the others on at once.
class HeldEntries : public FoundSink {
 public:
  HeldEntries(const FileSystemEngine& engine, FoundSink& found) : engine_(engine), found_(found) {}
  void OnFound(FoundEntry& entry) override {
    uint64_t offset = 0;
    if (engine_.EntryOffset(entry, &offset)) held_.push_back(entry);
    else found_.OnFound(entry);
  }
  // The held entries no finder listed.
  void Release(const std::unordered_set<uint64_t>& listed) {
    for (FoundEntry& e : held_) {
      uint64_t offset = 0;
      if (engine_.EntryOffset(e, &offset) && listed.count(offset) != 0) continue;
      found_.OnFound(e);
    }
    held_.clear();
  }

 private:
  const FileSystemEngine& engine_;
  FoundSink& found_;
  std::vector<FoundEntry> held_;
};

// Passes a finder's entries on, keeping their entry offsets.
class ListedEntries : public FoundSink {
 public:
  ListedEntries(const FileSystemEngine& finder, FoundSink& found, std::unordered_set<uint64_t>& listed)
      : finder_(finder), found_(found), listed_(listed) {}
  void OnFound(FoundEntry& entry) override {
    uint64_t offset = 0;
    if (finder_.EntryOffset(entry, &offset)) listed_.insert(offset);
    found_.OnFound(entry);
  }

 private:
  const FileSystemEngine& finder_;
  FoundSink& found_;
  std::unordered_set<uint64_t>& listed_;
};

// The context with another receiver of what is found.
ScanContext WithSink(const ScanContext& context, FoundSink& found) {
  ScanContext c{found, context.folders, context.events, context.progress, context.counters, context.stop};
  c.observer = context.observer;
  c.bytesShown = context.bytesShown;
  c.contentLimits = context.contentLimits;
  return c;
}

}  // namespace

bool EngineWithFinders::HasStage(FinderStage stage) const {
  for (const auto& finder : finders_)
    if (finder->Stage() == stage) return true;
  return false;
}

Result EngineWithFinders::Estimate(FinderStage stage, bool measure, FinderEstimate* out) {
  *out = FinderEstimate{};
  for (const auto& finder : finders_) {
    if (finder->Stage() != stage) continue;
    FinderEstimate one;
    if (const Result code = finder->Estimate(measure, &one); code != kOk) return code;
    out->bytes += one.bytes;
    out->seconds += one.seconds;
    out->bytesPerSecond = out->bytesPerSecond == 0 ? one.bytesPerSecond : std::min(out->bytesPerSecond, one.bytesPerSecond);
  }
  return kOk;
}

Result EngineWithFinders::Scan(ScanDepth depth, ScanContext& context) {
  // The content search is the finders' alone: the engine has listed what
  // its file system names already.
  if (depth == ScanDepth::Content) {
    Result outcome = kOk;
    for (const auto& finder : finders_) {
      if (context.Stopped()) break;
      if (finder->Stage() != FinderStage::Content) continue;
      if (const Result code = finder->Scan(depth, context); code != kOk && outcome == kOk) outcome = code;
    }
    return outcome;
  }
  // Finders that look at what the engine's deep scan reads see it as it is
  // read: the volume is read once.
  Observers observers;
  if (depth == ScanDepth::Deep && engine_->DeepScanShowsFreeClusters())
    for (const auto& finder : finders_)
      if (finder->Stage() == FinderStage::Deep) observers.Add(finder->BytesObserver());
  if (depth != ScanDepth::Deep) return engine_->Scan(depth, context);
  // An entry the engine and a finder both list (a former volume's entry set
  // in a free cluster) is listed once: the finder's, in its folder.
  HeldEntries held(*engine_, context.found);
  ScanContext engineContext = WithSink(context, HasStage(FinderStage::Deep) ? held : context.found);
  if (!observers.Empty()) engineContext.observer = &observers;
  if (const Result code = engine_->Scan(depth, engineContext); code != kOk) {
    held.Release({});
    return code;
  }
  // What the engine found stands even where a finder fails: its failure is
  // the scan's.
  Result outcome = kOk;
  std::unordered_set<uint64_t> listed;
  for (const auto& finder : finders_) {
    if (context.Stopped()) break;
    if (finder->Stage() != FinderStage::Deep) continue;
    ListedEntries entries(*finder, context.found, listed);
    ScanContext finderContext = WithSink(context, entries);
    finderContext.bytesShown = !observers.Empty() && finder->BytesObserver() != nullptr;
    if (const Result code = finder->Scan(depth, finderContext); code != kOk && outcome == kOk) outcome = code;
  }
  held.Release(listed);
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
