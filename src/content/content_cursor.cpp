/*
 * Serves the detectors' reads from a buffered window over the source. Each field read asks Need
 * for its bytes, and Need calls Fill when the window does not hold them. Positions count from the
 * candidate's start, while Fill turns them into source offsets. A failed Need clears `ok_`, and
 * from then on reads yield 0 without touching the source.
 */
#include "content/content_cursor.h"

#include <algorithm>
#include <cstring>

namespace tovane {
namespace {

// Windows are read in blocks of this many bytes at offsets aligned to them
// on the source: raw devices read whole sectors only.
constexpr uint64_t kBlock = 4096;
constexpr size_t kWindow = size_t{256} << 10;

}  // namespace

Result SpanSource::ReadAt(uint64_t offset, uint8_t* out, size_t length) {
  // Compares by subtraction, because `offset + length` could overflow.
  if (offset > bytes_.size() || bytes_.size() - offset < length) return kErrHandleEof;
  std::memcpy(out, bytes_.data() + offset, length);
  return kOk;
}

ContentCursor::ContentCursor(ByteSource& source, uint64_t start, uint64_t limit) : source_(source), start_(start) {
  const uint64_t size = source.Size();
  // For a source of 1000 bytes, start 900 and limit 500, 100 bytes may be read. A start at or past
  // the source's end leaves none.
  end_ = start >= size ? 0 : std::min(limit, size - start);
}

bool ContentCursor::Fill(uint64_t at, size_t n) {
  // [at, at + n) from the start, inside end_: read the aligned blocks that
  // hold it, and as much after it as a window holds.
  const uint64_t absolute = start_ + at;
  // With `start_` 5000 and `at` 0, the read begins at 4096 and runs to 266240, or to the source's
  // end if that is nearer.
  const uint64_t from = absolute - absolute % kBlock;
  uint64_t to = std::max<uint64_t>(absolute + n, from + kWindow);
  // The outer remainder keeps an end that is already aligned from growing by a block.
  to += (kBlock - to % kBlock) % kBlock;
  to = std::min(to, source_.Size());
  if (to < absolute + n) return false;
  const auto length = static_cast<size_t>(to - from);
  if (window_.size() < length) window_.resize(length);
  if (const Result code = source_.ReadAt(from, window_.data(), length); code != kOk) {
    error_ = code;
    // The failed read may have overwritten part of the buffer, so nothing in it counts as held.
    windowLength_ = 0;
    return false;
  }
  // The window may begin before the start: those bytes are not the file's.
  if (from < start_) {
    // In the example above 904 bytes are dropped. Ptr() and Held() subtract `windowAt_` unsigned,
    // so the window can't begin at a negative position.
    const auto before = static_cast<size_t>(start_ - from);
    std::memmove(window_.data(), window_.data() + before, length - before);
    windowAt_ = 0;
    windowLength_ = length - before;
  } else {
    windowAt_ = from - start_;
    windowLength_ = length;
  }
  return true;
}

bool ContentCursor::Need(size_t n) {
  if (!ok_) return false;
  // The position is compared with the end first, since Seek and Skip may put it beyond and the
  // subtraction would then wrap.
  if (n > kMaxNeed || pos_ > end_ || end_ - pos_ < n) return Fail<bool>();
  if (pos_ >= windowAt_ && pos_ - windowAt_ <= windowLength_ && windowLength_ - (pos_ - windowAt_) >= n) return true;
  if (!Fill(pos_, n)) return Fail<bool>();
  return pos_ >= windowAt_ && windowLength_ - (pos_ - windowAt_) >= n ? true : Fail<bool>();
}

size_t ContentCursor::EnsureSlow(size_t n) {
  // Reaching the end is not a failure here: it returns 0 and leaves `ok_` alone, unlike Need.
  if (!ok_ || pos_ >= end_) return 0;
  n = static_cast<size_t>(std::min<uint64_t>({n, end_ - pos_, kMaxNeed}));
  if (!Fill(pos_, n)) {
    ok_ = false;
    return 0;
  }
  return std::min(Held(), n);
}

uint8_t ContentCursor::U8() {
  if (!Need(1)) return 0;
  return window_[pos_++ - windowAt_];
}

uint16_t ContentCursor::U16Be() {
  if (!Need(2)) return 0;
  const uint8_t* p = Ptr();
  pos_ += 2;
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t ContentCursor::U24Be() {
  if (!Need(3)) return 0;
  const uint8_t* p = Ptr();
  pos_ += 3;
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

uint32_t ContentCursor::U32Be() {
  if (!Need(4)) return 0;
  const uint8_t* p = Ptr();
  pos_ += 4;
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

uint64_t ContentCursor::U64Be() {
  // Two separate reads: with only 6 bytes left the high half is real and the low half 0, so only
  // ok() tells whether the value holds.
  const uint64_t high = U32Be();
  return high << 32 | U32Be();
}

uint16_t ContentCursor::U16Le() {
  if (!Need(2)) return 0;
  const uint8_t* p = Ptr();
  pos_ += 2;
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t ContentCursor::U32Le() {
  if (!Need(4)) return 0;
  const uint8_t* p = Ptr();
  pos_ += 4;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint64_t ContentCursor::U64Le() {
  const uint64_t low = U32Le();
  return low | uint64_t{U32Le()} << 32;
}

bool ContentCursor::Bytes(size_t n, std::vector<uint8_t>* out) {
  out->clear();
  if (!Need(n)) return false;
  out->assign(Ptr(), Ptr() + n);
  pos_ += n;
  return true;
}

bool ContentCursor::Looking(std::string_view text) {
  // Too few bytes left is a plain no. Checking it before Need keeps `ok_` set.
  if (!ok_ || pos_ > end_ || end_ - pos_ < text.size()) return false;
  if (!Need(text.size())) return false;
  return std::memcmp(Ptr(), text.data(), text.size()) == 0;
}

bool ContentCursor::PeekAt(uint64_t at, size_t n, uint8_t* out) {
  const uint64_t keep = pos_;
  pos_ = at;
  // May refill the window, so a pointer taken from Ptr() earlier is no longer valid. The position
  // is restored on failure, but `ok_` stays cleared.
  const bool got = Need(n);
  if (got) std::memcpy(out, Ptr(), n);
  pos_ = keep;
  return got;
}

bool ContentCursor::Find(std::string_view needle, uint64_t before) {
  if (needle.empty()) return true;
  before = std::min(before, end_);
  // Each pass looks through what the window holds and moves on by all but
  // the needle's length less one: bounded by `before`.
  while (ok_ && pos_ < before && before - pos_ >= needle.size()) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(before - pos_, kWindow));
    if (!Need(std::max(want, needle.size()))) return false;
    const size_t have = std::min<size_t>(Held(), static_cast<size_t>(before - pos_));
    const auto* p = reinterpret_cast<const char*>(Ptr());
    const std::string_view hay(p, have);
    const size_t at = hay.find(needle);
    if (at != std::string_view::npos) {
      pos_ += at;
      return true;
    }
    if (have < needle.size()) break;
    // With 4096 bytes held and a needle of 4, it moves on by 4093, so a needle lying across two
    // windows is still found.
    pos_ += have - (needle.size() - 1);
  }
  pos_ = std::min(std::max(pos_, before), end_);
  return false;
}

}  // namespace tovane
