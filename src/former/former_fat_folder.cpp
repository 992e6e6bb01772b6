#include "former/former_fat_folder.h"

#include <cstring>

#include "fat/long_name.h"
#include "fat/short_name.h"
#include "platform/le_reader.h"

namespace tovane {
namespace {

bool IsDotName(std::span<const uint8_t> slot) {
  return slot[0] == '.' && (slot[1] == ' ' || (slot[1] == '.' && slot[2] == ' '));
}

// A byte an 8.3 name can hold, as Windows stores it: no control
// characters, none of the characters a name may not have, and no lower
// case (which a name keeps through its case flags).
bool ShortNameByte(uint8_t b) {
  if (b < 0x20) return false;
  if (b >= 'a' && b <= 'z') return false;
  return std::strchr("\"*+,./:;<=>?[\\]|", b) == nullptr;
}

// A date as FAT stores it: 0 (none), or a month 1..12 and a day 1..31.
bool SaneDate(uint16_t date) {
  if (date == 0) return true;
  const unsigned month = (date >> 5) & 0x0F;
  const unsigned day = date & 0x1F;
  return month >= 1 && month <= 12 && day >= 1;
}

bool SaneLongPart(std::span<const uint8_t> slot) {
  const uint8_t order = slot[0] & 0x1F;
  return (slot[0] & 0x80) == 0 && order >= 1 && order <= LongNameCollector::kMaxParts &&
         slot[kSlotNtReserved] == 0 && LoadU16(&slot[kSlotClusterLow]) == 0;
}

bool SaneShort(std::span<const uint8_t> slot) {
  if (slot[0] == ' ') return false;
  for (size_t i = 0; i < 11; ++i) {
    const uint8_t b = slot[i];
    if (i == 0 && b == kSlotKanjiE5) continue;
    if (!ShortNameByte(b)) return false;
  }
  const uint8_t attribute = slot[kSlotAttribute];
  if ((attribute & 0xC0) != 0) return false;
  if ((attribute & kAttrDirectory) != 0 && LoadU32(&slot[kSlotFileSize]) != 0) return false;
  return SaneDate(LoadU16(&slot[kSlotWriteDate])) && SaneDate(LoadU16(&slot[kSlotCreateDate])) &&
         SaneDate(LoadU16(&slot[kSlotAccessDate]));
}

}  // namespace

FolderSlots CheckFolderSlots(std::span<const uint8_t> bytes, bool first, size_t* sane) {
  const size_t count = bytes.size() / kSlotSize;
  size_t ignored = 0;
  if (sane == nullptr) sane = &ignored;
  *sane = bytes.size();
  for (size_t i = 0; i < count; ++i) {  // bounded by the bytes given
    const auto slot = bytes.subspan(i * kSlotSize, kSlotSize);
    *sane = i * kSlotSize;
    if (slot[0] == kSlotEnd) {
      *sane = bytes.size();
      return FolderSlots::Ended;
    }
    if (slot[0] == kSlotDeleted) continue;
    // "." and ".." open a folder and stand nowhere else: another folder's
    // first cluster begins here.
    if (IsDotName(slot)) {
      if (first && i < 2) continue;
      return FolderSlots::Foreign;
    }
    if (slot[kSlotAttribute] == kAttrLongName) {
      if (!SaneLongPart(slot)) return FolderSlots::Foreign;
      continue;
    }
    if (!SaneShort(slot)) return FolderSlots::Foreign;
  }
  *sane = bytes.size();
  return FolderSlots::More;
}

std::vector<FormerFatSlot> ReadFolderSlots(std::span<const uint8_t> bytes, FatType type) {
  std::vector<FormerFatSlot> out;
  LongNameCollector longName;
  const size_t count = bytes.size() / kSlotSize;
  for (size_t i = 0; i < count; ++i) {  // bounded by the bytes given
    const auto slot = bytes.subspan(i * kSlotSize, kSlotSize);
    if (slot[0] == kSlotEnd) break;
    if (slot[0] == kSlotDeleted) {
      longName.Clear();
      continue;
    }
    if (IsLongNamePart(slot)) {
      longName.Add(slot, i);
      continue;
    }
    const ShortEntry entry = ParseShortEntry(slot, type);
    if (IsDotName(slot) || entry.kind == ShortKind::Label || (entry.attribute & kAttrVolumeLabel) != 0) {
      longName.Clear();
      continue;
    }
    FormerFatSlot found;
    const bool parts = longName.EndsBefore(i);
    found.name = parts && longName.WholeFor(slot) ? longName.Name() : ShortDisplayName(slot);
    found.longSlots = parts ? static_cast<uint8_t>(longName.parts()) : 0;
    found.entry = entry;
    found.offset = i * kSlotSize;
    longName.Clear();
    if (!found.name.empty()) out.push_back(std::move(found));
  }
  return out;
}

}  // namespace tovane
