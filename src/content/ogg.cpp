// Ogg (Vorbis, Opus, FLAC, Theora): page after page, each with its CRC,
// until every logical stream begun has ended; a page that fails its CRC
// ends the file there, said as a break. The last page's granule position
// over the first stream's sample rate is the duration.

#include <algorithm>
#include <array>
#include <vector>

#include "content/detection.h"
#include "content/detectors.h"

namespace tovane {
namespace {

constexpr std::array<uint32_t, 256> OggCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i << 24;
    for (int k = 0; k < 8; ++k) c = c & 0x80000000u ? (c << 1) ^ 0x04C11DB7u : c << 1;
    t[i] = c;
  }
  return t;
}
constexpr auto kOggCrc = OggCrcTable();

constexpr size_t kMostStreams = 64;

struct Page {
  uint8_t flags = 0;
  uint64_t granule = 0;
  uint32_t serial = 0;
  uint64_t bytes = 0;
};

// The page at the cursor, its CRC checked; the cursor after it.
bool ReadPage(ContentCursor& in, Page* page) {
  uint8_t head[27] = {};
  const uint64_t at = in.Pos();
  if (!in.PeekAt(at, 27, head) || !std::equal(head, head + 4, "OggS") || head[4] != 0 || (head[5] & ~7u) != 0)
    return false;
  page->flags = head[5];
  page->granule = 0;
  for (int i = 13; i >= 6; --i) page->granule = page->granule << 8 | head[i];
  page->serial = uint32_t{head[14]} | uint32_t{head[15]} << 8 | uint32_t{head[16]} << 16 | uint32_t{head[17]} << 24;
  const uint32_t stored = uint32_t{head[22]} | uint32_t{head[23]} << 8 | uint32_t{head[24]} << 16 |
                          uint32_t{head[25]} << 24;
  const uint8_t segments = head[26];
  uint8_t table[255] = {};
  if (!in.PeekAt(at + 27, segments, table)) return false;
  uint64_t body = 0;
  for (int i = 0; i < segments; ++i) body += table[i];
  page->bytes = 27 + uint64_t{segments} + body;
  if (!in.Need(static_cast<size_t>(page->bytes))) return false;
  const uint8_t* p = in.Ptr();
  uint32_t crc = 0;
  for (uint64_t i = 0; i < page->bytes; ++i) {
    const uint8_t byte = i >= 22 && i < 26 ? 0 : p[i];
    crc = crc << 8 ^ kOggCrc[(crc >> 24) ^ byte];
  }
  if (crc != stored) return false;
  in.Skip(page->bytes);
  return true;
}

}  // namespace

bool LooksOgg(std::span<const uint8_t, kHeadBytes> h) { return HeadIs(h, 0, "OggS") && h[4] == 0 && (h[5] & 2); }

bool DetectOgg(ContentCursor& in, Detection* out) {
  std::vector<uint32_t> open, ended;
  uint32_t firstSerial = 0;
  uint64_t rate = 0, skip = 0, granule = 0;
  uint64_t pages = 0;
  // Each page moves on by at least 27 bytes: bounded by the cursor's end.
  for (;;) {
    const uint64_t at = in.Pos();
    Page page;
    if (!ReadPage(in, &page)) {
      in.Seek(at);
      break;
    }
    const bool known = std::find(open.begin(), open.end(), page.serial) != open.end();
    if (page.flags & 2) {
      // A stream begins: only among the first pages, before any has ended.
      if (known || !ended.empty() || open.size() >= kMostStreams) {
        in.Seek(at);
        break;
      }
      open.push_back(page.serial);
      if (pages == 0) {
        firstSerial = page.serial;
        uint8_t id[20] = {};
        if (in.PeekAt(at + 28, 20, id)) {
          if (std::equal(id, id + 7, "\x01vorbis")) rate = uint32_t{id[12]} | uint32_t{id[13]} << 8 | uint32_t{id[14]} << 16;
          else if (std::equal(id, id + 8, "OpusHead")) {
            rate = 48000;
            skip = uint32_t{id[10]} | uint32_t{id[11]} << 8;
          }
        }
      }
    } else if (!known || std::find(ended.begin(), ended.end(), page.serial) != ended.end()) {
      in.Seek(at);
      break;
    }
    if (page.serial == firstSerial && page.granule != UINT64_MAX) granule = page.granule;
    if (page.flags & 4) ended.push_back(page.serial);
    ++pages;
    if (ended.size() == open.size()) break;
  }
  if (pages < 2) return false;
  out->length = in.Pos();
  out->broken = ended.size() != open.size();
  out->facts.kind = ContentKind::Ogg;
  if (rate > 0 && granule > skip) out->facts.durationMs = (granule - skip) * 1000 / rate;
  return true;
}

}  // namespace tovane
