#include "fat/short_name.h"

#include "fat/dir_entry.h"
#include "platform/text.h"

namespace tovane {

bool IsCp932LeadByte(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

std::string ShortNameBytes(std::span<const uint8_t> slot) {
  if (slot.size() < kSlotSize) return {};
  uint8_t name[8];
  for (size_t i = 0; i < 8; ++i) name[i] = slot[kSlotName + i];
  if (name[0] == kSlotDeleted) name[0] = '$';
  else if (name[0] == kSlotKanjiE5) name[0] = 0xE5;

  size_t length = 0;
  while (length < 8 && name[length] != ' ') length += IsCp932LeadByte(name[length]) ? 2 : 1;
  if (length > 8) length = 8;  // a lead byte in the last place has no trail byte here

  std::string text(reinterpret_cast<const char*>(name), length);
  if (slot[kSlotExtension] != ' ') {
    text += '.';
    text.append(reinterpret_cast<const char*>(slot.data() + kSlotExtension), 3);
  }
  return text;
}

std::string ShortDisplayName(std::span<const uint8_t> slot) { return Cp932ToUtf8(ShortNameBytes(slot)); }

}  // namespace tovane
