#pragma once
// The look of the round buttons: a small square template with a shaded
// round shape in five colour variants (one per button state), stretched to
// each button's size in nine pieces. Several buttons share one style.

#include <array>

#include "controls/pixel_image.h"

namespace tovane {

// The order of the states everywhere: cells, images, colour arrays.
enum ButtonState : int {
  kStateDisabled = 0,
  kStateNormal = 1,
  kStateChecked = 2,
  kStatePressed = 3,
  kStateHot = 4,
};
inline constexpr int kButtonStateCount = 5;

struct RoundButtonParams {
  double borderWidth = 2.0;
  double radius = 10.0;
  double ringFraction = 0.2;
  double ringShading = 0.5;
  double faceShading = 0.5;
  double highlightX = 0.0;
  double highlightY = -7.0;  // above the centre
  double highlightRadius = 7.0;
  double highlightStrength = 0.4;
  std::array<Rgb, kButtonStateCount> background{};
  std::array<Rgb, kButtonStateCount> ring{};
  std::array<Rgb, kButtonStateCount> face{};
};

// The default parameters; the backgrounds take the desktop's button-face
// colour, which only the window system knows.
RoundButtonParams DefaultRoundButtonParams(Rgb buttonFace);

// Half size e of the template for these parameters: the smallest integer not
// below radius + border/2.
int TemplateHalfSize(const RoundButtonParams& params);

// The template: five cells of (2e+1) x (2e+1) pixels stacked vertically,
// cell j for state j.
PixelImage RenderTemplate(const RoundButtonParams& params);

// One stretch copy of the nine-piece scaling: a source rectangle of the
// template to a destination rectangle of the button's image.
struct StretchPiece {
  int srcX, srcY, srcW, srcH;
  int dstX, dstY, dstW, dstH;
};

// Corner size k of a W x H button: min(e, W/2, H/2).
int CornerSize(int halfSize, int width, int height);

// The nine pieces that make the image of state `state` (rows state*H ...)
// from cell `state` of a template of half size e. Pieces of zero size are
// left out.
std::vector<StretchPiece> NinePieces(int halfSize, int width, int height, int state);

// Copies `piece` from `src` to `dst`, nearest pixel, clipped to both images.
void StretchCopy(const PixelImage& src, PixelImage* dst, const StretchPiece& piece);

// The five state backgrounds of a W x H button (W x 5H pixels), made from a
// template of half size e; the captions are written on them afterwards.
PixelImage ComposeStateImages(const PixelImage& templ, int halfSize, int width, int height);

// A style shared by buttons: the parameters and the template built from
// them on first use.
class RoundButtonStyle {
 public:
  explicit RoundButtonStyle(Rgb buttonFace) : params_(DefaultRoundButtonParams(buttonFace)) {}

  const RoundButtonParams& GetParams() const { return params_; }
  // Takes new parameters; the template is rebuilt on next use and every
  // button that uses the style must rebuild its images (Generation()).
  void SetParams(const RoundButtonParams& params);

  const PixelImage& GetTemplate();
  int HalfSize() { GetTemplate(); return halfSize_; }
  bool TemplateBuilt() const { return built_; }
  // Changes on every SetParams, so that buttons notice a new look.
  unsigned Generation() const { return generation_; }

 private:
  RoundButtonParams params_;
  PixelImage template_;
  int halfSize_ = 0;
  bool built_ = false;
  unsigned generation_ = 0;
};

}  // namespace tovane
