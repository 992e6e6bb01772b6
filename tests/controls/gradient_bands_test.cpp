// The band fill that stands in for the desktop's gradient routine.

#include <gtest/gtest.h>

#include <vector>

#include "controls/gradient_bands.h"

namespace tovane {
namespace {

// Paints the bands into one row of pixels, later bands over earlier ones.
std::vector<Rgb> PaintRow(const std::vector<BandRect>& bands, int width, Rgb unpainted) {
  std::vector<Rgb> row(static_cast<size_t>(width), unpainted);
  for (const BandRect& b : bands)
    for (int x = b.left; x < b.right; ++x)
      if (x >= 0 && x < width) row[static_cast<size_t>(x)] = b.colour;
  return row;
}

TEST(GradientBands, OnePixelBandsStepEvenlyOn255Pixels) {
  const Rgb start{255, 0, 255}, end{0, 255, 0};
  const std::vector<BandRect> bands = GradientBands(0, 0, 255, 8, start, end, false);
  ASSERT_EQ(bands.size(), 255u);
  for (int i = 0; i < 255; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bands[i].left, i);
    EXPECT_EQ(bands[i].right, i + 1);
    EXPECT_EQ(bands[i].top, 0);
    EXPECT_EQ(bands[i].bottom, 8);
    const auto up = static_cast<uint8_t>(i), down = static_cast<uint8_t>(255 - i);
    EXPECT_EQ(bands[i].colour, (Rgb{down, up, down}));
  }
}

TEST(GradientBands, NarrowControlSharesColumnsAndTheLaterBandWins) {
  const Rgb start{255, 0, 255}, end{236, 233, 216};
  const Rgb unpainted{1, 2, 3};
  const std::vector<BandRect> bands = GradientBands(0, 0, 100, 8, start, end, false);
  ASSERT_EQ(bands.size(), 255u);
  const std::vector<Rgb> row = PaintRow(bands, 100, unpainted);
  // Bands meet without gaps or overlaps, start at the left edge and never
  // pass the right one.
  EXPECT_EQ(bands.front().left, 0);
  for (size_t i = 1; i < bands.size(); ++i) EXPECT_EQ(bands[i].left, bands[i - 1].right);
  EXPECT_LE(bands.back().right, 100);
  // Column 0 takes the colour of the last band that covers it, band 2.
  EXPECT_EQ(row[0], bands[2].colour);
  EXPECT_EQ(row[0], (Rgb{254, 1, 254}));
  // Colours only move from the start towards the end colour.
  for (int x = 1; x < bands.back().right; ++x) {
    EXPECT_LE(row[x].r, row[x - 1].r);
    EXPECT_GE(row[x].g, row[x - 1].g);
  }
}

TEST(GradientBands, VerticalBandsSpanTheWidth) {
  const std::vector<BandRect> bands = GradientBands(5, 10, 50, 265, Rgb{0, 0, 0}, Rgb{255, 255, 255}, true);
  ASSERT_EQ(bands.size(), 255u);
  for (int i = 0; i < 255; ++i) {
    EXPECT_EQ(bands[i].left, 5);
    EXPECT_EQ(bands[i].right, 50);
    EXPECT_EQ(bands[i].top, 10 + i);
    EXPECT_EQ(bands[i].colour.g, i);
  }
}

TEST(GradientBands, ChannelsWidenTo16Bits) {
  EXPECT_EQ(GradientChannel(0), 0u);
  EXPECT_EQ(GradientChannel(255), 0xFF00u);
}

}  // namespace
}  // namespace tovane
