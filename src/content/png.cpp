// PNG: the signature, IHDR first, every chunk's CRC, and IEND as the end.
// A chunk whose CRC fails ends the file there, said as a break.

#include <vector>

#include "content/detection.h"
#include "content/detectors.h"
#include "disk/crc32.h"

namespace tovane {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t kMostChunkBytes = 0x7FFFFFFF;

bool ChunkType(const uint8_t* t) {
  for (int i = 0; i < 4; ++i)
    if (!((t[i] >= 'A' && t[i] <= 'Z') || (t[i] >= 'a' && t[i] <= 'z'))) return false;
  return true;
}

// The CRC of the chunk's type and data, read `length` bytes on from the
// type; the cursor ends after the data.
uint32_t ChunkCrc(ContentCursor& in, uint32_t length) {
  uint32_t crc = 0;
  uint64_t left = uint64_t{length} + 4;
  // Each pass takes what the window holds; bounded by the chunk's length.
  while (left > 0 && in.ok()) {
    const size_t take = in.Ensure(static_cast<size_t>(std::min<uint64_t>(left, ContentCursor::kMaxNeed)));
    if (take == 0) break;
    crc = Crc32(std::span<const uint8_t>(in.Ptr(), take), crc);
    in.Skip(take);
    left -= take;
  }
  if (left > 0) in.Need(1);  // past the end: !ok()
  return crc;
}

}  // namespace

bool LooksPng(std::span<const uint8_t, kHeadBytes> h) {
  return std::equal(std::begin(kSignature), std::end(kSignature), h.begin()) && HeadU32Be(h, 8) == 13 &&
         HeadIs(h, 12, "IHDR");
}

bool DetectPng(ContentCursor& in, Detection* out) {
  in.Seek(8);
  bool first = true;
  // Each chunk takes at least 12 bytes: bounded by the cursor's end.
  for (;;) {
    const uint64_t chunkAt = in.Pos();
    const uint32_t length = in.U32Be();
    if (!in.Need(4)) break;
    const uint8_t* type = in.Ptr();
    const bool end = std::equal(type, type + 4, "IEND");
    const bool header = std::equal(type, type + 4, "IHDR");
    if (length > kMostChunkBytes || !ChunkType(type) || first != header) {
      if (first) return false;
      out->length = chunkAt;
      out->broken = true;
      break;
    }
    if (header) {
      uint8_t ihdr[17] = {};
      if (!in.PeekAt(in.Pos(), sizeof ihdr, ihdr)) return false;
      out->facts.width = uint32_t{ihdr[4]} << 24 | uint32_t{ihdr[5]} << 16 | uint32_t{ihdr[6]} << 8 | ihdr[7];
      out->facts.height = uint32_t{ihdr[8]} << 24 | uint32_t{ihdr[9]} << 16 | uint32_t{ihdr[10]} << 8 | ihdr[11];
      const uint8_t depth = ihdr[12], color = ihdr[13];
      if (out->facts.width == 0 || out->facts.height == 0 || ihdr[14] != 0 || ihdr[15] != 0 || ihdr[16] > 1 ||
          (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) ||
          (color != 0 && color != 2 && color != 3 && color != 4 && color != 6))
        return false;
    }
    const uint32_t crc = ChunkCrc(in, length);
    const uint32_t stored = in.U32Be();
    if (!in.ok() || crc != stored) {
      if (first) return false;
      out->length = chunkAt;
      out->broken = true;
      break;
    }
    first = false;
    if (end) {
      out->length = in.Pos();
      break;
    }
  }
  if (first) return false;
  if (out->length == 0) {
    out->length = in.Pos();
    out->broken = true;
  }
  out->facts.kind = ContentKind::Png;
  return true;
}

}  // namespace tovane
