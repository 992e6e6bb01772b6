// FLAC: the metadata blocks from STREAMINFO on, then frame after frame up
// to the stream's last sample: each frame's subframes decoded (no samples
// computed) to find where it ends, and its CRC-16 checked there.

#include <algorithm>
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

struct FrameHeader {
  uint32_t block = 0;     // samples a channel
  uint32_t bits = 0;      // a sample's bits (0: STREAMINFO's)
  uint32_t channels = 0;
  uint32_t assignment = 0;
  size_t bytes = 0;       // the header with its CRC-8
};

// A frame header at `p` (at least 16 bytes), its CRC-8 checked. False where
// it is none.
bool ParseHeader(const uint8_t* p, FrameHeader* h) {
  if (p[0] != 0xFF || (p[1] & 0xFE) != 0xF8) return false;
  const int sizeCode = p[2] >> 4, rateCode = p[2] & 15;
  h->assignment = p[3] >> 4;
  const int bitsCode = (p[3] >> 1) & 7;
  if (sizeCode == 0 || rateCode == 15 || h->assignment > 10 || (p[3] & 1) || bitsCode == 3) return false;
  constexpr uint32_t kBits[8] = {0, 8, 12, 0, 16, 20, 24, 32};
  h->bits = kBits[bitsCode];
  h->channels = h->assignment < 8 ? h->assignment + 1 : 2;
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
  else return false;
  ++at;
  for (int i = 0; i < extra; ++i, ++at)
    if ((p[at] & 0xC0) != 0x80) return false;
  if (sizeCode == 1) h->block = 192;
  else if (sizeCode <= 5) h->block = 576u << (sizeCode - 2);
  else if (sizeCode == 6) h->block = p[at++] + 1u;
  else if (sizeCode == 7) {
    h->block = (uint32_t{p[at]} << 8 | p[at + 1]) + 1u;
    at += 2;
  } else h->block = 256u << (sizeCode - 8);
  if (rateCode == 12) at += 1;
  else if (rateCode == 13 || rateCode == 14) at += 2;
  uint8_t crc = 0;
  for (size_t i = 0; i < at; ++i) crc = kCrc8[crc ^ p[i]];
  h->bytes = at + 1;
  return crc == p[at];
}

// Bits of a frame, most significant first, from the cursor; reading past
// `end` fails.
class Bits {
 public:
  Bits(ContentCursor& in, uint64_t end) : in_(in), end_(end) {}
  bool ok() const { return ok_; }
  uint64_t Get(uint32_t n) {
    uint64_t v = 0;
    // Bounded by n: each pass takes up to what the buffer holds.
    while (n > 0 && ok_) {
      if (held_ == 0 && !Load()) return 0;
      const uint32_t take = std::min(n, held_);
      v = take == 64 ? buffer_ : (v << take) | (buffer_ >> (64 - take));
      buffer_ = take == 64 ? 0 : buffer_ << take;
      held_ -= take;
      n -= take;
    }
    return v;
  }
  // Zeros up to a one: their count.
  uint64_t Unary() {
    uint64_t zeros = 0;
    // Bounded by the frame's end: each pass takes what the buffer holds.
    for (;;) {
      if (held_ == 0 && !Load()) return 0;
      if (buffer_ == 0) {
        zeros += held_;
        held_ = 0;
        continue;
      }
      const auto lead = static_cast<uint32_t>(__builtin_clzll(buffer_));
      if (lead >= held_) {
        zeros += held_;
        held_ = 0;
        continue;
      }
      zeros += lead;
      // The one may be the buffer's last bit: a shift by 64 is no shift.
      buffer_ = lead + 1 >= 64 ? 0 : buffer_ << (lead + 1);
      held_ -= lead + 1;
      return zeros;
    }
  }
  // Whole bytes taken so far.
  void Align() { held_ -= held_ % 8; }
  uint64_t BytePos() const { return in_.Pos() - held_ / 8; }

 private:
  bool Load() {
    const uint64_t pos = in_.Pos();
    if (pos >= end_) return ok_ = false;
    const size_t n = in_.Ensure(static_cast<size_t>(std::min<uint64_t>(8, end_ - pos)));
    if (n == 0) return ok_ = false;
    buffer_ = 0;
    for (size_t i = 0; i < n; ++i) buffer_ |= uint64_t{in_.Ptr()[i]} << (56 - 8 * i);
    held_ = static_cast<uint32_t>(n * 8);
    in_.Skip(n);
    return true;
  }
  ContentCursor& in_;
  uint64_t end_;
  uint64_t buffer_ = 0;
  uint32_t held_ = 0;
  bool ok_ = true;
};

