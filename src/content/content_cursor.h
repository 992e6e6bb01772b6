#pragma once
// How a detector reads the bytes of a candidate file: from where it starts
// on, through a window that is read ahead in aligned blocks, with checked
// big- and little-endian fields. A read past what may be read (the end of
// the source, or the most bytes the kind can have) yields 0 and clears
// ok(), so a parser reads a header whole and checks once. Detectors parse
// from this alone: on bytes in memory they are tested and fuzzed as they
// run on a volume.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/result_codes.h"

namespace tovane {

// Random access to the bytes being searched.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads exactly `length` bytes at `offset` (both multiples of 512 but
  // for the source's last bytes). 0 or the read's error.
  virtual Result ReadAt(uint64_t offset, uint8_t* out, size_t length) = 0;
};

// Bytes held in memory: tests and the fuzzer.
class SpanSource : public ByteSource {
 public:
  explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  Result ReadAt(uint64_t offset, uint8_t* out, size_t length) override;

 private:
  std::span<const uint8_t> bytes_;
};

class ContentCursor {
 public:
  // The candidate at `start` of `source`, of at most `limit` bytes.
  ContentCursor(ByteSource& source, uint64_t start, uint64_t limit);

  uint64_t Start() const { return start_; }
  // The place of the next read, from the start.
  uint64_t Pos() const { return pos_; }
  bool ok() const { return ok_; }
  // The last read failed on the source (not merely past its end).
  Result ReadError() const { return error_; }
  // Bytes that may be read from the start: the limit or the source's end.
  uint64_t End() const { return end_; }

  // Makes `n` bytes at Pos() readable (at most kMaxNeed); false, and !ok(),
  // where fewer are there.
  bool Need(size_t n);
  // The bytes at Pos(), valid up to the next Need, Seek or read; after
  // Need(n) at least n of them.
  const uint8_t* Ptr() const { return window_.data() + (pos_ - windowAt_); }
  // Bytes readable at Pos() without another read.
  size_t Held() const { return pos_ >= windowAt_ && pos_ - windowAt_ < windowLength_ ? windowLength_ - (pos_ - windowAt_) : 0; }

  // Makes up to `n` bytes at Pos() readable without failing at the end:
  // how many are (fewer near the end; 0 there or after a read error, which
  // clears ok()).
  size_t Ensure(size_t n) {
    const size_t held = Held();
    return held >= n ? n : EnsureSlow(n);
  }

  void Seek(uint64_t pos) { pos_ = pos; }
  void Skip(uint64_t n) { pos_ = n > UINT64_MAX - pos_ ? UINT64_MAX : pos_ + n; }

  uint8_t U8();
  uint16_t U16Be();
  uint32_t U24Be();
  uint32_t U32Be();
  uint64_t U64Be();
  uint16_t U16Le();
  uint32_t U32Le();
  uint64_t U64Le();
  // `n` bytes into `out` (cleared first); false and !ok() where fewer are there.
  bool Bytes(size_t n, std::vector<uint8_t>* out);
  // Whether the bytes at Pos() are `text` (Pos() unmoved; no failure when
  // they are not there).
  bool Looking(std::string_view text);
  // Reads `n` bytes at `at` into `out` without moving (random access for
  // the structures that point about: TIFF, OLE, ZIP).
  bool PeekAt(uint64_t at, size_t n, uint8_t* out);

  // Moves Pos() to the first `needle` at or after it, before `before`;
  // false (Pos() at `before` or the end) when there is none.
  bool Find(std::string_view needle, uint64_t before);

  static constexpr size_t kMaxNeed = size_t{1} << 20;

 private:
  bool Fill(uint64_t at, size_t n);
  size_t EnsureSlow(size_t n);
  template <typename T>
  T Fail() {
    ok_ = false;
    return T{};
  }

  ByteSource& source_;
  uint64_t start_;
  uint64_t end_;
  uint64_t pos_ = 0;
  bool ok_ = true;
  Result error_ = kOk;
  std::vector<uint8_t> window_;
  uint64_t windowAt_ = 0;  // from the start
  size_t windowLength_ = 0;
};

}  // namespace tovane
