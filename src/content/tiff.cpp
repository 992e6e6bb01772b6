// TIFF and the camera RAW files built on it (CR2, NEF, ARW, DNG, ORF,
// PEF, RW2): the end is the furthest strip, tile, embedded JPEG or IFD,
// never the preview's end. A strip whose length is not given leaves the
// end unknown: the file is said to break there.

#include <algorithm>
#include <string>

#include "content/detection.h"
#include "content/detectors.h"
#include "content/tiff_walk.h"

namespace tovane {
namespace {

// Classic TIFF's offsets are 32-bit.
constexpr uint64_t kTiffLimit = uint64_t{1} << 32;

ContentKind KindOf(std::span<const uint8_t, 16> h, const TiffWalk& walk) {
  if (walk.dng) return ContentKind::Dng;
  if ((h[2] == 'R' && (h[3] == 'O' || h[3] == 'S')) || (h[0] == 'M' && h[2] == 'O' && h[3] == 'R'))
    return ContentKind::Orf;
  if (h[2] == 0x55 && h[3] == 0) return ContentKind::Rw2;
  if (h[8] == 'C' && h[9] == 'R' && h[10] == 2) return ContentKind::Cr2;
  std::string make = walk.make;
  std::transform(make.begin(), make.end(), make.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  if (make.starts_with("NIKON")) return ContentKind::Nef;
  if (make.starts_with("SONY")) return ContentKind::Arw;
  if (make.starts_with("PENTAX") || make.starts_with("RICOH")) return ContentKind::Pef;
  return ContentKind::Tiff;
}

}  // namespace

bool LooksTiff(std::span<const uint8_t, kHeadBytes> h) {
  const bool little = h[0] == 'I' && h[1] == 'I' &&
                      ((h[2] == 42 && h[3] == 0) || (h[2] == 'R' && (h[3] == 'O' || h[3] == 'S')) ||
                       (h[2] == 0x55 && h[3] == 0));
  const bool big = h[0] == 'M' && h[1] == 'M' && ((h[2] == 0 && h[3] == 42) || (h[2] == 'O' && h[3] == 'R'));
  return little || big;
}

bool DetectTiff(ContentCursor& in, Detection* out) {
  uint8_t head[16] = {};
  if (!in.PeekAt(0, 16, head)) return false;
  const uint64_t limit = std::min(kTiffLimit, in.End());
  const TiffRead read = [&in, limit](uint64_t at, size_t n, uint8_t* dst) {
    return at <= limit && limit - at >= n && n <= ContentCursor::kMaxNeed && in.PeekAt(at, n, dst);
  };
  TiffWalk walk;
  if (!WalkTiff(read, limit, true, &walk) || !walk.hasImageData) return false;
  out->length = walk.end;
  out->broken = walk.dataLengthUnknown;
  out->facts.kind = KindOf(std::span<const uint8_t, 16>(head, 16), walk);
  out->facts.width = walk.width;
  out->facts.height = walk.height;
  out->facts.camera = walk.model;
  out->made = walk.taken;
  return true;
}

}  // namespace tovane
