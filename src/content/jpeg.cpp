// JPEG: the markers walked from SOI to EOI, and every scan's entropy-coded
// data decoded (each MCU's Huffman codes, baseline and progressive, no
// pixels computed), so that a file whose data breaks part-way is known.
// The EXIF block gives the time taken and the camera; its thumbnail lies
// inside it and is never a file of its own. Images that a Multi-Picture
// index places after the first one's end belong to the file.

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "content/detection.h"
#include "content/detectors.h"
#include "content/tiff_walk.h"

namespace tovane {
namespace {

constexpr uint8_t kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kDqt = 0xDB, kDht = 0xC4, kDri = 0xDD;
constexpr uint8_t kSof0 = 0xC0, kSof1 = 0xC1, kSof2 = 0xC2, kApp1 = 0xE1, kApp2 = 0xE2;
// Blocks whose nonzero coefficients a progressive decode keeps: 8 bytes each.
constexpr uint64_t kMostProgressiveBlocks = uint64_t{1} << 22;
// Scans one image may have; progressive encoders write about ten.
constexpr int kMostScans = 128;

// A Huffman table as decoded: the canonical codes by length, and a look-up
// of the first 9 bits for the short ones.
struct Huffman {
  bool defined = false;
  std::array<int32_t, 18> maxCode{};
  std::array<int32_t, 17> valOffset{};
  std::array<uint8_t, 256> values{};
  std::array<uint16_t, 512> fast{};  // length << 8 | value; 0 for longer codes

  // Builds the table from its 16 counts and values; false for counts that
  // overflow the code space.
  bool Build(const uint8_t* counts, const uint8_t* symbols, size_t total) {
    std::copy(symbols, symbols + total, values.begin());
    fast.fill(0);
    int32_t code = 0;
    size_t k = 0;
    for (int length = 1; length <= 16; ++length) {
      const int n = counts[length - 1];
      valOffset[length] = static_cast<int32_t>(k) - code;
      for (int i = 0; i < n; ++i, ++k, ++code) {
        if (length <= 9) {
          const int shift = 9 - length;
          for (int fill = 0; fill < (1 << shift); ++fill)
            fast[static_cast<size_t>(code << shift | fill)] = static_cast<uint16_t>(length << 8 | values[k]);
        }
      }
      maxCode[length] = n > 0 ? code - 1 : -1;
      if (code > (1 << length)) return false;
      code <<= 1;
    }
    maxCode[17] = INT32_MAX;
    defined = true;
    return true;
  }
};

struct Component {
  uint8_t id = 0;
  int h = 1, v = 1;
  int blocksWide = 0, blocksHigh = 0;  // the component's own blocks
  int paddedWide = 0;                   // blocks across the MCU grid
  int dcTable = 0, acTable = 0;
  std::vector<uint64_t> nonzero;        // progressive: a bit per coefficient per block
};

// Bits of the entropy-coded data: bytes are taken one at a time from the
// cursor, stuffed zeros dropped; at a marker the data ends and zeros are
// fed, and a decode that needs them is a break.
class BitReader {
 public:
  explicit BitReader(ContentCursor& in) : in_(in) {}

  void Reset() {
    bits_ = 0;
    count_ = 0;
    pastMarker_ = 0;
  }
  bool AtMarker() const { return marker_; }
  // Fed bits past the data's end that a decode took: the data was short.
  bool Overran() const { return pastMarker_ > 0 && pastMarker_ > count_; }

  void Fill() {
    while (count_ <= 56) {
      if (marker_) {
        count_ += 8;
        pastMarker_ += 8;
        continue;
      }
      const size_t held = in_.Ensure(2);
      if (held == 0) {
        marker_ = true;  // the source ends: what is left is fed as a marker would be
        continue;
      }
      const uint8_t* p = in_.Ptr();
      const uint8_t byte = p[0];
      starts_[fed_++ & 15] = in_.Pos();
      if (byte == 0xFF) {
        if (held < 2 || p[1] != 0x00) {
          --fed_;
          marker_ = true;
          continue;
        }
        in_.Skip(2);
      } else {
        in_.Skip(1);
      }
      bits_ |= uint64_t{byte} << (56 - count_);
      count_ += 8;
    }
  }

