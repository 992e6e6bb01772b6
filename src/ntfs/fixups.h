#pragma once
// The update sequence of a file record: the last two bytes of every 512-byte
// stride are stored on disk as the sequence number, with the real bytes kept
// in the array at the record's header. Apply it to a copy before parsing.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tovane {

struct FixupResult {
  bool applied = false;     // the array was usable and walked
  uint32_t strides = 0;     // 512-byte strides it covers
  uint32_t mismatched = 0;  // strides whose check bytes did not match (torn or stale)
};

// Puts the saved bytes back at the end of each stride of `record`. A stride
// whose check bytes differ from the sequence number keeps its stored bytes
// (a torn write leaves the rest of the record worth reading). An array that
// does not fit the record is not applied at all.
FixupResult ApplyFixups(std::span<uint8_t> record);

}  // namespace tovane
