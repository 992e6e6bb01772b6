// BMP: the file header's size, held against the bitmap header's pixel
// size, depth and compression: an uncompressed bitmap's rows must fit.

#include <cstdlib>

#include "content/detection.h"
#include "content/detectors.h"

namespace tovane {

// Bytes 6 to 9 are the reserved fields and must be zero. The two letters alone would match too
// much, so the bitmap header's size must also be one of the known ones.
bool LooksBmp(std::span<const uint8_t, kHeadBytes> h) {
  const uint32_t header = uint32_t{h[14]} | uint32_t{h[15]} << 8 | uint32_t{h[16]} << 16 | uint32_t{h[17]} << 24;
  return h[0] == 'B' && h[1] == 'M' && h[6] == 0 && h[7] == 0 && h[8] == 0 && h[9] == 0 &&
         (header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 ||
          header == 124);
}

bool DetectBmp(ContentCursor& in, Detection* out) {
  // Starts after the two signature letters, which are not checked again. The fields are read
  // without a test between them, because a failed read gives 0 and clears ok(), which is checked
  // once below.
  in.Seek(2);
  const uint32_t size = in.U32Le();
  in.Skip(4);
  const uint32_t pixelsAt = in.U32Le();
  const uint32_t header = in.U32Le();
  int64_t width = 0, height = 0;
  uint16_t planes = 0, depth = 0;
  uint32_t compression = 0;
  if (header == 12) {
    width = in.U16Le();
    height = in.U16Le();
    planes = in.U16Le();
    depth = in.U16Le();
  } else {
    width = static_cast<int32_t>(in.U32Le());
    // Signed, since a negative height marks rows stored top down; the checks and the reported
    // height use its absolute value.
    height = static_cast<int32_t>(in.U32Le());
    planes = in.U16Le();
    depth = in.U16Le();
    compression = in.U32Le();
  }
  if (!in.ok() || planes != 1 || width <= 0 || height == 0 || width > 100000 || std::llabs(height) > 100000) return false;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;
  if (compression > 6 || size < 14 + header || pixelsAt < 14 + header || pixelsAt >= size) return false;
  if (compression == 0 || compression == 3) {
    // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
    // 32 bytes.
    const uint64_t row = (static_cast<uint64_t>(width) * depth + 31) / 32 * 4;
    const uint64_t pixels = row * static_cast<uint64_t>(std::llabs(height));
    // Writers pad the end by a few bytes at most.
    if (size - pixelsAt < pixels || size - pixelsAt - pixels > 1024) return false;
  }
  if (size > in.End()) return false;
  out->length = size;
  out->facts.kind = ContentKind::Bmp;
  out->facts.width = static_cast<uint32_t>(width);
  out->facts.height = static_cast<uint32_t>(std::llabs(height));
  return true;
}

}  // namespace tovane
