// The worker-side progress position and the messages it lets through.

#include <gtest/gtest.h>

#include <vector>

#include "controls/progress_coalescer.h"

namespace tovane {
namespace {

// 300000 steps over 200 pixels make 1500 steps a pixel, hence 200 messages, the last one at the
// very end of the range.
TEST(ProgressCoalescer, ARecordPerStepSendsAboutOneMessagePerPixel) {
  ProgressCoalescer bar;
  const auto range = bar.SetRange(0, 300000, 200);
  EXPECT_EQ(range.low, 0);
  EXPECT_EQ(range.high, 300000);
  bar.SetStep(1);
  std::vector<int32_t> sent;
  for (int i = 0; i < 300000; ++i)
    if (auto v = bar.StepIt()) sent.push_back(*v);
  EXPECT_EQ(sent.size(), 200u);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), 300000);  // the full bar is shown
  // Strictly rising: no position is sent twice.
  for (size_t i = 1; i < sent.size(); ++i) EXPECT_GT(sent[i], sent[i - 1]);
  EXPECT_EQ(bar.position(), 300000);

  // The end of a scan puts the bar back to 0, once.
  EXPECT_EQ(bar.SetPosition(0), std::optional<int32_t>(0));
  EXPECT_EQ(bar.SetPosition(0), std::nullopt);
}

// A pixel is 10 units here. Setting a position skips that threshold and is held back only if the
// value was already sent.
TEST(ProgressCoalescer, ExplicitPositionsAreExactStepsPastTheEndAreNot) {
  ProgressCoalescer bar;
  bar.SetRange(0, 1000, 100);
  EXPECT_EQ(bar.SetPosition(3), std::optional<int32_t>(3));  // below one pixel, still sent
  EXPECT_EQ(bar.SetPosition(3), std::nullopt);
  bar.SetStep(500);
  EXPECT_EQ(bar.StepIt(), std::optional<int32_t>(503));
  EXPECT_EQ(bar.StepIt(), std::optional<int32_t>(1000));  // clamped to the range
  EXPECT_EQ(bar.StepIt(), std::nullopt);
  // Only the sent value is clamped; the position itself runs on to 3 + 3 * 500 = 1503.
  EXPECT_EQ(bar.position(), 1503);
}

// 15 GiB shifted by 2 is 4026531840, too much for int32_t; shifted by 3 it is 2013265920, which
// fits. One GiB covers 20 of the 300 pixels, so each advance must send.
TEST(ProgressCoalescer, ByteCountsBeyond32BitsAreScaled) {
  ProgressCoalescer bar;
  constexpr int64_t kGiB = 1LL << 30;
  const auto range = bar.SetRange(0, 15 * kGiB, 300);
  EXPECT_EQ(bar.shift(), 3);
  EXPECT_EQ(range.high, static_cast<int32_t>(15 * kGiB >> 3));
  for (int i = 1; i <= 15; ++i) {
    const auto v = bar.Advance(kGiB);
    ASSERT_TRUE(v.has_value()) << i;
    EXPECT_EQ(*v, static_cast<int32_t>(i * kGiB >> 3));
  }
}

TEST(ProgressCoalescer, EmptyRangeShowsNothing) {
  ProgressCoalescer bar;
  const auto range = bar.SetRange(5, 5, 0);
  EXPECT_EQ(range.low, 5);
  EXPECT_EQ(range.high, 5);
  bar.SetStep(1);
  EXPECT_EQ(bar.StepIt(), std::nullopt);
  // An upper end below the lower one is raised to it, making the range empty.
  const auto reversed = bar.SetRange(10, 2, 100);
  EXPECT_EQ(reversed.high, 10);
}

}  // namespace
}  // namespace tovane