  uint32_t Peek(int n) {
    if (count_ < n) Fill();
    return static_cast<uint32_t>(bits_ >> (64 - n));
  }
  void Drop(int n) {
    bits_ <<= n;
    count_ -= n;
  }
  uint32_t Get(int n) {
    if (n == 0) return 0;
    const uint32_t v = Peek(n);
    Drop(n);
    return v;
  }
  // A symbol of `table`; -1 for a code the table has not.
  int Decode(const Huffman& table) {
    const uint32_t look = Peek(16);
    const uint16_t fast = table.fast[look >> 7];
    if (fast != 0) {
      Drop(fast >> 8);
      return fast & 0xFF;
    }
    for (int length = 10; length <= 16; ++length) {
      const auto code = static_cast<int32_t>(look >> (16 - length));
      if (code <= table.maxCode[static_cast<size_t>(length)]) {
        Drop(length);
        const int32_t index = code + table.valOffset[static_cast<size_t>(length)];
        return index >= 0 && index < 256 ? table.values[static_cast<size_t>(index)] : -1;
      }
    }
    return -1;
  }
  // Leaves the data: the whole bytes still held go back to the cursor
  // (a stuffed FF with its zero), the bits fed past a marker are dropped.
  void EndSegment() {
    const int real = count_ > pastMarker_ ? count_ - pastMarker_ : 0;
    const int whole = real / 8;
    if (whole > 0) in_.Seek(starts_[(fed_ - static_cast<uint64_t>(whole)) & 15]);
    Reset();
    marker_ = false;
  }

 private:
  ContentCursor& in_;
  uint64_t bits_ = 0;
  int count_ = 0;
  int pastMarker_ = 0;
  bool marker_ = false;
  // Where each of the last bytes fed began in the cursor.
  std::array<uint64_t, 16> starts_{};
  uint64_t fed_ = 0;
};

class JpegDecoder {
 public:
  explicit JpegDecoder(ContentCursor& in) : in_(in), bits_(in) {}

  bool Run(Detection* out) {
    in_.Seek(2);
    // Each pass reads one marker and its segment; every segment moves the
    // cursor on, and the source ends.
    for (;;) {
      if (!NextMarker()) return Finish(out, in_.Pos(), true);
      const uint8_t marker = marker_;
      if (marker == kEoi) {
        if (!frame_ || scans_ == 0) return false;
        out->length = std::max(in_.Pos(), mpfEnd_);
        return Finish(out, out->length, false);
      }
      if (marker < 0xC0 || marker == kSoi || (marker >= 0xD0 && marker <= 0xD7)) {
        // SOI again or a stray restart: what came before is all there is.
        return Finish(out, in_.Pos() - 2, true);
      }
      const uint64_t segmentAt = in_.Pos();
      const uint16_t length = in_.U16Be();
      if (!in_.ok() || length < 2) return Finish(out, segmentAt - 2, true);
      std::vector<uint8_t> body;
      if (!in_.Bytes(length - 2u, &body)) return Finish(out, segmentAt - 2, true);
      bool good = true;
      switch (marker) {
        case kSof0:
        case kSof1:
        case kSof2: good = !frame_ && Frame(body, marker == kSof2); break;
        case kDht: good = Tables(body); break;
        case kDqt: good = Quant(body); break;
        case kDri: good = body.size() == 2 && ((restart_ = body[0] << 8 | body[1]), true); break;
        case kApp1: Exif(body); break;
        case kApp2: Mpf(body, segmentAt + 2); break;
        case kSos:
          if (!frame_ || ++scans_ > kMostScans) return Finish(out, segmentAt - 2, true);
          brokeAt_ = 0;
          if (!Scan(body)) return Finish(out, brokeAt_ != 0 ? brokeAt_ : segmentAt - 2, true);
          break;
        default:
          // Arithmetic, lossless and hierarchical frames are not validated:
          // not taken for a JPEG.
          if ((marker >= 0xC3 && marker <= 0xCF && marker != kDht && marker != 0xC8 && marker != 0xCC)) return false;
          break;  // APPn, COM, DNL and the like: their length is all
      }
      if (!good) return Finish(out, segmentAt - 2, true);
    }
  }

