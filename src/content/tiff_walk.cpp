/*
 * Reads a TIFF structure through a caller's read function and gathers in one TiffWalk its size,
 * picture dimensions, camera, time and furthest byte. WalkTiff clears the result and runs a
 * Walker, which checks the header first, since the byte order found there governs every later
 * number. Offsets of directories wait on a stack; each one taken off is decoded into entries,
 * whose values update the result and may push further offsets. Directories add to the same result,
 * so the order in which they are read decides which camera name is kept.
 */
#include "content/tiff_walk.h"

#include <algorithm>
#include <array>
#include <vector>

#include "content/content_time.h"

namespace tovane {
namespace {

constexpr uint32_t kMostIfds = 64;
// With 12 bytes an entry and 4 for the next offset, a directory's table is at most 12292 bytes.
constexpr uint32_t kMostEntries = 1024;
// Strips or tiles of one image whose offsets are read: a RAW has a few
// hundred at most.
constexpr uint32_t kMostPieces = 1u << 18;

enum Tag : uint16_t {
  kImageWidth = 0x0100,
  kImageLength = 0x0101,
  kMake = 0x010F,
  kModel = 0x0110,
  kStripOffsets = 0x0111,
  kStripByteCounts = 0x0117,
  kDateTime = 0x0132,
  kTileOffsets = 0x0144,
  kTileByteCounts = 0x0145,
  kSubIfds = 0x014A,
  kJpegOffset = 0x0201,
  kJpegLength = 0x0202,
  kExifIfd = 0x8769,
  kGpsIfd = 0x8825,
  kDateTimeOriginal = 0x9003,
  kOffsetTimeOriginal = 0x9011,
  kInteropIfd = 0xA005,
  kDngVersion = 0xC612,
};

// Bytes of one value of each field type (1 to 13); 0 for a type TIFF has not.
constexpr std::array<uint8_t, 14> kTypeBytes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};

// One decoded field of a directory. Its values stay unread until Number or Text fetches them at
// valueAt, in the entry itself or elsewhere.
struct Entry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint64_t valueAt = 0;  // where the values lie, from the header
  uint64_t bytes = 0;
};

class Walker {
 public:
  Walker(const TiffRead& read, uint64_t limit, bool withData, TiffWalk* out)
      : read_(read), limit_(limit), withData_(withData), out_(*out) {}

  // Only the first directory decides success. Each accepted one pushes at most 65 offsets (the
  // next and 4 times 16 sub-IFDs) and at most 64 are accepted, so the stack runs dry.
  bool Run() {
    std::array<uint8_t, 8> header{};
    if (!read_(0, 8, header.data())) return false;
    if (header[0] == 'I' && header[1] == 'I') out_.bigEndian = false;
    else if (header[0] == 'M' && header[1] == 'M') out_.bigEndian = true;
    else return false;
    be_ = out_.bigEndian;
    // 42 is TIFF's; Olympus writes "RO" or "RS", Panasonic 0x55.
    const uint16_t magic = U16(header.data() + 2);
    // The two bytes go through U16, so "RO" after "II" and "OR" after "MM" both give 0x4F52.
    if (magic != 42 && magic != 0x4F52 && magic != 0x5352 && magic != 0x55) return false;
    // The header itself counts, so the end is at least 8.
    Reach(8);
    pending_.push_back(U32(header.data() + 4));
    bool first = true;
    // Bounded by kMostIfds: every IFD read is counted.
    while (!pending_.empty()) {
      const uint64_t at = pending_.back();
      pending_.pop_back();
      if (!Ifd(at, first)) {
        if (first) return false;
        continue;  // a sub-IFD that does not read is passed over; the file stands
      }
      first = false;
    }
    return out_.ifds > 0;
  }

 private:
  // Depends on be_, which Run sets before the first number is read.
  uint16_t U16(const uint8_t* p) const {
    return be_ ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
  }
  uint32_t U32(const uint8_t* p) const {
    return be_ ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
               : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
  }
  void Reach(uint64_t end) { out_.end = std::max(out_.end, end); }

