#include "ntfs/lznt1.h"

#include <algorithm>
#include <cstring>

namespace tovane {
namespace {

constexpr uint16_t kChunkSizeMask = 0x0FFF;
constexpr uint16_t kChunkCompressed = 0x8000;

// Decodes the tokens of one compressed chunk into `out` (the chunk's own
// window: back-references never reach before its first byte).
bool DecompressChunk(std::span<const uint8_t> in, std::span<uint8_t> out, size_t* produced) {
  size_t ip = 0;
  size_t op = 0;
  while (ip < in.size()) {  // each pass consumes at least the flag byte
    const uint8_t flags = in[ip++];
    for (int bit = 0; bit < 8 && ip < in.size(); ++bit) {
      if ((flags & (1u << bit)) == 0) {
        if (op >= out.size()) return false;
        out[op++] = in[ip++];
        continue;
      }
      if (in.size() - ip < 2) return false;
      const uint16_t token = static_cast<uint16_t>(in[ip] | (in[ip + 1] << 8));
      ip += 2;
      if (op == 0) return false;
      // The further into the chunk, the more bits the offset takes: 4 bits
      // up to position 16, one more at every doubling, 12 at 2048 and on.
      unsigned lengthBits = 12;
      for (size_t p = op - 1; p >= 0x10; p >>= 1) --lengthBits;
      const size_t offset = (token >> lengthBits) + 1u;
      const size_t length = (token & ((1u << lengthBits) - 1u)) + 3u;
      if (offset > op || length > out.size() - op) return false;
      // Byte by byte: an overlapping copy repeats the bytes just written.
      for (size_t k = 0; k < length; ++k, ++op) out[op] = out[op - offset];
    }
  }
  *produced = op;
  return true;
}

}  // namespace

bool Lznt1Decompress(std::span<const uint8_t> in, std::span<uint8_t> out, size_t* produced) {
  size_t ip = 0;
  size_t op = 0;
  size_t pendingPad = 0;  // zeros owed by a short chunk, due if another follows
  *produced = 0;
  // Every chunk consumes at least its two header bytes.
  while (in.size() - ip >= 2) {
    const uint16_t header = static_cast<uint16_t>(in[ip] | (in[ip + 1] << 8));
    if (header == 0) break;
    ip += 2;
    const size_t size = (header & kChunkSizeMask) + 1u;
    if (size > in.size() - ip) return false;
    if (pendingPad > 0) {
      if (pendingPad > out.size() - op) return false;
      std::memset(&out[op], 0, pendingPad);
      op += pendingPad;
      pendingPad = 0;
    }
    const auto data = in.subspan(ip, size);
    ip += size;
    const auto window = out.subspan(op, std::min(kLznt1ChunkSize, out.size() - op));
    size_t got = 0;
    if ((header & kChunkCompressed) != 0) {
      if (!DecompressChunk(data, window, &got)) return false;
    } else {
      if (data.size() > window.size()) return false;
      std::memcpy(window.data(), data.data(), data.size());
      got = data.size();
    }
    op += got;
    pendingPad = kLznt1ChunkSize - got;
  }
  *produced = op;
  return true;
}

}  // namespace tovane
