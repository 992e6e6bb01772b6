#pragma once
// What the fuzz targets share: the input as a volume, a destination that
// counts what recovery writes, and ports that answer without a user.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "platform/data_sink.h"
#include "platform/result_codes.h"
#include "platform/volume.h"
#include "ui/message_port.h"

namespace tovane::fuzz {

// Every volume a target sees is at least this large: beyond the input it
// reads as zeros (a wiped disk), past its end reads fail as at the end of a
// device (a truncated image).
inline constexpr uint64_t kVolumeBytes = 4u << 20;

// Stops the process with a message: a property of the engines did not hold.
[[noreturn]] inline void Violated(const char* what) {
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}
#define FUZZ_CHECK(condition) \
  do {                        \
    if (!(condition)) ::tovane::fuzz::Violated(#condition); \
  } while (0)

// The input as the first bytes of a volume of `size` bytes; nothing is
// copied.
class InputVolume : public Volume {
 public:
  InputVolume(std::span<const uint8_t> bytes, uint64_t size = kVolumeBytes)
      : bytes_(bytes), size_(std::max<uint64_t>(size, bytes.size())) {
    path_ = "<fuzz input>";
  }
  Result ReadAt(uint64_t offset, void* buffer, size_t length) override {
    if (offset > INT64_MAX) return kErrNegativeSeek;
    if (offset > size_ || size_ - offset < length) return kErrHandleEof;
    auto* out = static_cast<uint8_t*>(buffer);
    const uint64_t inInput = offset < bytes_.size() ? std::min<uint64_t>(length, bytes_.size() - offset) : 0;
    if (inInput > 0) std::memcpy(out, bytes_.data() + offset, static_cast<size_t>(inInput));
    if (length > inInput) std::memset(out + inInput, 0, length - static_cast<size_t>(inInput));
    ++reads_;
    return kOk;
  }
  // Scans and recovery never write to the volume they read.
  Result WriteAt(uint64_t, const void*, size_t) override {
    Violated("a write reached the scanned volume");
  }
  uint64_t Size() const override { return size_; }
  uint32_t SectorSize() const override { return 512; }
  bool Writable() const override { return false; }
  Result Lock() override { return kOk; }
  Result Unlock() override { return kOk; }
  uint64_t reads() const { return reads_; }

 private:
  std::span<const uint8_t> bytes_;
  uint64_t size_;
  uint64_t reads_ = 0;
};

// A recovery destination that keeps nothing but a count: like a disk that
// fills up, it refuses writes past `limit` bytes in all (over every file of
// an input), so that a claimed size costs the target bounded time.
class CountingSink : public DataSink {
 public:
  explicit CountingSink(uint64_t limit = 64u << 20) : limit_(limit) {}
  Result Write(const void* data, size_t length) override {
    if (length > 0 && data == nullptr) Violated("a write of bytes from nowhere");
    if (length > limit_ - total_) return kErrDiskFull;
    total_ += length;
    position_ += length;
    return kOk;
  }
  Result ReadAt(uint64_t, void*, size_t, size_t* got) override {
    *got = 0;
    return kOk;
  }
  Result Rewrite() override {
    position_ = 0;
    return kOk;
  }
  uint64_t Position() const override { return position_; }
  // A new file: the position starts again, the budget does not.
  void NextFile() { position_ = 0; }
  bool Full() const { return total_ >= limit_; }

 private:
  uint64_t limit_;
  uint64_t total_ = 0;
  uint64_t position_ = 0;
};

// No user: the offers of the slower scans (caption "Tovane") are taken, so
// that they run too; every other question is answered Cancel. Only a count
// is kept.
class AnsweringMessages : public MessagePort {
 public:
  Answer Show(const Message& message) override {
    ++shown_;
    if (message.text.empty()) Violated("a message without text");
    return message.caption == "Tovane" ? Answer::Ok : Answer::Cancel;
  }
  uint64_t shown() const { return shown_; }

 private:
  uint64_t shown_ = 0;
};

}  // namespace tovane::fuzz