  // The `index`th number of an entry whose values are SHORT or LONG.
  bool Number(const Entry& e, uint32_t index, uint64_t* value) {
    std::array<uint8_t, 4> b{};
    if (e.type == 3 || e.type == 8) {
      if (!read_(e.valueAt + uint64_t{index} * 2, 2, b.data())) return false;
      *value = U16(b.data());
      return true;
    }
    if (e.type == 4 || e.type == 9 || e.type == 13) {
      if (!read_(e.valueAt + uint64_t{index} * 4, 4, b.data())) return false;
      *value = U32(b.data());
      return true;
    }
    if (e.type == 1 || e.type == 7) {
      if (!read_(e.valueAt + index, 1, b.data())) return false;
      *value = b[0];
      return true;
    }
    return false;
  }

  // Gives an empty string for another type, a count of 0 or over 256, or a failed read; callers
  // take that as no value.
  std::string Text(const Entry& e) {
    if (e.type != 2 || e.count == 0 || e.count > 256) return {};
    std::vector<uint8_t> bytes(e.count);
    if (!read_(e.valueAt, e.count, bytes.data())) return {};
    std::string text(bytes.begin(), bytes.end());
    // Without a NUL, find gives npos, the largest size_t, so min keeps the whole text.
    text.resize(std::min(text.size(), text.find('\0')));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Printable ASCII only: a camera's name, never bytes that would break a line.
    for (char& c : text)
      if (c < 0x20 || c > 0x7E) c = '?';
    return text;
  }

