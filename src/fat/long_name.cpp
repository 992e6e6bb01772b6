#include "fat/long_name.h"

#include "fat/dir_entry.h"
#include "platform/le_reader.h"
#include "platform/text.h"

namespace tovane {
namespace {

// Where a part keeps its 13 UTF-16 characters: 5 + 6 + 2.
constexpr size_t kCharOffsets[LongNameCollector::kCharsPerPart] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

}  // namespace

void LongNameCollector::Add(std::span<const uint8_t> slot, size_t index) {
  if (slot.size() < kSlotSize) return;
  if (parts_ < kMaxParts) {
    std::u16string part(kCharsPerPart, u'\0');
    for (size_t i = 0; i < kCharsPerPart; ++i) part[i] = static_cast<char16_t>(LoadU16(slot.data() + kCharOffsets[i]));
    text_.insert(0, part);
  }
  if (parts_ <= kMaxParts) ++parts_;  // counts past the limit only as "more"
  last_ = index;
}

std::string LongNameCollector::Name() const {
  const size_t end = text_.find(u'\0');
  return Utf16ToUtf8(std::u16string_view(text_).substr(0, end));
}

}  // namespace tovane
