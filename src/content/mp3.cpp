// MP3 (MPEG audio): an ID3v2 tag, if any, then frame after frame, each
// header's bit rate and sample rate giving where the next one begins, all
// of the first one's version, layer and sample rate; an ID3v1 tag after
// the last frame belongs to the file.

#include <array>

#include "content/detection.h"
#include "content/detectors.h"

namespace tovane {
namespace {

// Frames a file without an ID3v2 tag must have in a row: a frame header is
// easily matched by chance, a run of them is not.
constexpr uint32_t kFramesBare = 16;
constexpr uint32_t kFramesTagged = 4;

struct Frame {
  int version = 0;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int layer = 0;    // 3 layer I, 2 layer II, 1 layer III
  uint32_t rate = 0;
  uint32_t bytes = 0;
  uint32_t samples = 0;
};

constexpr std::array<std::array<uint16_t, 16>, 5> kBitRates = {{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // MPEG-1 layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // MPEG-1 layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // MPEG-1 layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // MPEG-2 layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // MPEG-2 layers II, III
}};
constexpr std::array<std::array<uint32_t, 3>, 4> kSampleRates = {{
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}}};

bool ParseFrame(const uint8_t* p, Frame* f) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  f->version = p[1] >> 3 & 3;
  f->layer = p[1] >> 1 & 3;
  const int bitIndex = p[2] >> 4, rateIndex = p[2] >> 2 & 3, padding = p[2] >> 1 & 1;
  if (f->version == 1 || f->layer == 0 || bitIndex == 0 || bitIndex == 15 || rateIndex == 3 || (p[3] & 3) == 2)
    return false;
  const bool one = f->version == 3;
  const int table = one ? 3 - f->layer : (f->layer == 3 ? 3 : 4);
  const uint32_t bitRate = kBitRates[static_cast<size_t>(table)][static_cast<size_t>(bitIndex)] * 1000u;
  f->rate = kSampleRates[static_cast<size_t>(f->version)][static_cast<size_t>(rateIndex)];
  if (f->layer == 3) {
    f->bytes = (12 * bitRate / f->rate + static_cast<uint32_t>(padding)) * 4;
    f->samples = 384;
  } else {
    const uint32_t factor = f->layer == 1 && !one ? 72 : 144;
    f->bytes = factor * bitRate / f->rate + static_cast<uint32_t>(padding);
    f->samples = f->layer == 1 && !one ? 576 : 1152;
  }
  return f->bytes >= 4;
}

}  // namespace

bool LooksMp3(std::span<const uint8_t, kHeadBytes> h) {
  if (HeadIs(h, 0, "ID3")) return h[3] >= 2 && h[3] <= 4 && (h[6] | h[7] | h[8] | h[9]) < 0x80;
  Frame f;
  return ParseFrame(h.data(), &f);
}

bool DetectMp3(ContentCursor& in, Detection* out) {
  bool tagged = false;
  if (in.Looking("ID3")) {
    in.Skip(5);
    const uint8_t flags = in.U8();
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size = size << 7 | (in.U8() & 0x7F);
    if (!in.ok()) return false;
    in.Skip(size + (flags & 0x10 ? 10u : 0u));
    tagged = true;
  }
  Frame first;
  uint32_t frames = 0;
  uint64_t samples = 0;
  // Each frame moves on by at least 4 bytes: bounded by the cursor's end.
  for (;;) {
    if (in.Ensure(4) < 4) break;
    Frame f;
    if (!ParseFrame(in.Ptr(), &f)) break;
    if (frames > 0 && (f.version != first.version || f.layer != first.layer || f.rate != first.rate)) break;
    if (in.End() - in.Pos() < f.bytes) break;
    if (frames == 0) first = f;
    in.Skip(f.bytes);
    ++frames;
    samples += f.samples;
  }
  if (frames < (tagged ? kFramesTagged : kFramesBare)) return false;
  if (in.Looking("TAG") && in.End() - in.Pos() >= 128) in.Skip(128);
  out->length = in.Pos();
  out->facts.kind = ContentKind::Mp3;
  out->facts.durationMs = samples * 1000 / first.rate;
  return true;
}

}  // namespace tovane
