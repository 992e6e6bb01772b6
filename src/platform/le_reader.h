#pragma once
// Little-endian access to on-disk bytes. Nothing here casts a buffer to a
// struct: every field is assembled byte by byte, and every read through
// LeReader is checked against the span first.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tovane {

inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t LoadU64(const uint8_t* p) {
  return static_cast<uint64_t>(LoadU32(p)) | (static_cast<uint64_t>(LoadU32(p + 4)) << 32);
}
inline void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreU64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// True when [offset, offset + size) lies inside a buffer of `length` bytes,
// written so that it cannot overflow.
constexpr bool Fits(size_t length, size_t offset, size_t size) {
  return offset <= length && length - offset >= size;
}

// Reads fields of a byte span. A read outside the span yields 0 and clears
// ok(), so a parser can read a whole header and check once afterwards.
class LeReader {
 public:
  LeReader() = default;
  explicit LeReader(std::span<const uint8_t> data) : data_(data) {}

  size_t size() const { return data_.size(); }
  bool ok() const { return ok_; }
  bool Has(size_t offset, size_t size) const { return Fits(data_.size(), offset, size); }

  uint8_t U8(size_t offset) { return Has(offset, 1) ? data_[offset] : Fail<uint8_t>(); }
  int8_t S8(size_t offset) { return static_cast<int8_t>(U8(offset)); }
  uint16_t U16(size_t offset) { return Has(offset, 2) ? LoadU16(&data_[offset]) : Fail<uint16_t>(); }
  uint32_t U32(size_t offset) { return Has(offset, 4) ? LoadU32(&data_[offset]) : Fail<uint32_t>(); }
  uint64_t U64(size_t offset) { return Has(offset, 8) ? LoadU64(&data_[offset]) : Fail<uint64_t>(); }

  // The bytes [offset, offset + size), or an empty span (and !ok()) when
  // they do not all lie inside.
  std::span<const uint8_t> Bytes(size_t offset, size_t size) {
    if (!Has(offset, size)) return Fail<std::span<const uint8_t>>();
    return data_.subspan(offset, size);
  }

 private:
  template <typename T>
  T Fail() {
    ok_ = false;
    return T{};
  }

  std::span<const uint8_t> data_;
  bool ok_ = true;
};

}  // namespace tovane
