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

// Copies record `index` of `buffer` (records of `recordSize` bytes one after
// the other, as the MFT holds them) into `out` and applies its update
// sequence there; false when the buffer does not hold that record whole or
// `out` is too small.
bool CopyRecordFixedUp(std::span<const uint8_t> buffer, uint64_t index, uint32_t recordSize, std::span<uint8_t> out);

}  // namespace tovane