 private:
  // The next marker: FF, fill FFs, a code.
  bool NextMarker() {
    if (in_.U8() != 0xFF || !in_.ok()) return false;
    uint8_t code = in_.U8();
    for (int fill = 0; code == 0xFF && in_.ok() && fill < 64; ++fill) code = in_.U8();
    if (!in_.ok() || code == 0x00 || code == 0xFF) return false;
    marker_ = code;
    return true;
  }

  // A file that stops before its EOI: taken up to its break where at least
  // one scan decoded part-way, else not a JPEG.
  bool Finish(Detection* out, uint64_t at, bool broken) {
    if (!broken) {
      out->broken = false;
      return true;
    }
    if (!decoded_ || at <= 2) return false;
    out->length = at;
    out->broken = true;
    return true;
  }

  bool Frame(const std::vector<uint8_t>& b, bool progressive) {
    if (b.size() < 6) return false;
    const int precision = b[0];
    height_ = b[1] << 8 | b[2];
    width_ = b[3] << 8 | b[4];
    const int count = b[5];
    if ((precision != 8 && precision != 12) || width_ == 0 || height_ == 0 || count < 1 || count > 4 ||
        b.size() != 6u + 3u * count)
      return false;
    progressive_ = progressive;
    components_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      Component& c = components_[static_cast<size_t>(i)];
      c.id = b[6 + 3 * i];
      c.h = b[7 + 3 * i] >> 4;
      c.v = b[7 + 3 * i] & 15;
      if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || b[8 + 3 * i] > 3) return false;
      hMax_ = std::max(hMax_, c.h);
      vMax_ = std::max(vMax_, c.v);
    }
    mcusWide_ = (width_ + 8 * hMax_ - 1) / (8 * hMax_);
    mcusHigh_ = (height_ + 8 * vMax_ - 1) / (8 * vMax_);
    uint64_t blocks = 0;
    for (Component& c : components_) {
      c.blocksWide = static_cast<int>((static_cast<int64_t>(width_) * c.h + 8 * hMax_ - 1) / (8 * hMax_));
      c.blocksHigh = static_cast<int>((static_cast<int64_t>(height_) * c.v + 8 * vMax_ - 1) / (8 * vMax_));
      c.paddedWide = mcusWide_ * c.h;
      blocks += static_cast<uint64_t>(c.paddedWide) * static_cast<uint64_t>(mcusHigh_ * c.v);
    }
    if (progressive) {
      if (blocks > kMostProgressiveBlocks) return false;
      for (Component& c : components_)
        c.nonzero.assign(static_cast<size_t>(c.paddedWide) * static_cast<size_t>(mcusHigh_ * c.v), 0);
    }
    frame_ = true;
    return true;
  }

  bool Tables(const std::vector<uint8_t>& b) {
    size_t at = 0;
    // Each table takes at least 17 bytes.
    while (at < b.size()) {
      if (b.size() - at < 17) return false;
      const int cls = b[at] >> 4;
      const int id = b[at] & 15;
      if (cls > 1 || id > 3) return false;
      size_t total = 0;
      for (int i = 0; i < 16; ++i) total += b[at + 1 + static_cast<size_t>(i)];
      if (total > 256 || b.size() - at - 17 < total) return false;
      if (!huffman_[static_cast<size_t>(cls)][static_cast<size_t>(id)].Build(&b[at + 1], &b[at + 17], total))
        return false;
      at += 17 + total;
    }
    return true;
  }