  // Strips or tiles: offsets in `offsets`, lengths in `lengths`.
  void Pieces(const Entry* offsets, const Entry* lengths) {
    if (offsets == nullptr) return;
    if (lengths == nullptr || lengths->count != offsets->count) {
      out_.dataLengthUnknown = true;
      return;
    }
    const uint32_t count = std::min(offsets->count, kMostPieces);
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t at = 0, length = 0;
      // A failed read ends the list, but the pieces already counted keep their effect on the end.
      if (!Number(*offsets, i, &at) || !Number(*lengths, i, &length)) return;
      if (length == 0) {
        out_.dataLengthUnknown = true;
        continue;
      }
      // Subtracting from the limit, after at is known not to exceed it, avoids the overflow that
      // at + length could meet.
      if (at > limit_ || limit_ - at < length) continue;
      Reach(at + length);
      out_.hasImageData = true;
    }
  }

  // Reads one directory: the entries first, then their meaning, then the offsets to follow. False
  // means it was refused and pushed nothing.
  bool Ifd(uint64_t at, bool first) {
    // An offset below 8 would lie inside the header.
    if (out_.ifds >= kMostIfds || at < 8 || at >= limit_) return false;
    if (std::find(seen_.begin(), seen_.end(), at) != seen_.end()) return false;  // a loop
    // Noted before reading, so an offset that fails is not tried again either.
    seen_.push_back(at);
    std::array<uint8_t, 2> countBytes{};
    if (!read_(at, 2, countBytes.data())) return false;
    const uint16_t count = U16(countBytes.data());
    if (count == 0 || count > kMostEntries) return false;
    std::vector<uint8_t> table(size_t{count} * 12 + 4);
    if (!read_(at + 2, table.size(), table.data())) return false;
    std::vector<Entry> entries;
    entries.reserve(count);
    uint32_t strange = 0;
    uint16_t lastTag = 0;
    for (uint16_t i = 0; i < count; ++i) {
      const uint8_t* p = table.data() + size_t{i} * 12;
      Entry e;
      e.tag = U16(p);
      e.type = U16(p + 2);
      e.count = U32(p + 4);
      // Such an entry leaves lastTag alone, so the next one is compared with the last entry of a
      // known type.
      if (e.type == 0 || e.type >= kTypeBytes.size()) {
        ++strange;
        continue;
      }
      // Tags ascend in a sound IFD; writers that break it are rare, random bytes do it at once.
      if (i > 0 && e.tag <= lastTag) ++strange;
      lastTag = e.tag;
      e.bytes = uint64_t{e.count} * kTypeBytes[e.type];
      // Up to 4 bytes sit in the entry's own last field: two SHORTs fit, three (6 bytes) are
      // stored elsewhere. For the first entry of a directory at 8, that field is at 8 + 2 + 8 =
      // 18.
      if (e.bytes <= 4) {
        e.valueAt = at + 2 + size_t{i} * 12 + 8;
      } else {
        e.valueAt = U32(p + 8);
        if (e.valueAt > limit_ || limit_ - e.valueAt < e.bytes) {
          ++strange;
          continue;
        }
        Reach(e.valueAt + e.bytes);
      }
      entries.push_back(e);
    }
    // Random bytes that pass the header fail here: a quarter of the entries
    // or more of no type or out of order.
    if (strange * 4 > count) return false;
    ++out_.ifds;
    Reach(at + 2 + uint64_t{count} * 12 + 4);

    // The first entry wins where a tag repeats. The pointers stay valid because entries no longer
    // grows.
    const auto find = [&](uint16_t tag) -> const Entry* {
      for (const Entry& e : entries)
        if (e.tag == tag) return &e;
      return nullptr;
    };
    uint64_t width = 0, height = 0;
    if (const Entry* e = find(kImageWidth)) Number(*e, 0, &width);
    if (const Entry* e = find(kImageLength)) Number(*e, 0, &height);
    // Width and height are replaced together, by area: 6000 x 4000 displaces a 160 x 120 preview,
    // whichever is read first. A missing side makes the area 0, which never wins.
    if (width * height > uint64_t{out_.width} * out_.height && width <= UINT32_MAX && height <= UINT32_MAX) {
      out_.width = static_cast<uint32_t>(width);
      out_.height = static_cast<uint32_t>(height);
    }
    if (const Entry* e = find(kMake); e && out_.make.empty()) out_.make = Text(*e);
    if (const Entry* e = find(kModel); e && out_.model.empty()) out_.model = Text(*e);
    if (const Entry* e = find(kDateTimeOriginal)) {
      std::string offset;
      if (const Entry* o = find(kOffsetTimeOriginal)) offset = Text(*o);
      // The original time replaces one already taken from DateTime, while DateTime below only
      // fills a gap, so the reading order of the two directories does not matter.
      if (const FoundTime t = ExifTime(Text(*e), offset); t.Present()) out_.taken = t;
    }
    if (const Entry* e = find(kDateTime); e && !out_.taken.Present()) out_.taken = ExifTime(Text(*e));
    if (find(kDngVersion)) out_.dng = true;
    // Without data, hasImageData and dataLengthUnknown stay false, whatever the directories name.
    if (withData_) {
      Pieces(find(kStripOffsets), find(kStripByteCounts));
      Pieces(find(kTileOffsets), find(kTileByteCounts));
      const Entry* jpeg = find(kJpegOffset);
      const Entry* jpegLength = find(kJpegLength);
      uint64_t jpegAt = 0, jpegBytes = 0;
      if (jpeg && jpegLength && Number(*jpeg, 0, &jpegAt) && Number(*jpegLength, 0, &jpegBytes) && jpegBytes > 0 &&
          jpegAt <= limit_ && limit_ - jpegAt >= jpegBytes) {
        Reach(jpegAt + jpegBytes);
        out_.hasImageData = true;
      }
    }
    // The next IFD of the chain, then the sub-IFDs.
    const uint64_t next = U32(table.data() + size_t{count} * 12);
    // Pushed before the sub-IFDs, so it is taken off after them: a directory's sub-IFDs are read
    // before the next in the chain.
    if (next != 0 && (first || chain_)) pending_.push_back(next);
    for (const uint16_t tag : {kExifIfd, kGpsIfd, kInteropIfd, kSubIfds}) {
      const Entry* e = find(tag);
      if (e == nullptr) continue;
      const uint32_t subs = std::min<uint32_t>(e->count, 16);
      for (uint32_t i = 0; i < subs; ++i) {
        uint64_t sub = 0;
        if (Number(*e, i, &sub) && sub != 0) pending_.push_back(sub);
      }
    }
    return true;
  }

  // Held by reference, as is out_, so both must outlive the Walker; WalkTiff keeps it within one
  // call.
  const TiffRead& read_;
  uint64_t limit_;
  bool withData_;
  TiffWalk& out_;
  bool be_ = false;
  bool chain_ = true;
  std::vector<uint64_t> pending_;
  std::vector<uint64_t> seen_;
};

}  // namespace

// On false, the result may be partly filled, so callers should use it only after true.
bool WalkTiff(const TiffRead& read, uint64_t limit, bool withData, TiffWalk* out) {
  *out = TiffWalk{};
  Walker walker(read, limit, withData, out);
  return walker.Run();
}

}  // namespace tovane
