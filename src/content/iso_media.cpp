// ISO base media (MP4, MOV, M4A, 3GP, HEIC, AVIF, CR3): the top-level
// boxes walked from ftyp on, each a known type whose size lies inside.
// The walk ends before the first box that is not one (the next file, or
// what was there before); a movie needs its moov, a picture its meta.
// mvhd gives the creation time and the duration, tkhd or ispe the pixels.

#include <algorithm>
#include <array>
#include <string_view>

#include "content/content_time.h"
#include "content/detection.h"
#include "content/detectors.h"

namespace tovane {
namespace {

constexpr std::array<std::string_view, 20> kTopBoxes = {
    "ftyp", "moov", "mdat", "free", "skip", "wide", "meta", "moof", "mfra", "sidx",
    "styp", "pdin", "uuid", "udta", "pnot", "prfl", "junk", "ssix", "prft", "emsg"};

bool TopBox(const uint8_t* type) {
  const std::string_view t(reinterpret_cast<const char*>(type), 4);
  return std::find(kTopBoxes.begin(), kTopBoxes.end(), t) != kTopBoxes.end();
}

ContentKind KindOfBrand(std::string_view brand) {
  if (brand == "qt  ") return ContentKind::Mov;
  if (brand == "M4A " || brand == "M4B ") return ContentKind::M4a;
  if (brand.starts_with("3g")) return ContentKind::ThreeGp;
  if (brand == "heic" || brand == "heix" || brand == "mif1" || brand == "msf1" || brand == "heim" || brand == "heis")
    return ContentKind::Heic;
  if (brand == "avif" || brand == "avis") return ContentKind::Avif;
  if (brand == "crx ") return ContentKind::Cr3;
  return ContentKind::Mp4;
}

// A box's header at the cursor: its type and the bytes it spans (0: up to
// the end of what may be read).
struct Box {
  std::array<uint8_t, 4> type{};
  uint64_t at = 0;
  uint64_t size = 0;
  uint64_t header = 8;
};

bool ReadBox(ContentCursor& in, uint64_t at, Box* box) {
  uint8_t b[16] = {};
  if (!in.PeekAt(at, 8, b)) return false;
  box->at = at;
  box->size = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  std::copy(b + 4, b + 8, box->type.begin());
  box->header = 8;
  if (box->size == 1) {
    if (!in.PeekAt(at + 8, 8, b + 8)) return false;
    box->size = 0;
    for (int i = 8; i < 16; ++i) box->size = box->size << 8 | b[i];
    box->header = 16;
    if (box->size < 16) return false;
  } else if (box->size != 0 && box->size < 8) {
    return false;
  }
  return true;
}

// The movie's facts from moov: mvhd's creation time and duration, the
// first video track's pixels.
void MovieFacts(ContentCursor& in, const Box& moov, Detection* out) {
  const uint64_t end = moov.at + moov.size;
  uint64_t at = moov.at + moov.header;
  // Bounded: each child box moves on by its size (at least 8).
  for (int children = 0; children < 256 && at + 8 <= end; ++children) {
    Box box;
    if (!ReadBox(in, at, &box) || box.size == 0 || box.size > end - at) return;
    const std::string_view type(reinterpret_cast<const char*>(box.type.data()), 4);
    uint8_t b[32] = {};
    if (type == "mvhd" && in.PeekAt(at + 8, 32, b)) {
      const auto u32 = [&b](size_t i) {
        return uint32_t{b[i]} << 24 | uint32_t{b[i + 1]} << 16 | uint32_t{b[i + 2]} << 8 | b[i + 3];
      };
      uint64_t created = 0, scale = 0, duration = 0;
      if (b[0] == 1) {
        created = uint64_t{u32(4)} << 32 | u32(8);
        scale = u32(20);
        duration = uint64_t{u32(24)} << 32 | u32(28);
      } else {
        created = u32(4);
        scale = u32(12);
        duration = u32(16);
      }
      out->made = SecondsSince1904(created);
      if (scale > 0 && duration < UINT64_MAX / 1000) out->facts.durationMs = duration * 1000 / scale;
    } else if (type == "trak" && out->facts.width == 0) {
      // trak/tkhd: width and height, 16.16, at the end of the box.
      Box tkhd;
      if (ReadBox(in, at + 8, &tkhd) && std::equal(tkhd.type.begin(), tkhd.type.end(), "tkhd") && tkhd.size >= 92 &&
          in.PeekAt(tkhd.at + tkhd.size - 8, 8, b)) {
        out->facts.width = (uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]) >> 16;
        out->facts.height = (uint32_t{b[4]} << 24 | uint32_t{b[5]} << 16 | uint32_t{b[6]} << 8 | b[7]) >> 16;
      }
    }
    at += box.size;
  }
}

// A picture's pixels: the first ispe property inside meta.
void PictureFacts(ContentCursor& in, const Box& meta, Detection* out) {
  const uint64_t end = std::min(meta.at + meta.size, meta.at + (uint64_t{1} << 20));
  in.Seek(meta.at + meta.header);
  if (!in.Find("ispe", end)) return;
  uint8_t b[12] = {};
  if (!in.PeekAt(in.Pos() + 4, 12, b)) return;
  out->facts.width = uint32_t{b[4]} << 24 | uint32_t{b[5]} << 16 | uint32_t{b[6]} << 8 | b[7];
  out->facts.height = uint32_t{b[8]} << 24 | uint32_t{b[9]} << 16 | uint32_t{b[10]} << 8 | b[11];
}

}  // namespace