  static bool Quant(const std::vector<uint8_t>& b) {
    size_t at = 0;
    while (at < b.size()) {
      const int precision = b[at] >> 4;
      if (precision > 1 || (b[at] & 15) > 3) return false;
      const size_t size = 1 + 64 * (precision + 1u);
      if (b.size() - at < size) return false;
      at += size;
    }
    return !b.empty();
  }

  void Exif(const std::vector<uint8_t>& b) {
    if (exifRead_ || b.size() < 14 || std::memcmp(b.data(), "Exif\0\0", 6) != 0) return;
    exifRead_ = true;
    const std::span<const uint8_t> tiff(b.data() + 6, b.size() - 6);
    const TiffRead read = [tiff](uint64_t at, size_t n, uint8_t* dst) {
      if (at > tiff.size() || tiff.size() - at < n) return false;
      std::memcpy(dst, tiff.data() + at, n);
      return true;
    };
    TiffWalk walk;
    if (!WalkTiff(read, tiff.size(), false, &walk)) return;
    taken_ = walk.taken;
    camera_ = walk.model;
  }

  // The Multi-Picture index: images stored after the first one's EOI.
  void Mpf(const std::vector<uint8_t>& b, uint64_t bodyAt) {
    if (b.size() < 12 || std::memcmp(b.data(), "MPF\0", 4) != 0) return;
    const std::span<const uint8_t> tiff(b.data() + 4, b.size() - 4);
    const uint64_t base = bodyAt + 4;  // offsets count from the index's own header
    const bool be = tiff[0] == 'M';
    const auto u16 = [&](size_t at) {
      return be ? static_cast<uint16_t>(tiff[at] << 8 | tiff[at + 1]) : static_cast<uint16_t>(tiff[at + 1] << 8 | tiff[at]);
    };
    const auto u32 = [&](size_t at) {
      return be ? (uint32_t{tiff[at]} << 24 | uint32_t{tiff[at + 1]} << 16 | uint32_t{tiff[at + 2]} << 8 | tiff[at + 3])
                : (uint32_t{tiff[at + 3]} << 24 | uint32_t{tiff[at + 2]} << 16 | uint32_t{tiff[at + 1]} << 8 | tiff[at]);
    };
    const uint32_t ifd = u32(4);
    if (ifd > tiff.size() || tiff.size() - ifd < 2) return;
    const uint16_t count = u16(ifd);
    for (uint16_t i = 0; i < count && i < 64; ++i) {
      const size_t e = ifd + 2 + size_t{i} * 12;
      if (e + 12 > tiff.size()) return;
      if (u16(e) != 0xB002) continue;  // MPEntry: 16 bytes per image
      const uint32_t bytes = u32(e + 4);
      const uint32_t at = u32(e + 8);
      if (bytes % 16 != 0 || at > tiff.size() || tiff.size() - at < bytes) return;
      for (uint32_t k = 0; k < bytes / 16 && k < 64; ++k) {
        const uint32_t size = u32(at + k * 16 + 4);
        const uint32_t offset = u32(at + k * 16 + 8);
        if (offset == 0) continue;  // the first image: this file
        uint8_t soi[2] = {};
        if (!in_.PeekAt(base + offset, 2, soi) || soi[0] != 0xFF || soi[1] != kSoi) continue;
        mpfEnd_ = std::max(mpfEnd_, base + offset + size);
      }
    }
  }

