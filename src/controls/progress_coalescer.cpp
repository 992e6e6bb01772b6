/*
 * Scales a 64-bit position to a 32-bit bar: SetRange picks the shift and resets the state, and
 * every later move passes through MoveTo, which compares it with the last value sent.
 */
#include "controls/progress_coalescer.h"

#include <algorithm>
#include <limits>

namespace tovane {

ProgressCoalescer::BarRange ProgressCoalescer::SetRange(int64_t low, int64_t high, int64_t pixels) {
  low_ = low;
  high_ = std::max(low, high);
  pixels_ = std::max<int64_t>(pixels, 1);
  shift_ = 0;
  // For a range of 0 to 10,000,000,000 the shift ends at 3, since 2 still gives 2,500,000,000,
  // above the limit of 2,147,483,647.
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  // Limited to 62 shifts so that the loop ends whatever the values.
  while (shift_ < 62 && ((high_ >> shift_) > kMax || (low_ >> shift_) < -kMax - 1)) ++shift_;
  position_ = low_;
  shownPixel_ = 0;
  sentValue_ = BarValue(low_);
  return {BarValue(low_), BarValue(high_)};
}

int64_t ProgressCoalescer::Pixel(int64_t position) const {
  const int64_t clamped = std::clamp(position, low_, high_);
  const int64_t span = high_ - low_;
  if (span <= 0) return 0;
  // (clamped - low) * pixels could overflow for byte counts: divide first
  // where the span is large.
  const auto offset = static_cast<long double>(clamped - low_);
  return static_cast<int64_t>(offset * static_cast<long double>(pixels_) / static_cast<long double>(span));
}

int32_t ProgressCoalescer::BarValue(int64_t position) const {
  return static_cast<int32_t>(std::clamp(position, low_, high_) >> shift_);
}

std::optional<int32_t> ProgressCoalescer::MoveTo(int64_t position, bool exact) {
  // Kept even when nothing is sent, so that steps too small to reach a new pixel add up.
  position_ = position;
  const int64_t pixel = Pixel(position);
  const int32_t value = BarValue(position);
  if (value == sentValue_) return std::nullopt;
  if (!exact && pixel == shownPixel_) return std::nullopt;
  shownPixel_ = pixel;
  sentValue_ = value;
  return value;
}

}  // namespace tovane