bool Residual(Bits& bits, uint32_t block, uint32_t order) {
  const uint64_t method = bits.Get(2);
  if (method > 1) return false;
  const uint32_t paramBits = method == 0 ? 4 : 5, escape = method == 0 ? 15 : 31;
  const auto partitionOrder = static_cast<uint32_t>(bits.Get(4));
  const uint32_t partitions = 1u << partitionOrder;
  if (block % partitions != 0 || (block >> partitionOrder) < order) return false;
  for (uint32_t p = 0; p < partitions && bits.ok(); ++p) {
    const uint32_t samples = (block >> partitionOrder) - (p == 0 ? order : 0);
    const auto parameter = static_cast<uint32_t>(bits.Get(paramBits));
    if (parameter == escape) {
      const auto raw = static_cast<uint32_t>(bits.Get(5));
      for (uint32_t i = 0; i < samples && bits.ok(); ++i) bits.Get(raw);
      continue;
    }
    for (uint32_t i = 0; i < samples && bits.ok(); ++i) {
      bits.Unary();
      bits.Get(parameter);
    }
  }
  return bits.ok();
}

bool Subframe(Bits& bits, uint32_t block, uint32_t sampleBits) {
  if (bits.Get(1) != 0) return false;
  const auto type = static_cast<uint32_t>(bits.Get(6));
  if (bits.Get(1)) {
    const uint64_t wasted = bits.Unary() + 1;
    if (wasted >= sampleBits) return false;
    sampleBits -= static_cast<uint32_t>(wasted);
  }
  if (type == 0) {
    bits.Get(sampleBits);
  } else if (type == 1) {
    for (uint32_t i = 0; i < block && bits.ok(); ++i) bits.Get(sampleBits);
  } else if (type >= 8 && type <= 12) {
    const uint32_t order = type - 8;
    for (uint32_t i = 0; i < order; ++i) bits.Get(sampleBits);
    return Residual(bits, block, order);
  } else if (type >= 32) {
    const uint32_t order = type - 31;
    for (uint32_t i = 0; i < order; ++i) bits.Get(sampleBits);
    const auto precision = static_cast<uint32_t>(bits.Get(4));
    if (precision == 15) return false;
    bits.Get(5);
    for (uint32_t i = 0; i < order; ++i) bits.Get(precision + 1);
    return Residual(bits, block, order);
  } else {
    return false;
  }
  return bits.ok();
}

// The frame at `at`, its subframes decoded to find where it ends and its
// CRC-16 checked there. The end, or 0 where the bytes are no frame.
uint64_t FrameEnd(ContentCursor& in, uint64_t at, const FrameHeader& h, uint32_t streamBits, uint64_t most) {
  const uint32_t sampleBits = h.bits != 0 ? h.bits : streamBits;
  if (sampleBits == 0 || sampleBits > 32) return 0;
  const uint64_t limit = std::min(in.End(), at + most);
  in.Seek(at + h.bytes);
  Bits bits(in, limit);
  for (uint32_t c = 0; c < h.channels; ++c) {
    // The side channel of a stereo pair carries one bit more.
    const bool side = (h.assignment == 8 && c == 1) || (h.assignment == 9 && c == 0) || (h.assignment == 10 && c == 1);
    if (!Subframe(bits, h.block, sampleBits + (side ? 1 : 0))) return 0;
  }
  bits.Align();
  const uint64_t end = bits.BytePos() + 2;
  if (end > limit) return 0;
  uint16_t crc = 0;
  in.Seek(at);
  for (uint64_t left = end - at; left > 0;) {
    const size_t take = in.Ensure(static_cast<size_t>(std::min<uint64_t>(left, 1 << 16)));
    if (take == 0) return 0;
    const uint8_t* p = in.Ptr();
    for (size_t i = 0; i < take; ++i) crc = static_cast<uint16_t>(crc << 8 ^ kCrc16[(crc >> 8) ^ p[i]]);
    in.Skip(take);
    left -= take;
  }
  return crc == 0 ? end : 0;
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
  const uint32_t streamBits = (uint32_t{info[12]} & 1) << 4 | info[13] >> 4;
  uint64_t samples = 0;
  uint32_t frames = 0;
  uint8_t next[16] = {};
  // Each frame moves on by at least its header: bounded by the cursor's end.
  while (total == 0 || samples < total) {
    const uint64_t frameAt = in.Pos();
    FrameHeader header;
    if (!in.PeekAt(frameAt, 16, next) || !ParseHeader(next, &header)) break;
    const uint64_t end = FrameEnd(in, frameAt, header, streamBits + 1, most);
    if (end == 0) {
      in.Seek(frameAt);
      break;
    }
    in.Seek(end);
    samples += header.block;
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
