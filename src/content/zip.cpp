// ZIP and the formats built on it (DOCX, XLSX, PPTX, ODT, ODS, ODP,
// EPUB): the local entries walked from the first, then the central
// directory, whose every entry must name a local entry that was walked,
// and the end record, whose counts and offsets must match: the end of the
// end record (and its comment) is the file's. The names inside (and an
// OpenDocument's mimetype) tell the kind.

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "content/detection.h"
#include "content/detectors.h"

namespace tovane {
namespace {

constexpr uint32_t kLocal = 0x04034B50, kCentral = 0x02014B50, kEnd = 0x06054B50, kEnd64 = 0x06064B50,
                   kLocator64 = 0x07064B50, kDescriptor = 0x08074B50;
constexpr uint32_t kMostEntries = 1u << 20;

uint32_t Le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint64_t Le64(const uint8_t* p) { return Le32(p) | uint64_t{Le32(p + 4)} << 32; }

struct Names {
  bool contentTypes = false, word = false, sheet = false, slides = false;
  std::string mimetype;
  uint32_t newestDate = 0;  // date << 16 | time
};

// The zip64 sizes of an entry from its extra field, where its 32-bit ones
// say 0xFFFFFFFF.
void Zip64Sizes(const uint8_t* extra, size_t length, uint64_t* size, uint64_t* packed) {
  for (size_t at = 0; at + 4 <= length;) {
    const uint16_t id = Le16(extra + at), bytes = Le16(extra + at + 2);
    if (at + 4 + bytes > length) return;
    if (id == 1) {
      size_t k = at + 4;
      if (*size == 0xFFFFFFFF && k + 8 <= at + 4 + bytes) *size = Le64(extra + k), k += 8;
      if (*packed == 0xFFFFFFFF && k + 8 <= at + 4 + bytes) *packed = Le64(extra + k);
      return;
    }
    at += 4 + bytes;
  }
}

// The data of an entry whose sizes follow it (flag 3): up to the next
// descriptor whose packed size matches the bytes before it.
bool FindDescriptor(ContentCursor& in, uint64_t dataAt, bool zip64, uint64_t* next) {
  in.Seek(dataAt);
  // Each pass moves past one "PK": bounded by the cursor's end.
  while (in.Find("PK", in.End())) {
    const uint64_t at = in.Pos();
    uint8_t d[24] = {};
    if (!in.PeekAt(at, 4, d)) return false;
    const uint32_t sig = Le32(d);
    if (sig == kDescriptor && in.PeekAt(at, zip64 ? 24 : 16, d)) {
      const uint64_t packed = zip64 ? Le64(d + 8) : Le32(d + 8);
      if (packed == at - dataAt) {
        *next = at + (zip64 ? 24 : 16);
        return true;
      }
    }
    if (sig == kLocal || sig == kCentral) {
      // A descriptor without its signature: 12 (or 20) bytes before.
      const uint64_t bytes = zip64 ? 20 : 12;
      if (at - dataAt >= bytes && in.PeekAt(at - bytes, static_cast<size_t>(bytes), d)) {
        const uint64_t packed = zip64 ? Le64(d + 4) : Le32(d + 4);
        if (packed == at - bytes - dataAt) {
          *next = at;
          return true;
        }
      }
      return false;
    }
    in.Seek(at + 1);
  }
  return false;
}

void NoteName(const std::string& name, Names* names) {
  if (name == "[Content_Types].xml") names->contentTypes = true;
  else if (name.starts_with("word/")) names->word = true;
  else if (name.starts_with("xl/")) names->sheet = true;
  else if (name.starts_with("ppt/")) names->slides = true;
}

ContentKind KindOf(const Names& n) {
  if (n.contentTypes && n.word) return ContentKind::Docx;
  if (n.contentTypes && n.sheet) return ContentKind::Xlsx;
  if (n.contentTypes && n.slides) return ContentKind::Pptx;
  if (n.mimetype == "application/vnd.oasis.opendocument.text") return ContentKind::Odt;
  if (n.mimetype == "application/vnd.oasis.opendocument.spreadsheet") return ContentKind::Ods;
  if (n.mimetype == "application/vnd.oasis.opendocument.presentation") return ContentKind::Odp;
  if (n.mimetype == "application/epub+zip") return ContentKind::Epub;
  return ContentKind::Zip;
}

}  // namespace

bool LooksZip(std::span<const uint8_t, kHeadBytes> h) {
  // A local entry of a version and method an archiver writes, with a name.
  return HeadIs(h, 0, "PK\x03\x04") && h[5] == 0 && (h[26] | h[27]) != 0 && h[9] == 0 &&
         (h[8] == 0 || h[8] == 8 || h[8] == 9 || h[8] == 12 || h[8] == 14 || h[8] == 93 || h[8] == 95 || h[8] == 99);
}

bool DetectZip(ContentCursor& in, Detection* out) {
  std::unordered_set<uint64_t> locals;
  Names names;
  uint64_t at = 0;
  uint64_t lastGood = 0;
  // The local entries, each moving on by at least 30 bytes.
  for (uint32_t count = 0; count < kMostEntries; ++count) {
    uint8_t h[30] = {};
    if (!in.PeekAt(at, 30, h) || Le32(h) != kLocal) break;
    const uint16_t flags = Le16(h + 6), method = Le16(h + 8), nameLength = Le16(h + 26), extraLength = Le16(h + 28);
    uint64_t packed = Le32(h + 18), size = Le32(h + 22);
    std::string name(nameLength, '\0');
    std::string extra(extraLength, '\0');
    if (nameLength == 0 || !in.PeekAt(at + 30, nameLength, reinterpret_cast<uint8_t*>(name.data())) ||
        !in.PeekAt(at + 30 + nameLength, extraLength, reinterpret_cast<uint8_t*>(extra.data())))
      break;
    if (std::any_of(name.begin(), name.end(), [](char c) { return c == '\0'; })) break;
    Zip64Sizes(reinterpret_cast<const uint8_t*>(extra.data()), extra.size(), &size, &packed);
    const uint64_t dataAt = at + 30 + nameLength + extraLength;
    uint64_t next = 0;
    if ((flags & 8) && packed == 0 && method != 0) {
      if (!FindDescriptor(in, dataAt, size == 0xFFFFFFFF, &next)) break;
    } else {
      if (packed > in.End() - std::min(dataAt, in.End())) break;
      next = dataAt + packed;
      if (flags & 8) {
        // The descriptor after the data: with or without its signature.
        uint8_t d[4] = {};
        next += in.PeekAt(next, 4, d) && Le32(d) == kDescriptor ? 16 : 12;
      }
    }
    NoteName(name, &names);
    if (count == 0 && name == "mimetype" && method == 0 && packed < 100) {
      names.mimetype.assign(static_cast<size_t>(packed), '\0');
      in.PeekAt(dataAt, static_cast<size_t>(packed), reinterpret_cast<uint8_t*>(names.mimetype.data()));
    }
    const uint32_t stamp = uint32_t{Le16(h + 12)} << 16 | Le16(h + 10);
    // 1980-01-01 00:00 is what writers put where they keep no time.
    if (stamp != (0x21u << 16) && stamp > names.newestDate) names.newestDate = stamp;
    locals.insert(at);
    at = next;
    lastGood = next;
  }
  if (locals.empty()) return false;

  // The central directory: an entry for each local one.
  const uint64_t centralAt = at;
  uint64_t entries = 0;
  for (; entries <= kMostEntries; ++entries) {
    uint8_t c[46] = {};
    if (!in.PeekAt(at, 46, c) || Le32(c) != kCentral) break;
    const uint16_t nameLength = Le16(c + 28), extraLength = Le16(c + 30), commentLength = Le16(c + 32);
    uint64_t localAt = Le32(c + 42);
    if (localAt == 0xFFFFFFFF) {
      std::string extra(extraLength, '\0');
      if (!in.PeekAt(at + 46 + nameLength, extraLength, reinterpret_cast<uint8_t*>(extra.data()))) break;
      // The zip64 field holds the sizes given as 0xFFFFFFFF first, then the offset.
      const auto* e = reinterpret_cast<const uint8_t*>(extra.data());
      for (size_t k = 0; k + 4 <= extra.size();) {
        const uint16_t id = Le16(e + k), bytes = Le16(e + k + 2);
        if (id == 1) {
          size_t v = k + 4;
          if (Le32(c + 24) == 0xFFFFFFFF) v += 8;
          if (Le32(c + 20) == 0xFFFFFFFF) v += 8;
          if (v + 8 <= k + 4 + bytes && v + 8 <= extra.size()) localAt = Le64(e + v);
          break;
        }
        k += 4u + bytes;
      }
    }
    if (!locals.contains(localAt)) {
      entries = UINT64_MAX;
      break;
    }
    at += 46u + nameLength + extraLength + commentLength;
  }
  const auto broken = [&] {
    if (lastGood == 0) return false;
    out->length = lastGood;
    out->broken = true;
    out->facts.kind = KindOf(names);
    return true;
  };
  if (entries == UINT64_MAX || entries == 0) return broken();
  const uint64_t centralBytes = at - centralAt;
  uint8_t e[22] = {};
  uint64_t listed = 0, listedBytes = 0, listedAt = 0;
  if (in.PeekAt(at, 4, e) && Le32(e) == kEnd64) {
    uint8_t z[56] = {};
    if (!in.PeekAt(at, 56, z)) return broken();
    listed = Le64(z + 32);
    listedBytes = Le64(z + 40);
    listedAt = Le64(z + 48);
    at += 12 + Le64(z + 4);
    uint8_t l[20] = {};
    if (!in.PeekAt(at, 20, l) || Le32(l) != kLocator64) return broken();
    at += 20;
    if (!in.PeekAt(at, 22, e) || Le32(e) != kEnd) return broken();
  } else {
    if (!in.PeekAt(at, 22, e) || Le32(e) != kEnd) return broken();
    listed = Le16(e + 10);
    listedBytes = Le32(e + 12);
    listedAt = Le32(e + 16);
  }
  // The end record's numbers hold for this archive, as it lies here.
  if (Le16(e + 4) != 0 || Le16(e + 6) != 0 || listed != entries || listedBytes != centralBytes ||
      listedAt != centralAt)
    return broken();
  const uint16_t comment = Le16(e + 20);
  if (in.End() - at < 22u + comment) return broken();
  out->length = at + 22 + comment;
  out->facts.kind = KindOf(names);
  if (names.newestDate != 0) {
    out->made = FoundTime::FromDos(static_cast<uint16_t>(names.newestDate >> 16),
                                   static_cast<uint16_t>(names.newestDate & 0xFFFF));
  }
  return true;
}

}  // namespace tovane
