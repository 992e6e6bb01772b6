#pragma once
// A progress bar driven from a worker thread: the scan steps once per MFT
// record, hundreds of thousands of times, and each message to the bar waits
// for the user-interface thread. The position is kept here, on the worker's
// side, and a new one is handed to the bar only when the bar would draw it
// differently.

#include <cstdint>
#include <optional>

namespace tovane {

class ProgressCoalescer {
 public:
  // The bar's own range, in 32 bits: a 64-bit range (bytes copied) is
  // scaled down by a power of two.
  struct BarRange {
    int32_t low, high;
  };

  // A new range for a bar `pixels` wide; the position goes to `low`.
  BarRange SetRange(int64_t low, int64_t high, int64_t pixels);
  void SetStep(int64_t step) { step_ = step; }

  // Each returns the bar position to send, or nothing when the bar would
  // show the same as now.
  std::optional<int32_t> StepIt() { return MoveTo(position_ + step_, false); }
  std::optional<int32_t> Advance(int64_t delta) { return MoveTo(position_ + delta, false); }
  // An explicit position is always shown exactly when it differs from the
  // last one sent (the end of a scan sets 0).
  std::optional<int32_t> SetPosition(int64_t position) { return MoveTo(position, true); }

  int64_t position() const { return position_; }
  int shift() const { return shift_; }

 private:
  std::optional<int32_t> MoveTo(int64_t position, bool exact);
  int64_t Pixel(int64_t position) const;
  int32_t BarValue(int64_t position) const;

  int64_t low_ = 0, high_ = 100, step_ = 10, position_ = 0;
  int64_t pixels_ = 1;
  int shift_ = 0;
  int64_t shownPixel_ = 0;
  int32_t sentValue_ = 0;
};

}  // namespace tovane
