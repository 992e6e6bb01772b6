// FLAC: the metadata blocks from STREAMINFO on, then frame after frame:
// a frame's end is where the CRC-16 of its bytes comes out right and the
// next frame's header (with its CRC-8) begins, or the stream's last sample
// is reached.

#include <array>

#include "content/detection.h"
#include "content/detectors.h"

namespace tovane {
namespace {

constexpr uint64_t kMostFrameBytes = uint64_t{16} << 20;

constexpr std::array<uint8_t, 256> Crc8Table() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    auto c = static_cast<uint8_t>(i);
    for (int k = 0; k < 8; ++k) c = static_cast<uint8_t>(c & 0x80 ? (c << 1) ^ 0x07 : c << 1);
    t[static_cast<size_t>(i)] = c;
  }
  return t;
}
constexpr std::array<uint16_t, 256> Crc16Table() {
  std::array<uint16_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    auto c = static_cast<uint16_t>(i << 8);
    for (int k = 0; k < 8; ++k) c = static_cast<uint16_t>(c & 0x8000 ? (c << 1) ^ 0x8005 : c << 1);
    t[static_cast<size_t>(i)] = c;
  }
  return t;
}
constexpr auto kCrc8 = Crc8Table();
constexpr auto kCrc16 = Crc16Table();

// A frame header at `p` (at least 16 bytes): its block size in samples, or
// 0 where it is none (its CRC-8 included).
uint32_t FrameHeader(const uint8_t* p) {
  if (p[0] != 0xFF || (p[1] & 0xFE) != 0xF8) return 0;
  const int sizeCode = p[2] >> 4, rateCode = p[2] & 15;
  if (sizeCode == 0 || rateCode == 15 || (p[3] >> 4) > 10 || (p[3] & 1) || ((p[3] >> 1) & 7) == 3 ||
      ((p[3] >> 1) & 7) == 7)
    return 0;
  size_t at = 4;
  // The frame or sample number, UTF-8 coded.
  int extra = 0;
  if (p[at] < 0x80) extra = 0;
  else if ((p[at] & 0xE0) == 0xC0) extra = 1;
  else if ((p[at] & 0xF0) == 0xE0) extra = 2;
  else if ((p[at] & 0xF8) == 0xF0) extra = 3;
  else if ((p[at] & 0xFC) == 0xF8) extra = 4;
  else if ((p[at] & 0xFE) == 0xFC) extra = 5;
  else if (p[at] == 0xFE) extra = 6;
  else return 0;
  ++at;
  for (int i = 0; i < extra; ++i, ++at)
    if ((p[at] & 0xC0) != 0x80) return 0;
  uint32_t block = 0;
  if (sizeCode == 1) block = 192;
  else if (sizeCode <= 5) block = 576u << (sizeCode - 2);
  else if (sizeCode == 6) block = p[at++] + 1u;
  else if (sizeCode == 7) {
    block = (uint32_t{p[at]} << 8 | p[at + 1]) + 1u;
    at += 2;
  } else block = 256u << (sizeCode - 8);
  if (rateCode == 12) at += 1;
  else if (rateCode == 13 || rateCode == 14) at += 2;
  uint8_t crc = 0;
  for (size_t i = 0; i < at; ++i) crc = kCrc8[crc ^ p[i]];
  return crc == p[at] ? block : 0;
}

}  // namespace

bool LooksFlac(std::span<const uint8_t, kHeadBytes> h) {
  return HeadIs(h, 0, "fLaC") && (h[4] & 0x7F) == 0 && h[5] == 0 && h[6] == 0 && h[7] == 34;
}

bool DetectFlac(ContentCursor& in, Detection* out) {
  in.Seek(8);
  uint8_t info[34] = {};
  if (!in.PeekAt(8, 34, info)) return false;
  const uint32_t rate = uint32_t{info[10]} << 12 | uint32_t{info[11]} << 4 | info[12] >> 4;
  const uint64_t total = (uint64_t{info[13]} & 15) << 32 | uint32_t{info[14]} << 24 | uint32_t{info[15]} << 16 |
                         uint32_t{info[16]} << 8 | info[17];
  const uint32_t maxFrame = uint32_t{info[7]} << 16 | uint32_t{info[8]} << 8 | info[9];
  if (rate == 0) return false;
  // The metadata blocks: STREAMINFO and the rest, up to the last.
  in.Seek(4);
  for (int blocks = 0;; ++blocks) {
    const uint8_t header = in.U8();
    const uint32_t length = in.U24Be();
    if (!in.ok() || blocks > 1024 || (header & 0x7F) == 127) return false;
    in.Skip(length);
    if (header & 0x80) break;
  }
  const uint64_t most = maxFrame > 0 ? uint64_t{maxFrame} + 16 : kMostFrameBytes;
  uint64_t samples = 0;
  uint32_t frames = 0;
  uint8_t next[16] = {};
  // Each frame moves on by at least its header: bounded by the cursor's end.
  while (total == 0 || samples < total) {
    const uint64_t frameAt = in.Pos();
    if (!in.PeekAt(frameAt, 16, next)) break;
    const uint32_t block = FrameHeader(next);
    if (block == 0) break;
    const bool last = total != 0 && samples + block >= total;
    uint16_t crc = 0;
    uint64_t end = 0;
    // The running CRC of the frame's bytes comes to 0 with its own CRC in;
    // where it does, the next frame must begin (or the stream end).
    for (uint64_t pos = frameAt; pos - frameAt < most;) {
      in.Seek(pos);
      const size_t take = in.Ensure(4096);
      if (take == 0) break;
      const uint8_t* p = in.Ptr();
      size_t i = 0;
      bool candidate = false;
      for (; i < take; ++i) {
        crc = static_cast<uint16_t>(crc << 8 ^ kCrc16[(crc >> 8) ^ p[i]]);
        if (crc == 0 && pos + i + 1 - frameAt >= 8) {
          candidate = true;
          ++i;
          break;
        }
      }
      pos += i;
      if (!candidate) continue;
      uint8_t following[16] = {};
      const bool more = in.PeekAt(pos, 16, following);
      if (last || (total == 0 && !more) || (more && FrameHeader(following) != 0)) {
        end = pos;
        break;
      }
    }
    if (end == 0) break;
    in.Seek(end);
    samples += block;
    ++frames;
  }
  if (frames == 0) return false;
  out->length = in.Pos();
  out->broken = total != 0 && samples < total;
  out->facts.kind = ContentKind::Flac;
  out->facts.durationMs = (total != 0 ? total : samples) * 1000 / rate;
  return true;
}

}  // namespace tovane
