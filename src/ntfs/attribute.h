#pragma once
// Attribute records inside one file record: the header fields and a walk
// that never leaves the record, whatever its length fields say.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/result_codes.h"

namespace tovane {

struct AttributeHeader {
  size_t offset = 0;  // of the attribute within its record
  uint32_t type = 0;
  uint32_t length = 0;
  bool nonResident = false;
  uint8_t nameLength = 0;  // UTF-16 units
  uint16_t nameOffset = 0;
  uint16_t flags = 0;
  // Resident.
  uint32_t valueLength = 0;
  uint16_t valueOffset = 0;
  // Non-resident.
  uint64_t lowestVcn = 0;
  uint64_t highestVcn = 0;
  uint16_t runListOffset = 0;
  uint16_t compressionUnit = 0;
  uint64_t allocatedSize = 0;
  uint64_t dataSize = 0;
  uint64_t initializedSize = 0;

  bool Compressed() const;
  bool Encrypted() const;
  bool Sparse() const;
};

// Reads the header of the attribute at `offset`. False when the header or
// the attribute's length does not lie inside the record, or the length is
// too small for the header it claims.
bool ParseAttributeHeader(std::span<const uint8_t> record, size_t offset, AttributeHeader* out);

// The attribute's name as UTF-16LE bytes (empty for an unnamed attribute, or
// when the name does not lie inside the attribute).
std::span<const uint8_t> AttributeName(std::span<const uint8_t> record, const AttributeHeader& header);
// True when the attribute's name equals `name` (UTF-16LE bytes).
bool AttributeNameIs(std::span<const uint8_t> record, const AttributeHeader& header,
                     std::span<const uint8_t> name);

// A resident value. Returns 0, or kResultValueOutside (44) when the value
// does not lie inside the record.
Result ResidentValue(std::span<const uint8_t> record, const AttributeHeader& header,
                     std::span<const uint8_t>* value);

// The run list bytes of a non-resident attribute: from its run list offset
// to the attribute's end (empty when the offset lies outside).
std::span<const uint8_t> RunListBytes(std::span<const uint8_t> record, const AttributeHeader& header);

// Walks the attributes from the record's first attribute offset. Ends at the
// end marker, at a header that does not fit, or after kMaxAttributes.
class AttributeWalker {
 public:
  AttributeWalker(std::span<const uint8_t> record, size_t firstOffset)
      : record_(record), next_(firstOffset) {}
  // The next attribute, or false at the end of the walk.
  bool Next(AttributeHeader* out);

 private:
  // An attribute takes at least 24 bytes, so a 64 KiB record holds fewer.
  static constexpr int kMaxAttributes = 4096;
  std::span<const uint8_t> record_;
  size_t next_;
  int count_ = 0;
  bool done_ = false;
};

}  // namespace tovane
