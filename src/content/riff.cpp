// RIFF: AVI (with the further RIFF AVIX parts of a large one), WAV and
// WebP. The size in the RIFF header is the end; the chunks inside must
// fill it exactly.

#include <algorithm>

#include "content/detection.h"
#include "content/detectors.h"

namespace tovane {
namespace {

bool ChunkId(const uint8_t* id) {
  for (int i = 0; i < 4; ++i)
    if (id[i] < 0x20 || id[i] > 0x7E) return false;
  return true;
}

// Walks the chunks of [from, to): each id printable, each size inside.
// The last may run short by its pad byte.
bool Chunks(ContentCursor& in, uint64_t from, uint64_t to, uint32_t most) {
  in.Seek(from);
  for (uint32_t count = 0; in.Pos() < to; ++count) {
    if (count >= most || to - in.Pos() < 8 || !in.Need(8) || !ChunkId(in.Ptr())) return false;
    in.Skip(4);
    const uint32_t size = in.U32Le();
    const uint64_t next = in.Pos() + size + (size & 1);
    if (next > to + 1) return false;
    in.Seek(std::min(next, to));
  }
  return in.ok();
}

uint32_t U24(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16; }

void WebpSize(ContentCursor& in, Detection* out) {
  uint8_t b[30] = {};
  if (!in.PeekAt(12, sizeof b, b)) return;
  if (std::equal(b, b + 4, "VP8X")) {
    out->facts.width = U24(b + 12) + 1;
    out->facts.height = U24(b + 15) + 1;
  } else if (std::equal(b, b + 4, "VP8L") && b[8] == 0x2F) {
    const uint32_t bits = uint32_t{b[9]} | uint32_t{b[10]} << 8 | uint32_t{b[11]} << 16 | uint32_t{b[12]} << 24;
    out->facts.width = (bits & 0x3FFF) + 1;
    out->facts.height = (bits >> 14 & 0x3FFF) + 1;
  } else if (std::equal(b, b + 4, "VP8 ") && b[11] == 0x9D && b[12] == 0x01 && b[13] == 0x2A) {
    out->facts.width = (b[14] | b[15] << 8) & 0x3FFF;
    out->facts.height = (b[16] | b[17] << 8) & 0x3FFF;
  }
}

void WavFacts(ContentCursor& in, uint64_t end, Detection* out) {
  in.Seek(12);
  uint32_t byteRate = 0;
  // Bounded by the walk that came before.
  while (in.Pos() + 8 <= end && in.ok()) {
    uint8_t id[4] = {};
    in.PeekAt(in.Pos(), 4, id);
    in.Skip(4);
    const uint32_t size = in.U32Le();
    const uint64_t data = in.Pos();
    if (std::equal(id, id + 4, "fmt ") && size >= 16) {
      in.Skip(8);
      byteRate = in.U32Le();
    } else if (std::equal(id, id + 4, "data") && byteRate > 0) {
      out->facts.durationMs = uint64_t{size} * 1000 / byteRate;
    }
    in.Seek(data + size + (size & 1));
  }
}

void AviFacts(ContentCursor& in, Detection* out) {
  // RIFF AVI, LIST hdrl, avih: microseconds a frame, frames, ... width, height.
  uint8_t b[64] = {};
  if (!in.PeekAt(12, sizeof b, b) || !std::equal(b, b + 4, "LIST") || !std::equal(b + 8, b + 12, "hdrl") ||
      !std::equal(b + 12, b + 16, "avih"))
    return;
  const auto u32 = [&b](size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
  };
  out->facts.durationMs = uint64_t{u32(20)} * u32(36) / 1000;
  out->facts.width = u32(52);
  out->facts.height = u32(56);
}

}  // namespace

bool LooksRiff(std::span<const uint8_t, kHeadBytes> h) {
  return HeadIs(h, 0, "RIFF") && (HeadIs(h, 8, "AVI ") || HeadIs(h, 8, "WAVE") || HeadIs(h, 8, "WEBP"));
}

bool DetectRiff(ContentCursor& in, Detection* out) {
  uint8_t form[4] = {};
  in.Seek(4);
  const uint32_t size = in.U32Le();
  if (!in.PeekAt(8, 4, form) || size < 4) return false;
  uint64_t end = 8 + uint64_t{size};
  if (end > in.End()) return false;
  if (!Chunks(in, 12, end, 1u << 20)) return false;
  const bool avi = std::equal(form, form + 4, "AVI ");
  if (avi) {
    // An OpenDML AVI goes on in RIFF AVIX parts.
    for (int part = 0; part < 4096; ++part) {
      uint8_t next[12] = {};
      const uint64_t at = end + (end & 1);
      if (!in.PeekAt(at, 12, next) || !std::equal(next, next + 4, "RIFF") || !std::equal(next + 8, next + 12, "AVIX"))
        break;
      const uint64_t partEnd = at + 8 + (uint32_t{next[4]} | uint32_t{next[5]} << 8 | uint32_t{next[6]} << 16 |
                                         uint32_t{next[7]} << 24);
      if (partEnd > in.End() || !Chunks(in, at + 12, partEnd, 1u << 20)) break;
      end = partEnd;
    }
  }
  // The pad byte of an odd size belongs to the file where it is there.
  out->length = end;
  if (std::equal(form, form + 4, "WEBP")) {
    uint8_t first[4] = {};
    if (!in.PeekAt(12, 4, first) || !(std::equal(first, first + 4, "VP8 ") || std::equal(first, first + 4, "VP8L") ||
                                      std::equal(first, first + 4, "VP8X")))
      return false;
    out->facts.kind = ContentKind::Webp;
    WebpSize(in, out);
  } else if (avi) {
    out->facts.kind = ContentKind::Avi;
    AviFacts(in, out);
  } else {
    out->facts.kind = ContentKind::Wav;
    WavFacts(in, end, out);
  }
  return true;
}

}  // namespace tovane
