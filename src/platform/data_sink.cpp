/*
 * Implements the writes of two sinks that wrap another and of one that keeps its bytes in memory.
 */
#include "platform/data_sink.h"

#include <algorithm>

#include <cstring>

#include "platform/result_codes.h"

namespace tovane {

Result HashingSink::Write(const void* data, size_t length) {
  const Result code = inner_.Write(data, length);
  // Hashed only once the inner sink has accepted the bytes, so a failed write leaves the digest
  // unchanged.
  if (code == kOk) sha_.Update(data, length);
  return code;
}

Result ZeroWatch::Write(const void* data, size_t length) {
  // Once a byte is not zero, nothing more is looked at.
  if (!nonZero_) {
    const auto* p = static_cast<const uint8_t*>(data);
    nonZero_ = std::any_of(p, p + length, [](uint8_t b) { return b != 0; });
  }
  return inner_.Write(data, length);
}

Result MemorySink::Write(const void* data, size_t length) {
  // The first test keeps limit_ - length from wrapping. A write that would pass the limit is
  // refused whole.
  if (length > limit_ || bytes_.size() > limit_ - length) return kErrDiskFull;
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + length);
  return kOk;
}

Result MemorySink::ReadAt(uint64_t offset, void* data, size_t length, size_t* got) {
  *got = 0;
  if (offset >= bytes_.size()) return kOk;
  *got = static_cast<size_t>(std::min<uint64_t>(length, bytes_.size() - offset));
  std::memcpy(data, bytes_.data() + offset, *got);
  return kOk;
}

}  // namespace tovane
