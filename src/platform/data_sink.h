#pragma once
// Where recovered bytes go: an output file, or memory in tests and fuzzers.
// The engines write through this, so a parser's output can be checked on
// bytes without touching a file system.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/result_codes.h"
#include "platform/sha256.h"

namespace tovane {

class DataSink {
 public:
  virtual ~DataSink() = default;
  virtual Result Write(const void* data, size_t length) = 0;
  // Reads back what was written; `*got` < length at the end.
  virtual Result ReadAt(uint64_t offset, void* data, size_t length, size_t* got) = 0;
  // Empties the sink and starts again at its beginning.
  virtual Result Rewrite() = 0;
  virtual uint64_t Position() const = 0;
};

// Passes what is written on to another sink and notes whether any byte was
// not zero: recovery tells which files came out all zeros (a trimmed SSD
// reads so) without reading them again.
class ZeroWatch : public DataSink {
 public:
  explicit ZeroWatch(DataSink& inner) : inner_(inner) {}
  Result Write(const void* data, size_t length) override;
  Result ReadAt(uint64_t offset, void* data, size_t length, size_t* got) override {
    return inner_.ReadAt(offset, data, length, got);
  }
  Result Rewrite() override {
    nonZero_ = false;
    return inner_.Rewrite();
  }
  uint64_t Position() const override { return inner_.Position(); }
  // Bytes were written, and every one of them was zero.
  bool AllZero() const { return !nonZero_ && inner_.Position() > 0; }

 private:
  DataSink& inner_;
  bool nonZero_ = false;
};

// Passes what is written on to another sink and hashes it on the way: each
// recovered file's SHA-256 is known when it is written, never read back.
// Rewrite starts the hash again with the sink.
class HashingSink : public DataSink {
 public:
  explicit HashingSink(DataSink& inner) : inner_(inner) {}
  Result Write(const void* data, size_t length) override;
  Result ReadAt(uint64_t offset, void* data, size_t length, size_t* got) override {
    return inner_.ReadAt(offset, data, length, got);
  }
  Result Rewrite() override {
    sha_ = Sha256();
    return inner_.Rewrite();
  }
  uint64_t Position() const override { return inner_.Position(); }
  // Lower-case hexadecimal; call once, after the last write.
  std::string FinishHex() { return sha_.FinishHex(); }

 private:
  DataSink& inner_;
  Sha256 sha_;
};

class MemorySink : public DataSink {
 public:
  Result Write(const void* data, size_t length) override;
  Result ReadAt(uint64_t offset, void* data, size_t length, size_t* got) override;
  Result Rewrite() override {
    bytes_.clear();
    return kOk;
  }
  uint64_t Position() const override { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Writes after this many bytes fail with kErrDiskFull.
  void LimitTo(size_t bytes) { limit_ = bytes; }

 private:
  std::vector<uint8_t> bytes_;
  size_t limit_ = SIZE_MAX;
};

}  // namespace tovane