  bool Scan(const std::vector<uint8_t>& b) {
    if (b.empty()) return false;
    const int count = b[0];
    if (count < 1 || count > 4 || b.size() != 4u + 2u * count) return false;
    std::vector<Component*> in;
    for (int i = 0; i < count; ++i) {
      Component* c = nullptr;
      for (Component& k : components_)
        if (k.id == b[1 + 2 * i]) c = &k;
      if (c == nullptr || std::find(in.begin(), in.end(), c) != in.end()) return false;
      c->dcTable = b[2 + 2 * i] >> 4;
      c->acTable = b[2 + 2 * i] & 15;
      if (c->dcTable > 3 || c->acTable > 3) return false;
      in.push_back(c);
    }
    const int ss = b[1 + 2 * count], se = b[2 + 2 * count];
    const int ah = b[3 + 2 * count] >> 4, al = b[3 + 2 * count] & 15;
    if (progressive_) {
      if (ss > se || se > 63 || (ss == 0 && se != 0) || (ss > 0 && count != 1) || ah > 13 || al > 13) return false;
    } else if (ss != 0 || se != 63 || ah != 0 || al != 0) {
      return false;
    }
    // The tables the scan decodes with must be there.
    for (const Component* c : in) {
      if (ss == 0 && ah == 0 && !huffman_[0][static_cast<size_t>(c->dcTable)].defined) return false;
      if (se > 0 && !huffman_[1][static_cast<size_t>(c->acTable)].defined) return false;
    }
    ss_ = ss, se_ = se, ah_ = ah, al_ = al;
    return Entropy(in);
  }

  // Decodes the scan's MCUs; false where the data breaks (brokeAt_ set).
  bool Entropy(const std::vector<Component*>& in) {
    const bool single = in.size() == 1;
    const int64_t unitsWide = single ? in[0]->blocksWide : mcusWide_;
    const int64_t unitsHigh = single ? in[0]->blocksHigh : mcusHigh_;
    const int64_t units = unitsWide * unitsHigh;
    bits_.Reset();
    eobRun_ = 0;
    int64_t untilRestart = restart_;
    int expectedRestart = 0;
    for (int64_t u = 0; u < units; ++u) {
      if (restart_ > 0 && untilRestart == 0) {
        // The interval's data ends at its RST marker.
        if (bits_.Overran()) return Broke();
        bits_.EndSegment();
        uint8_t rst[2] = {};
        if (!in_.PeekAt(in_.Pos(), 2, rst) || rst[0] != 0xFF || rst[1] != 0xD0 + expectedRestart) return Broke();
        in_.Skip(2);
        expectedRestart = (expectedRestart + 1) & 7;
        untilRestart = restart_;
        eobRun_ = 0;
      }
      if (single) {
        const int bx = static_cast<int>(u % unitsWide), by = static_cast<int>(u / unitsWide);
        if (!Block(*in[0], bx, by)) return Broke();
      } else {
        const int mx = static_cast<int>(u % unitsWide), my = static_cast<int>(u / unitsWide);
        for (Component* c : in)
          for (int y = 0; y < c->v; ++y)
            for (int x = 0; x < c->h; ++x)
              if (!Block(*c, mx * c->h + x, my * c->v + y)) return Broke();
      }
      if (restart_ > 0) --untilRestart;
      if (bits_.Overran()) return Broke();
      decoded_ = true;
    }
    bits_.EndSegment();
    return true;
  }

  bool Broke() {
    brokeAt_ = in_.Pos();
    return false;
  }

  bool Block(Component& c, int bx, int by) {
    if (!progressive_) return Sequential(c);
    uint64_t* nonzero = c.nonzero.empty() ? nullptr : &c.nonzero[static_cast<size_t>(by) * c.paddedWide + bx];
    if (ss_ == 0) {
      if (ah_ != 0) {
        bits_.Get(1);
        return true;
      }
      const int s = bits_.Decode(huffman_[0][static_cast<size_t>(c.dcTable)]);
      if (s < 0 || s > 15) return false;
      bits_.Get(s);
      return true;
    }
    if (nonzero == nullptr) return false;
    const Huffman& ac = huffman_[1][static_cast<size_t>(c.acTable)];
    return ah_ == 0 ? AcFirst(ac, nonzero) : AcRefine(ac, nonzero);
  }

  bool Sequential(const Component& c) {
    const int s = bits_.Decode(huffman_[0][static_cast<size_t>(c.dcTable)]);
    if (s < 0 || s > 15) return false;
    bits_.Get(s);
    const Huffman& ac = huffman_[1][static_cast<size_t>(c.acTable)];
    for (int k = 1; k < 64;) {
      const int rs = bits_.Decode(ac);
      if (rs < 0) return false;
      const int r = rs >> 4, size = rs & 15;
      if (size == 0) {
        if (r != 15) break;
        k += 16;
        continue;
      }
      k += r;
      if (k > 63) return false;
      bits_.Get(size);
      ++k;
    }
    return true;
  }

