#pragma once
// Colours and pixel arrays of the painted controls, computed without any
// window system so that their pixels can be checked by tests; the Win32
// side only copies them onto the screen.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovane {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Row-major, top row first.
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  PixelImage() = default;
  PixelImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}
  Rgb& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
  const Rgb& at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

}  // namespace tovane
