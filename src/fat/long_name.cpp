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

bool LongNameCollector::WholeFor(std::span<const uint8_t> slot) const {
  if (slot.size() < kSlotSize) return false;
  // A run past the longest name lost only parts that cannot belong to it.
  if (text_.find(u'\0') != std::u16string::npos || parts_ > kMaxParts) return true;
  // A name that fills its parts exactly: its 8.3 extension is made from the
  // first three characters after its last dot (blanks left out, capitals,
  // "_" for a character 8.3 names cannot hold).
  const size_t dot = text_.rfind(u'.');
  std::u16string extension;
  if (dot != std::u16string::npos) {
    for (size_t i = dot + 1; i < text_.size() && extension.size() < 3; ++i)  // bounded by the text
      if (text_[i] != u' ') extension += text_[i];
  }
  // Beyond ASCII the 8.3 form depends on the code page: not judged.
  for (const char16_t c : extension)
    if (c >= 0x80) return true;
  size_t stored = 0;
  while (stored < 3 && slot[kSlotExtension + stored] != ' ') ++stored;
  if (stored != extension.size()) return false;
  for (size_t i = 0; i < stored; ++i) {
    const char16_t c = extension[i];
    const uint8_t s = slot[kSlotExtension + i];
    const char16_t upper = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
    if (s != '_' && upper != s) return false;
  }
  return true;
}

std::string LongNameCollector::Name() const {
  const size_t end = text_.find(u'\0');
  return Utf16ToUtf8(std::u16string_view(text_).substr(0, end));
}

}  // namespace tovane
