#pragma once
// SHA-256, for the recovery manifest (a user can check recovered files
// against a known list) and for tests.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tovane {

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, size_t length);
  std::array<uint8_t, 32> Finish();
  // Lower-case hexadecimal of Finish().
  std::string FinishHex();

 private:
  void Block(const uint8_t* p);
  std::array<uint32_t, 8> h_;
  std::array<uint8_t, 64> buffer_{};
  size_t used_ = 0;
  uint64_t length_ = 0;
};

// The SHA-256 of a file's contents as hex, or empty when it cannot be read.
std::string Sha256OfFile(const std::string& path);

}  // namespace tovane
