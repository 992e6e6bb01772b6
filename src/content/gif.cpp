// GIF: the screen descriptor and colour table, then blocks up to the
// trailer: extensions and images, each image's LZW codes checked against
// the code table as it grows.

#include "content/detection.h"
#include "content/detectors.h"

namespace tovane {
namespace {

// Walks one image's LZW data in its sub-blocks; false where a code names
// no entry yet, or the blocks break.
bool LzwData(ContentCursor& in, int minimum) {
  const uint32_t clear = 1u << minimum, stop = clear + 1;
  uint32_t next = stop + 1, size = static_cast<uint32_t>(minimum) + 1;
  bool first = true, done = false;
  uint64_t bits = 0;
  uint32_t held = 0;
  // Each sub-block takes at least one byte: bounded by the cursor's end.
  for (;;) {
    const uint8_t length = in.U8();
    if (!in.ok()) return false;
    if (length == 0) return true;
    if (!in.Need(length)) return false;
    const uint8_t* p = in.Ptr();
    for (uint8_t i = 0; i < length && !done; ++i) {
      bits |= uint64_t{p[i]} << held;
      held += 8;
      while (!done && held >= size) {
        const auto code = static_cast<uint32_t>(bits & ((1u << size) - 1));
        bits >>= size;
        held -= size;
        if (code == clear) {
          next = stop + 1;
          size = static_cast<uint32_t>(minimum) + 1;
          first = true;
        } else if (code == stop) {
          done = true;
        } else if (first) {
          if (code >= clear) return false;
          first = false;
        } else {
          if (code > next) return false;
          if (next < 4096) {
            ++next;
            if (next == (1u << size) && size < 12) ++size;
          }
        }
      }
    }
    in.Skip(length);
  }
}

bool SkipSubBlocks(ContentCursor& in) {
  // Bounded by the cursor's end.
  for (;;) {
    const uint8_t length = in.U8();
    if (!in.ok()) return false;
    if (length == 0) return true;
    in.Skip(length);
  }
}

}  // namespace

bool LooksGif(std::span<const uint8_t, kHeadBytes> h) { return HeadIs(h, 0, "GIF87a") || HeadIs(h, 0, "GIF89a"); }

bool DetectGif(ContentCursor& in, Detection* out) {
  in.Seek(6);
  out->facts.width = in.U16Le();
  out->facts.height = in.U16Le();
  const uint8_t packed = in.U8();
  in.Skip(2);
  if (!in.ok() || out->facts.width == 0 || out->facts.height == 0) return false;
  if (packed & 0x80) in.Skip(3u << ((packed & 7) + 1));
  int images = 0;
  // Each block moves the cursor on: bounded by its end.
  for (;;) {
    const uint64_t blockAt = in.Pos();
    const uint8_t kind = in.U8();
    if (!in.ok()) break;
    if (kind == 0x3B) {
      if (images == 0) return false;
      out->length = in.Pos();
      out->facts.kind = ContentKind::Gif;
      return true;
    }
    bool good = false;
    if (kind == 0x21) {
      in.U8();
      good = SkipSubBlocks(in);
    } else if (kind == 0x2C) {
      in.Skip(8);
      const uint8_t local = in.U8();
      if (local & 0x80) in.Skip(3u << ((local & 7) + 1));
      const uint8_t minimum = in.U8();
      good = in.ok() && minimum >= 2 && minimum <= 8 && LzwData(in, minimum);
      if (good) ++images;
    }
    if (!good) {
      if (images == 0) return false;
      out->length = blockAt;
      out->broken = true;
      out->facts.kind = ContentKind::Gif;
      return true;
    }
  }
  if (images == 0) return false;
  out->length = in.Pos();
  out->broken = true;
  out->facts.kind = ContentKind::Gif;
  return true;
}

}  // namespace tovane
