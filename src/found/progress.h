#pragma once
// How far a long piece of work has come: a scan through a volume, a copy of
// a file. Engines move it; the front ends show it (a progress bar, a line on
// the terminal) or not at all.

#include <cstdint>

namespace tovane {

class Progress {
 public:
  virtual ~Progress() = default;
  virtual void SetRange(int64_t low, int64_t high) = 0;
  virtual void SetStep(int64_t step) = 0;
  virtual void StepIt() = 0;
  virtual void SetPosition(int64_t position) = 0;
  // Moves the position by `delta` (a copy counts bytes).
  virtual void Advance(int64_t delta) = 0;
};

// Two numbers a long scan shows beside its progress: how far it has come
// and how far it goes (the full scan: records examined of the volume's
// clusters).
class ScanCounters {
 public:
  virtual ~ScanCounters() = default;
  virtual void SetCounts(uint64_t done, uint64_t total) = 0;
  // A scan that reads bytes (the content search): bytes read of those to
  // read, the speed so far and the seconds it has left at that speed.
  virtual void SetBytes(uint64_t done, uint64_t total, uint64_t bytesPerSecond, uint64_t secondsLeft) {
    SetCounts(done, total);
    (void)bytesPerSecond;
    (void)secondsLeft;
  }
};

}  // namespace tovane
