/*
 * Splits a rectangle into 255 adjoining solid strips whose colours run from one end colour towards
 * the other.
 */
#include "controls/gradient_bands.h"

namespace tovane {
namespace {

// Single precision on purpose: the band edges and colours step exactly as
// the painted control's always have.
uint8_t BandChannel(uint8_t s, uint8_t e, int i) {
  // The difference is taken as int, so falling channels work. As i stops at 254, the end colour is
  // approached, not reached: 0 to 200 ends at 199.
  const float v = static_cast<float>(e - s) * static_cast<float>(i) / 255.0f + static_cast<float>(s);
  return static_cast<uint8_t>(static_cast<int>(v));
}

}  // namespace

std::vector<BandRect> GradientBands(int left, int top, int right, int bottom, Rgb start, Rgb end, bool vertical) {
  constexpr int kBands = 255;
  const int edge = vertical ? top : left;
  const float step = static_cast<float>(vertical ? bottom - top : right - left) / 255.0f;
  std::vector<BandRect> bands;
  bands.reserve(kBands);
  for (int i = 0; i < kBands; ++i) {
    const int from = edge + static_cast<int>(static_cast<float>(i) * step);
    // The same formula gives the next band's start, so no gaps open. At width 100, bands 0 and 1
    // are empty and band 2 covers the first pixel.
    const int to = edge + static_cast<int>(static_cast<float>(i + 1) * step);
    const Rgb colour{BandChannel(start.r, end.r, i), BandChannel(start.g, end.g, i), BandChannel(start.b, end.b, i)};
    if (vertical) {
      bands.push_back({left, from, right, to, colour});
    } else {
      bands.push_back({from, top, to, bottom, colour});
    }
  }
  return bands;
}

}  // namespace tovane
