/*
 * Draws round buttons in two stages. RenderTemplate blends background, ring and face by distance
 * from the centre into one small cell per state, and ComposeStateImages stretches those cells to a
 * button's size through NinePieces and StretchCopy. RoundButtonStyle keeps the template until its
 * parameters change. Stretching needs the half size the template was rendered with, because it
 * fixes the cell height of 2e + 1.
 */
#include "controls/round_button_style.h"

#include <algorithm>
#include <cmath>

namespace tovane {
namespace {

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// Truncated toward zero and limited to a channel. A weight that is not a
// number (radius equal to the inner radius, or an inner radius of 0, in
// hand-made parameters) counts as 0 rather than reaching the conversion.
uint8_t Channel(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(v);
}

}  // namespace

RoundButtonParams DefaultRoundButtonParams(Rgb buttonFace) {
  RoundButtonParams p;
  p.background.fill(buttonFace);
  p.ring = {Rgb{128, 128, 128}, Rgb{164, 128, 128}, Rgb{255, 255, 0}, Rgb{164, 128, 128}, Rgb{164, 128, 128}};
  p.face = {Rgb{128, 128, 128}, Rgb{164, 164, 164}, Rgb{164, 164, 164}, Rgb{64, 64, 64}, Rgb{192, 192, 192}};
  return p;
}

int TemplateHalfSize(const RoundButtonParams& params) {
  // Radius 10 and border 2 give 11, so a cell is 23 pixels wide and its outermost pixels are pure
  // background.
  return static_cast<int>(std::ceil(params.radius + params.borderWidth / 2.0));
}

PixelImage RenderTemplate(const RoundButtonParams& p) {
  const double R = p.radius;
  const double B = p.borderWidth;
  const double c = std::clamp((1.0 - p.ringFraction) * R, 0.0, std::max(R, 0.0));
  const int e = std::max(TemplateHalfSize(p), 0);
  const int cell = 2 * e + 1;
  PixelImage image(cell, cell * kButtonStateCount);
  const double h = p.faceShading;
  // Keeps the radial shading of the face at 1 where it is brightest: the centre for positive
  // shading, the inner radius c for negative.
  const double A = h > 0.0 ? 1.0 : 1.0 + h;

  for (int y = -e; y <= e; ++y) {
    for (int x = -e; x <= e; ++x) {
      const double r = std::sqrt(static_cast<double>(x * x + y * y));
      // The ramp is B / 2 wide and centred on R: with R 10 and B 2 it goes from 0 at 9.5 to 1 at
      // 10.5. The ring's outer ramp mirrors it, so the two sum to 1 across the edge.
      const double wB = Clamp01((r - R) * 2.0 / B + 0.5);
      // Is 1 at c, 0 midway and -1 at R, so a positive ringShading darkens both edges of the ring.
      const double q = (R + c - 2.0 * r) / (R - c);
      const double wR =
          Clamp01((r - c) * 2.0 / B + 0.5) * Clamp01(0.5 - (r - R) * 2.0 / B) * (1.0 - p.ringShading * q * q);
      const double d = std::hypot(x - p.highlightX, y - p.highlightY);
      const double m = std::clamp(1.0 - h * d / p.highlightRadius, -1.0, 1.0);
      const double rc = r / c;
      // May exceed 1: with the default parameters the centre pixel gets 1.2, which turns the hot
      // face's 192 into 230. Channel caps what goes past 255.
      const double wF = Clamp01(0.5 - (r - c) * 2.0 / B) * (A - h * rc * rc) * (1.0 + p.highlightStrength * m);

      for (int j = 0; j < kButtonStateCount; ++j) {
        const Rgb& ring = p.ring[j];
        const Rgb& back = p.background[j];
        const Rgb& face = p.face[j];
        Rgb& out = image.at(x + e, y + e + j * cell);
        out.r = Channel(ring.r * wR + back.r * wB + face.r * wF);
        out.g = Channel(ring.g * wR + back.g * wB + face.g * wF);
        out.b = Channel(ring.b * wR + back.b * wB + face.b * wF);
      }
    }
  }
  return image;
}

int CornerSize(int halfSize, int width, int height) { return std::min({halfSize, width / 2, height / 2}); }

std::vector<StretchPiece> NinePieces(int e, int W, int H, int state) {
  // With e 11 and a 40 x 16 button, k is 8, midW 24 and midH 0: the side edges and the centre drop
  // out and six pieces remain.
  const int k = CornerSize(e, W, H);
  const int cellTop = state * (2 * e + 1);
  const int imageTop = state * H;
  const int midW = W - 2 * k;
  const int midH = H - 2 * k;
  const std::array<StretchPiece, 9> all{{
      // corners
      {0, cellTop, e, e, 0, imageTop, k, k},
      {e + 1, cellTop, e, e, W - k, imageTop, k, k},
      {0, cellTop + e + 1, e, e, 0, imageTop + H - k, k, k},
      {e + 1, cellTop + e + 1, e, e, W - k, imageTop + H - k, k, k},
      // top and bottom edges: the cell's middle column
      {e, cellTop, 1, e, k, imageTop, midW, k},
      {e, cellTop + e + 1, 1, e, k, imageTop + H - k, midW, k},
      // left and right edges: the cell's middle row
      {0, cellTop + e, e, 1, 0, imageTop + k, k, midH},
      {e + 1, cellTop + e, e, 1, W - k, imageTop + k, k, midH},
      // the rest: the centre pixel
      {e, cellTop + e, 1, 1, k, imageTop + k, midW, midH},
  }};
  std::vector<StretchPiece> pieces;
  for (const StretchPiece& piece : all) {
    if (piece.dstW > 0 && piece.dstH > 0 && piece.srcW > 0 && piece.srcH > 0) pieces.push_back(piece);
  }
  return pieces;
}

void StretchCopy(const PixelImage& src, PixelImage* dst, const StretchPiece& piece) {
  for (int dy = 0; dy < piece.dstH; ++dy) {
    const int ty = piece.dstY + dy;
    // Rounds down, so a source one pixel high gives its single row for every dy; this is how the
    // side edges repeat the cell's middle row.
    const int sy = piece.srcY + dy * piece.srcH / piece.dstH;
    if (ty < 0 || ty >= dst->height || sy < 0 || sy >= src.height) continue;
    for (int dx = 0; dx < piece.dstW; ++dx) {
      const int tx = piece.dstX + dx;
      const int sx = piece.srcX + dx * piece.srcW / piece.dstW;
      if (tx < 0 || tx >= dst->width || sx < 0 || sx >= src.width) continue;
      dst->at(tx, ty) = src.at(sx, sy);
    }
  }
}

PixelImage ComposeStateImages(const PixelImage& templ, int e, int W, int H) {
  if (W <= 0 || H <= 0) return {};
  PixelImage images(W, H * kButtonStateCount);
  for (int j = 0; j < kButtonStateCount; ++j) {
    for (const StretchPiece& piece : NinePieces(e, W, H, j)) StretchCopy(templ, &images, piece);
  }
  return images;
}

void RoundButtonStyle::SetParams(const RoundButtonParams& params) {
  params_ = params;
  built_ = false;
  ++generation_;
}

const PixelImage& RoundButtonStyle::GetTemplate() {
  if (!built_) {
    template_ = RenderTemplate(params_);
    // Updated together with the template, so that HalfSize() matches the cells GetTemplate()
    // returns.
    halfSize_ = TemplateHalfSize(params_);
    built_ = true;
  }
  return template_;
}

}  // namespace tovane
