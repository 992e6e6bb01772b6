/*
 * Tells long-name slots from short entries and decodes the latter; the directory scan asks the
 * first question before it parses.
 */
#include "fat/dir_entry.h"

#include <algorithm>

#include "platform/le_reader.h"

namespace tovane {

bool IsLongNamePart(std::span<const uint8_t> slot) {
  return slot.size() >= kSlotSize && slot[kSlotAttribute] == kAttrLongName && slot[kSlotNtReserved] == 0;
}

ShortEntry ParseShortEntry(std::span<const uint8_t> slot, FatType type) {
  LeReader r(slot.first(std::min(slot.size(), kSlotSize)));
  ShortEntry e;
  e.firstByte = r.U8(kSlotName);
  e.attribute = r.U8(kSlotAttribute);
  const uint8_t kindBits = e.attribute & (kAttrDirectory | kAttrVolumeLabel);
  // Either bit pattern with the label bit counts as a label, even with the directory bit set: 0x18
  // gives Label.
  e.kind = kindBits == kAttrDirectory ? ShortKind::Directory : kindBits == 0 ? ShortKind::File : ShortKind::Label;
  const uint32_t low = r.U16(kSlotClusterLow);
  // The top four bits are not part of a FAT32 cluster number: halves 0xF001 and 0x0002 give
  // 0x00010002.
  e.firstCluster = type == FatType::Fat32 ? ((uint32_t{r.U16(kSlotClusterHigh)} << 16) | low) & 0x0FFFFFFF : low;
  e.writeTime = r.U16(kSlotWriteTime);
  e.writeDate = r.U16(kSlotWriteDate);
  e.createTenths = r.U8(kSlotCreateTenths);
  e.createTime = r.U16(kSlotCreateTime);
  e.createDate = r.U16(kSlotCreateDate);
  e.accessDate = r.U16(kSlotAccessDate);
  e.size = r.U32(kSlotFileSize);
  return e;
}

}  // namespace tovane