  bool AcFirst(const Huffman& ac, uint64_t* nonzero) {
    if (eobRun_ > 0) {
      --eobRun_;
      return true;
    }
    for (int k = ss_; k <= se_;) {
      const int rs = bits_.Decode(ac);
      if (rs < 0) return false;
      const int r = rs >> 4, size = rs & 15;
      if (size == 0) {
        if (r < 15) {
          eobRun_ = (1u << r) - 1 + bits_.Get(r);
          break;
        }
        k += 16;
        continue;
      }
      k += r;
      if (k > se_) return false;
      bits_.Get(size);
      *nonzero |= uint64_t{1} << k;
      ++k;
    }
    return true;
  }

  bool AcRefine(const Huffman& ac, uint64_t* nonzero) {
    int k = ss_;
    if (eobRun_ == 0) {
      for (; k <= se_; ++k) {
        const int rs = bits_.Decode(ac);
        if (rs < 0) return false;
        int r = rs >> 4;
        const int size = rs & 15;
        if (size != 0) {
          if (size != 1) return false;
          bits_.Get(1);
        } else if (r != 15) {
          eobRun_ = (1u << r) + (r > 0 ? bits_.Get(r) : 0);
          break;
        }
        // Correction bits for the nonzero coefficients passed on the way
        // to the zero this code places.
        while (k <= se_) {
          if (*nonzero & (uint64_t{1} << k)) {
            bits_.Get(1);
          } else {
            if (--r < 0) break;
          }
          ++k;
        }
        if (size != 0) {
          if (k > se_) return false;
          *nonzero |= uint64_t{1} << k;
        }
      }
    }
    if (eobRun_ > 0) {
      for (; k <= se_; ++k)
        if (*nonzero & (uint64_t{1} << k)) bits_.Get(1);
      --eobRun_;
    }
    return true;
  }

 public:
  uint32_t width() const { return static_cast<uint32_t>(width_); }
  uint32_t height() const { return static_cast<uint32_t>(height_); }
  const FoundTime& taken() const { return taken_; }
  const std::string& camera() const { return camera_; }

 private:
  ContentCursor& in_;
  BitReader bits_;
  uint8_t marker_ = 0;
  bool frame_ = false;
  bool progressive_ = false;
  bool exifRead_ = false;
  bool decoded_ = false;  // an MCU decoded: a file that breaks after it is a JPEG
  int scans_ = 0;
  int width_ = 0, height_ = 0;
  int hMax_ = 1, vMax_ = 1, mcusWide_ = 0, mcusHigh_ = 0;
  int restart_ = 0;
  int ss_ = 0, se_ = 63, ah_ = 0, al_ = 0;
  uint32_t eobRun_ = 0;
  uint64_t brokeAt_ = 0;
  uint64_t mpfEnd_ = 0;
  std::vector<Component> components_;
  std::array<std::array<Huffman, 4>, 2> huffman_{};
  FoundTime taken_;
  std::string camera_;
};

}  // namespace

bool LooksJpeg(std::span<const uint8_t, kHeadBytes> h) {
  // SOI and a first marker that a JPEG file begins with.
  return h[0] == 0xFF && h[1] == kSoi && h[2] == 0xFF && (h[3] >= 0xC0 && h[3] != 0xFF && h[3] != kSoi && h[3] != kEoi);
}

bool DetectJpeg(ContentCursor& in, Detection* out) {
  JpegDecoder decoder(in);
  if (!decoder.Run(out)) return false;
  out->facts.kind = ContentKind::Jpeg;
  out->facts.width = decoder.width();
  out->facts.height = decoder.height();
  out->facts.camera = decoder.camera();
  out->made = decoder.taken();
  return true;
}

}  // namespace tovane
