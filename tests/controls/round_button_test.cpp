// The round buttons' template and state images, checked on pixel values.

#include <gtest/gtest.h>

#include "controls/round_button_style.h"

namespace tovane {
namespace {

constexpr Rgb kFace{236, 233, 216};

Rgb Brightened(Rgb c, double factor) {
  return {static_cast<uint8_t>(c.r * factor), static_cast<uint8_t>(c.g * factor), static_cast<uint8_t>(c.b * factor)};
}

TEST(RoundButtonTemplate, DefaultCellsAre23PixelsAndCornersAreBackground) {
  const RoundButtonParams params = DefaultRoundButtonParams(kFace);
  ASSERT_EQ(TemplateHalfSize(params), 11);
  const PixelImage t = RenderTemplate(params);
  ASSERT_EQ(t.width, 23);
  ASSERT_EQ(t.height, 23 * kButtonStateCount);

  for (int j = 0; j < kButtonStateCount; ++j) {
    SCOPED_TRACE(j);
    const int top = j * 23;
    // r = 15.6 at the four corners: outside the ring, pure background.
    EXPECT_EQ(t.at(0, top), kFace);
    EXPECT_EQ(t.at(22, top), kFace);
    EXPECT_EQ(t.at(0, top + 22), kFace);
    EXPECT_EQ(t.at(22, top + 22), kFace);
    // At the centre only the face counts, brightened by the highlight 7
    // pixels above: 1 + 0.4 * (1 - 0.5 * 7 / 7) = 1.2.
    EXPECT_EQ(t.at(11, top + 11), Brightened(params.face[j], 1.2));
    // Nine pixels out lies between the inner radius 8 and the radius 10,
    // where the ring is unshaded (q = 0) and nothing else shows.
    EXPECT_EQ(t.at(11 + 9, top + 11), params.ring[j]);
    EXPECT_EQ(t.at(11, top + 11 - 9), params.ring[j]);
  }
}

TEST(RoundButtonTemplate, ColoursChangedInTheParamsReachOnlyTheirState) {
  RoundButtonParams params = DefaultRoundButtonParams(kFace);
  params.face[kStateHot] = Rgb{255, 128, 128};
  params.ring[kStateHot] = Rgb{255, 64, 64};
  const PixelImage before = RenderTemplate(DefaultRoundButtonParams(kFace));
  const PixelImage after = RenderTemplate(params);
  for (int j = 0; j < kButtonStateCount; ++j) {
    bool same = true;
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 23; ++x) same = same && before.at(x, j * 23 + y) == after.at(x, j * 23 + y);
    EXPECT_EQ(same, j != kStateHot) << "state " << j;
  }
  // The highlight may push a channel past 255: it is limited, not wrapped.
  EXPECT_EQ(after.at(11, kStateHot * 23 + 11), (Rgb{255, 153, 153}));
}

TEST(RoundButtonStyle, BuildsItsTemplateOnceUntilTheParamsChange) {
  RoundButtonStyle style(kFace);
  EXPECT_FALSE(style.TemplateBuilt());
  const unsigned generation = style.Generation();
  EXPECT_EQ(style.GetTemplate().width, 23);
  EXPECT_TRUE(style.TemplateBuilt());

  RoundButtonParams params = style.GetParams();
  params.radius = 15.0;
  style.SetParams(params);
  EXPECT_FALSE(style.TemplateBuilt());
  EXPECT_NE(style.Generation(), generation);
  EXPECT_EQ(style.HalfSize(), 16);
  EXPECT_EQ(style.GetTemplate().width, 33);
}

TEST(RoundButtonImages, ButtonOfTheTemplateSizeIsTheTemplate) {
  const PixelImage t = RenderTemplate(DefaultRoundButtonParams(kFace));
  const PixelImage images = ComposeStateImages(t, 11, 23, 23);
  ASSERT_EQ(images.width, 23);
  ASSERT_EQ(images.height, 23 * kButtonStateCount);
  EXPECT_TRUE(images.pixels == t.pixels);
}

TEST(RoundButtonImages, LowButtonUsesHalfItsHeightForCorners) {
  constexpr int W = 129, H = 15, e = 11;
  EXPECT_EQ(CornerSize(e, W, H), 7);
  const std::vector<StretchPiece> pieces = NinePieces(e, W, H, kStatePressed);
  ASSERT_EQ(pieces.size(), 9u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pieces[i].dstW, 7);
    EXPECT_EQ(pieces[i].dstH, 7);
    EXPECT_EQ(pieces[i].srcW, 11);
  }
  // Side edges and centre are one pixel high; everything lies in image 3.
  EXPECT_EQ(pieces[6].dstH, 1);
  EXPECT_EQ(pieces[7].dstH, 1);
  EXPECT_EQ(pieces[8].dstH, 1);
  EXPECT_EQ(pieces[8].dstW, W - 14);
  for (const StretchPiece& p : pieces) {
    EXPECT_GE(p.dstY, 3 * H);
    EXPECT_LE(p.dstY + p.dstH, 4 * H);
    EXPECT_GE(p.srcY, 3 * 23);
    EXPECT_LE(p.srcY + p.srcH, 4 * 23);
  }

  const RoundButtonParams params = DefaultRoundButtonParams(kFace);
  const PixelImage images = ComposeStateImages(RenderTemplate(params), e, W, H);
  ASSERT_EQ(images.width, W);
  ASSERT_EQ(images.height, 5 * H);
  for (int j = 0; j < kButtonStateCount; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(images.at(0, j * H), kFace);
    EXPECT_EQ(images.at(W - 1, j * H + H - 1), kFace);
    // The middle row is the template's centre pixel.
    EXPECT_EQ(images.at(W / 2, j * H + 7), Brightened(params.face[j], 1.2));
  }
}

TEST(RoundButtonImages, TinyAndEmptyButtonsStayInsideTheirImage) {
  const PixelImage t = RenderTemplate(DefaultRoundButtonParams(kFace));
  EXPECT_EQ(ComposeStateImages(t, 11, 0, 15).pixels.size(), 0u);
  const PixelImage one = ComposeStateImages(t, 11, 1, 1);
  ASSERT_EQ(one.pixels.size(), 5u);
  // k = 0: only the centre piece, the template's centre pixel.
  EXPECT_EQ(one.at(0, kStateNormal), t.at(11, 23 + 11));
}

}  // namespace
}  // namespace tovane