bool LooksIsoMedia(std::span<const uint8_t, kHeadBytes> h) {
  const uint32_t size = HeadU32Be(h, 0);
  return HeadIs(h, 4, "ftyp") && size >= 16 && size <= 4096 && size % 4 == 0;
}

bool DetectIsoMedia(ContentCursor& in, Detection* out) {
  Box ftyp;
  uint8_t brand[4] = {};
  if (!ReadBox(in, 0, &ftyp) || !in.PeekAt(8, 4, brand)) return false;
  ContentKind kind = KindOfBrand(std::string_view(reinterpret_cast<const char*>(brand), 4));
  // A generic major brand: the compatible brands may say more.
  if (kind == ContentKind::Mp4 && ftyp.size > 16) {
    for (uint64_t at = 16; at + 4 <= ftyp.size && at < 256; at += 4) {
      uint8_t b[4] = {};
      if (!in.PeekAt(at, 4, b)) break;
      const ContentKind k = KindOfBrand(std::string_view(reinterpret_cast<const char*>(b), 4));
      if (k == ContentKind::Heic || k == ContentKind::Avif || k == ContentKind::Cr3) kind = k;
    }
  }
  uint64_t at = 0;
  bool movie = false, meta = false, broken = false;
  Box moovBox, metaBox;
  // Each box moves on by at least 8 bytes: bounded by the cursor's end.
  for (int boxes = 0; boxes < (1 << 20); ++boxes) {
    Box box;
    if (at >= in.End() || !ReadBox(in, at, &box) || !TopBox(box.type.data())) break;
    if (boxes > 0 && std::equal(box.type.begin(), box.type.end(), "ftyp")) break;  // the next file
    // A box "to the end of the file" (size 0) or past what may be read: the
    // file goes on past what its structure can tell.
    if (box.size == 0 || box.size > in.End() - at) {
      broken = true;
      if (box.size != 0) at = in.End();
      break;
    }
    const std::string_view type(reinterpret_cast<const char*>(box.type.data()), 4);
    if (type == "moov") {
      movie = true;
      moovBox = box;
    } else if (type == "meta") {
      meta = true;
      metaBox = box;
    }
    at += box.size;
  }
  if (!movie && !meta) return false;
  out->length = at;
  out->broken = broken;
  out->facts.kind = kind;
  if (movie) MovieFacts(in, moovBox, out);
  if (meta && out->facts.width == 0) PictureFacts(in, metaBox, out);
  return true;
}

}  // namespace tovane
