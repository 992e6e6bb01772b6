#include "fat/short_name.h"

#include "fat/dir_entry.h"
#include "platform/text.h"

namespace tovane {

bool IsCp932LeadByte(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

namespace {

// The length of a blank-padded field of `width` bytes: up to its first
// blank, a trail byte of a double-byte character never taken for one. A
// lead byte in the last place has no trail byte here and ends the field.
size_t FieldLength(const uint8_t* field, size_t width) {
  size_t length = 0;
  while (length < width && field[length] != ' ') length += IsCp932LeadByte(field[length]) ? 2 : 1;
  return length > width ? width : length;
}

// Appends the field's bytes, its single-byte capitals lowered when `lower`.
void AppendField(const uint8_t* field, size_t length, bool lower, std::string* text) {
  for (size_t i = 0; i < length; ++i) {  // bounded by the field's 8 or 3 bytes
    const uint8_t b = field[i];
    if (IsCp932LeadByte(b) && i + 1 < length) {
      *text += static_cast<char>(b);
      *text += static_cast<char>(field[++i]);
      continue;
    }
    *text += static_cast<char>(lower && b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
  }
}

}  // namespace

std::string ShortNameBytes(std::span<const uint8_t> slot) {
  if (slot.size() < kSlotSize) return {};
  uint8_t name[8];
  for (size_t i = 0; i < 8; ++i) name[i] = slot[kSlotName + i];
  if (name[0] == kSlotDeleted) name[0] = '$';
  else if (name[0] == kSlotKanjiE5) name[0] = 0xE5;
  const uint8_t caseFlags = slot[kSlotNtReserved];

  std::string text;
  AppendField(name, FieldLength(name, 8), (caseFlags & kCaseLowerBase) != 0, &text);
  const uint8_t* extension = slot.data() + kSlotExtension;
  const size_t extensionLength = FieldLength(extension, 3);
  if (extensionLength > 0) {
    text += '.';
    AppendField(extension, extensionLength, (caseFlags & kCaseLowerExtension) != 0, &text);
  }
  return text;
}

std::string ShortDisplayName(std::span<const uint8_t> slot) { return Cp932ToUtf8(ShortNameBytes(slot)); }

}  // namespace tovane
