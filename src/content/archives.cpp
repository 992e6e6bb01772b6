// SQLite databases (the page count and page size of the header), 7z (the
// start header's CRC, and the CRC of the header it points at, whose end is
// the archive's) and RAR (version 4 and 5: block after block, each
// header's CRC checked, to the end-of-archive block).

#include <algorithm>
#include <cstring>
#include <vector>

#include "content/detection.h"
#include "content/detectors.h"
#include "disk/crc32.h"

namespace tovane {
namespace {

constexpr uint8_t kSevenZip[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr uint8_t kRar4[7] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr uint8_t kRar5[8] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
constexpr uint64_t kMostHeaderBytes = uint64_t{64} << 20;
constexpr uint32_t kMostBlocks = 1u << 22;

uint32_t Le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
uint64_t Le64(const uint8_t* p) { return Le32(p) | uint64_t{Le32(p + 4)} << 32; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The CRC-32 of `length` bytes at `at`.
bool CrcOf(ContentCursor& in, uint64_t at, uint64_t length, uint32_t* crc) {
  *crc = 0;
  in.Seek(at);
  // Each pass takes what the window holds: bounded by `length`.
  while (length > 0) {
    const size_t take = in.Ensure(static_cast<size_t>(std::min<uint64_t>(length, ContentCursor::kMaxNeed)));
    if (take == 0) return false;
    *crc = Crc32(std::span<const uint8_t>(in.Ptr(), take), *crc);
    in.Skip(take);
    length -= take;
  }
  return true;
}

// A RAR5 variable-length number: 7 bits a byte, low first.
bool Vint(const std::vector<uint8_t>& b, size_t* at, uint64_t* value) {
  *value = 0;
  for (int shift = 0; shift < 64 && *at < b.size(); shift += 7) {
    const uint8_t byte = b[(*at)++];
    *value |= uint64_t{byte & 0x7Fu} << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

bool Rar5(ContentCursor& in, Detection* out) {
  uint64_t at = 8;
  std::vector<uint8_t> header;
  for (uint32_t blocks = 0; blocks < kMostBlocks; ++blocks) {
    // CRC32, then the header's size as a vint, then the header.
    uint8_t head[7] = {};
    if (!in.PeekAt(at, 7, head)) return false;
    const uint32_t stored = Le32(head);
    std::vector<uint8_t> sizeBytes(head + 4, head + 7);
    size_t k = 0;
    uint64_t size = 0;
    if (!Vint(sizeBytes, &k, &size) || size == 0 || size > (2u << 20)) return false;
    uint32_t crc = 0;
    if (!CrcOf(in, at + 4, k + size, &crc) || crc != stored) return false;
    in.Seek(at + 4 + k);
    if (!in.Bytes(static_cast<size_t>(size), &header)) return false;
    size_t h = 0;
    uint64_t type = 0, flags = 0, extra = 0, data = 0;
    if (!Vint(header, &h, &type) || !Vint(header, &h, &flags)) return false;
    if ((flags & 1) && !Vint(header, &h, &extra)) return false;
    if ((flags & 2) && !Vint(header, &h, &data)) return false;
    if (blocks == 0 && type != 1) return false;  // the main archive header first
    if (type == 0 || type > 5) return false;
    at += 4 + k + size;
    if (data > in.End() - std::min(at, in.End())) return false;
    at += data;
    if (type == 5) {
      out->length = at;
      out->facts.kind = ContentKind::Rar;
      return true;
    }
  }
  return false;
}

bool Rar4(ContentCursor& in, Detection* out) {
  uint64_t at = 7;
  std::vector<uint8_t> header;
  for (uint32_t blocks = 0; blocks < kMostBlocks; ++blocks) {
    uint8_t head[11] = {};
    if (!in.PeekAt(at, 7, head)) break;
    const uint16_t stored = Le16(head), flags = Le16(head + 3), size = Le16(head + 5);
    const uint8_t type = head[2];
    if (type < 0x72 || type > 0x7B || size < 7) break;
    in.Seek(at);
    if (!in.Bytes(size, &header)) break;
    // The main header's CRC leaves out its reserved tail on old writers:
    // the whole header is the rule.
    const uint32_t crc = Crc32(std::span<const uint8_t>(header).subspan(2));
    if ((crc & 0xFFFF) != stored) break;
    if (blocks == 0 && type != 0x73) return false;
    uint64_t add = 0;
    if ((flags & 0x8000) && size >= 11) add = Le32(header.data() + 7);
    if (type == 0x74 && size >= 36 && (flags & 0x100)) add |= uint64_t{Le32(header.data() + 32)} << 32;
    at += size;
    if (add > in.End() - std::min(at, in.End())) break;
    at += add;
    if (type == 0x7B) {
      out->length = at;
      out->facts.kind = ContentKind::Rar;
      return true;
    }
  }
  return false;
}

}  // namespace

bool LooksSqlite(std::span<const uint8_t, kHeadBytes> h) { return HeadIs(h, 0, std::string_view("SQLite format 3\0", 16)); }

bool DetectSqlite(ContentCursor& in, Detection* out) {
  uint8_t h[100] = {};
  if (!in.PeekAt(0, 100, h)) return false;
  const uint32_t pageField = uint32_t{h[16]} << 8 | h[17];
  const uint32_t page = pageField == 1 ? 65536 : pageField;
  const auto be32 = [&h](size_t at) {
    return uint32_t{h[at]} << 24 | uint32_t{h[at + 1]} << 16 | uint32_t{h[at + 2]} << 8 | h[at + 3];
  };
  const uint32_t pages = be32(28);
  if (page < 512 || (page & (page - 1)) != 0 || h[18] < 1 || h[18] > 2 || h[19] < 1 || h[19] > 2 || h[21] != 64 ||
      h[22] != 32 || h[23] != 32 || be32(44) < 1 || be32(44) > 4 || be32(56) < 1 || be32(56) > 3)
    return false;
  // The page count holds only where the writer that last changed the file
  // kept it (its change counter stands beside it).
  if (pages == 0 || be32(92) != be32(24)) return false;
  const uint64_t bytes = uint64_t{pages} * page;
  if (bytes > in.End()) return false;
  out->length = bytes;
  out->facts.kind = ContentKind::Sqlite;
  return true;
}

bool LooksSevenZip(std::span<const uint8_t, kHeadBytes> h) {
  return std::equal(std::begin(kSevenZip), std::end(kSevenZip), h.begin()) && h[6] == 0;
}

bool DetectSevenZip(ContentCursor& in, Detection* out) {
  uint8_t h[32] = {};
  if (!in.PeekAt(0, 32, h)) return false;
  if (Crc32(std::span<const uint8_t>(h + 12, 20)) != Le32(h + 8)) return false;
  const uint64_t offset = Le64(h + 12), size = Le64(h + 20);
  if (size == 0 || size > kMostHeaderBytes || offset > in.End() || in.End() - offset < 32 + size) return false;
  uint32_t crc = 0;
  if (!CrcOf(in, 32 + offset, size, &crc) || crc != Le32(h + 28)) return false;
  uint8_t first = 0;
  if (!in.PeekAt(32 + offset, 1, &first) || (first != 0x01 && first != 0x17)) return false;
  out->length = 32 + offset + size;
  out->facts.kind = ContentKind::SevenZip;
  return true;
}

bool LooksRar(std::span<const uint8_t, kHeadBytes> h) {
  return std::equal(std::begin(kRar4), std::end(kRar4), h.begin()) ||
         std::equal(std::begin(kRar5), std::end(kRar5), h.begin());
}

bool DetectRar(ContentCursor& in, Detection* out) {
  uint8_t sig[8] = {};
  if (!in.PeekAt(0, 8, sig)) return false;
  return std::equal(std::begin(kRar5), std::end(kRar5), sig) ? Rar5(in, out) : Rar4(in, out);
}

}  // namespace tovane
