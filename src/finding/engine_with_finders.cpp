#include "finding/engine_with_finders.h"

#include <algorithm>

namespace tovane {

EngineWithFinders::EngineWithFinders(std::unique_ptr<FileSystemEngine> engine,
                                     std::vector<std::unique_ptr<EntryFinder>> finders)
    : engine_(std::move(engine)), finders_(std::move(finders)) {}

FileSystemEngine& EngineWithFinders::OwnerOf(const FoundEntry& entry) {
  for (const auto& finder : finders_)
    if (finder->Owns(entry)) return *finder;
  return *engine_;
}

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
  const FinderStage stage = depth == ScanDepth::Content ? FinderStage::Content : FinderStage::Deep;
  if (depth != ScanDepth::Content) {
    if (const Result code = engine_->Scan(depth, context); code != kOk || depth != ScanDepth::Deep) return code;
  }
  // What the engine found stands even where a finder fails: its failure is
  // the scan's.
  Result outcome = kOk;
  for (const auto& finder : finders_) {
    if (context.Stopped()) break;
    if (finder->Stage() != stage) continue;
    if (const Result code = finder->Scan(depth, context); code != kOk && outcome == kOk) outcome = code;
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
