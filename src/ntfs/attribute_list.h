#pragma once
// $ATTRIBUTE_LIST: where the attributes of a file lie when they do not all
// fit its base record.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tovane {

struct AttributeListEntry {
  uint32_t type = 0;
  uint64_t lowestVcn = 0;
  uint64_t reference = 0;        // MFT reference of the record holding the attribute
  bool named = false;
  std::span<const uint8_t> name;  // UTF-16LE; empty when unnamed or when it does not fit
};

// Walks the entries of a list value; ends at an entry that does not fit or
// whose length is too small to move on.
class AttributeListWalker {
 public:
  explicit AttributeListWalker(std::span<const uint8_t> list) : list_(list) {}
  bool Next(AttributeListEntry* out);

 private:
  std::span<const uint8_t> list_;
  size_t next_ = 0;
};

}  // namespace tovane
