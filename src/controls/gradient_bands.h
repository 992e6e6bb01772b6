#pragma once
// The two-colour gradient behind the About box's title line. Where the
// desktop's gradient routine is missing it is painted as 255 solid bands.

#include <vector>

#include "controls/pixel_image.h"

namespace tovane {

struct BandRect {
  int left, top, right, bottom;
  Rgb colour;
};

// The 255 bands (0 to 254) over the rectangle, from `start` at its left (top
// when vertical) to `end`, in the order they are painted: where several
// bands share a pixel column the later one wins.
std::vector<BandRect> GradientBands(int left, int top, int right, int bottom, Rgb start, Rgb end, bool vertical);

// A colour channel as the desktop's gradient routine takes it (16 bits).
inline unsigned GradientChannel(uint8_t channel) { return static_cast<unsigned>(channel) * 256u; }

}  // namespace tovane
