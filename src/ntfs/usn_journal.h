#pragma once
// The change journal's records ($Extend\$UsnJrnl:$J) as Windows writes
// them: major versions 2 and 3 (a name and a time each) and 4 (the ranges a
// write changed, no name). Each record starts at an 8-byte boundary at the
// stream offset its USN names; where Windows has nothing to write (the
// stream's sparse start, the tail of a page) the stream holds zeros.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tovane {

// Reasons a record gives (bits of its Reason field).
inline constexpr uint32_t kUsnDataOverwrite = 0x00000001;
inline constexpr uint32_t kUsnFileCreate = 0x00000100;
inline constexpr uint32_t kUsnFileDelete = 0x00000200;
inline constexpr uint32_t kUsnRenameOldName = 0x00001000;
inline constexpr uint32_t kUsnRenameNewName = 0x00002000;
inline constexpr uint32_t kUsnClose = 0x80000000;

// A file ID as the journal keeps it: 64 bits (version 2) or 128 (3 and 4).
// On NTFS the low 64 bits are the MFT reference: record number in 48 bits,
// sequence number in the 16 above.
struct UsnFileId {
  uint64_t low = 0;
  uint64_t high = 0;
  uint64_t Record() const { return low & 0x0000FFFFFFFFFFFFull; }
  uint16_t Sequence() const { return static_cast<uint16_t>(low >> 48); }
  bool operator==(const UsnFileId&) const = default;
};

struct UsnExtent {
  int64_t offset = 0;
  int64_t length = 0;
  bool operator==(const UsnExtent&) const = default;
};

struct UsnRecord {
  uint32_t length = 0;
  uint16_t major = 0;
  uint16_t minor = 0;
  UsnFileId file;
  UsnFileId parent;
  uint64_t usn = 0;
  uint64_t time = 0;  // FILETIME (UTC); 0 in version 4, which has none
  uint32_t reason = 0;
  uint32_t sourceInfo = 0;
  uint32_t securityId = 0;
  uint32_t attributes = 0;
  std::string name;  // UTF-8; empty in version 4
  uint32_t remainingExtents = 0;
  std::vector<UsnExtent> extents;  // version 4
};

// Reads the record that starts at `bytes` (the rest of the buffer after
// it), written at stream offset `at`. False when the bytes there are no
// sound record: a length that is not a multiple of 8 or does not fit its
// version's fields, another version, a name outside the record, a USN that
// is not `at`.
bool ParseUsnRecord(std::span<const uint8_t> bytes, uint64_t at, UsnRecord* out);

// Walks a $J stream handed over in pieces of any size, in order, and gives
// every sound record once. Zeros are passed over 8 bytes at a time; so is
// an 8-byte step that starts no sound record (a torn page), so that the
// records after it are still found. Memory stays at one record.
class UsnJournalReader {
 public:
  // `start`: the stream offset of the first byte fed (the journal's
  // sparse start is not read, only counted).
  explicit UsnJournalReader(uint64_t start = 0) : next_(start) {}

  // Takes the next bytes of the stream; every record they complete goes to
  // `out`.
  template <typename Out>
  void Feed(std::span<const uint8_t> bytes, Out&& out) {
    FeedInto(bytes, [&](const UsnRecord& r) { out(r); });
  }
  // Records that were skipped as not sound (8-byte steps that were not
  // zeros and started no record).
  uint64_t Skipped() const { return skipped_; }

 private:
  template <typename F>
  void FeedInto(std::span<const uint8_t> bytes, F&& out);

  uint64_t next_;
  uint64_t skipped_ = 0;
  std::vector<uint8_t> carry_;
};

// The largest record the reader waits for: a name of 255 UTF-16 units, or
// a version-4 record of many ranges.
inline constexpr uint32_t kMaxUsnRecordBytes = 64 * 1024;

template <typename F>
void UsnJournalReader::FeedInto(std::span<const uint8_t> bytes, F&& out) {
  carry_.insert(carry_.end(), bytes.begin(), bytes.end());
  size_t at = 0;
  UsnRecord record;
  while (carry_.size() - at >= 8) {
    const std::span<const uint8_t> rest = std::span<const uint8_t>(carry_).subspan(at);
    uint32_t length = static_cast<uint32_t>(rest[0]) | static_cast<uint32_t>(rest[1]) << 8 |
                      static_cast<uint32_t>(rest[2]) << 16 | static_cast<uint32_t>(rest[3]) << 24;
    if (length == 0) {
      at += 8;
      next_ += 8;
      continue;
    }
    // A record not yet whole: wait for more, unless it could never be one.
    if (length <= kMaxUsnRecordBytes && rest.size() < length) break;
    if (length <= kMaxUsnRecordBytes && ParseUsnRecord(rest.first(length), next_, &record)) {
      out(record);
      at += length;
      next_ += length;
      continue;
    }
    ++skipped_;
    at += 8;
    next_ += 8;
  }
  carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace tovane
