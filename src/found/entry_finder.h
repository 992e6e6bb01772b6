#pragma once
// A finder of entries that no present file system names any more: the
// files of a file system that was on the volume before this one, or files
// found by their content. It runs beside the volume's engine at a stage of
// the scan, reads around what the engine's file system uses now (its
// DataArea), lists entries of its own key kinds, and answers for them
// later (recovery, wipe, `show`) as an engine answers for its own. The
// session asks every finder whether it owns an entry before it asks the
// engine.

#include <memory>

#include "found/file_system_engine.h"

namespace tovane {

// When a finder runs: with the deep scan, or as the content search after it.
enum class FinderStage { Deep, Content };

// What a finder's scan will read, and how long that may take.
struct FinderEstimate {
  uint64_t bytes = 0;
  // Measured on a sample of the volume; 0 where none could be read.
  uint64_t bytesPerSecond = 0;
  uint64_t seconds = 0;
};

class EntryFinder : public FileSystemEngine {
 public:
  virtual FinderStage Stage() const = 0;
  // The entry is one of this finder's (by its key): recovery, wipe and
  // `show` of it come here.
  virtual bool Owns(const FoundEntry& entry) const = 0;
  // What its scan will read; `measure`: also how fast (a sample is read).
  // 0, or why it cannot tell.
  virtual Result Estimate(bool measure, FinderEstimate* out) {
    (void)measure;
    *out = FinderEstimate{};
    return kErrNotSupported;
  }
  // Where the finder looks at the bytes the engine's deep scan reads, so
  // that it need not read them again (null: it reads for itself).
  virtual VolumeBytesObserver* BytesObserver() { return nullptr; }

  // A finder speaks for its own entries alone; what the volume is, is the
  // engine's to say.
  FileSystemKind Kind() const override { return FileSystemKind::Unknown; }
  EngineRules Rules() const override { return {}; }
  DeeperScan Deeper() const override { return DeeperScan::None; }
  Result Identity(VolumeIdentity*) override { return kErrNotSupported; }
  Result GetDataArea(DataArea*) override { return kErrNotSupported; }
};

// How a finder is opened: on the volume, beside its engine (null where no
// file system could be read: the finder then reads the whole volume).
// 0 and `out` set; 0 and `out` null when the finder has nothing to look
// for on this volume; or an error.
using OpenFinderFn = Result (*)(VolumeHandle volume, FileSystemEngine* engine, EventSink* events,
                                std::unique_ptr<EntryFinder>* out);

}  // namespace tovane
