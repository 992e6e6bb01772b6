/*
 * Steps through the entries of an attribute list in stored order and hands out each as a struct
 * whose name still points into the list's own bytes.
 */
#include "ntfs/attribute_list.h"

#include "ntfs/ntfs_layout.h"
#include "platform/le_reader.h"

namespace tovane {

using namespace ntfs;

bool AttributeListWalker::Next(AttributeListEntry* out) {
  // Each entry is at least kAlMinimumSize bytes long, so the walk ends.
  if (!Fits(list_.size(), next_, kAlMinimumSize)) return false;
  const uint8_t* p = &list_[next_];
  const size_t length = LoadU16(p + kAlLength);
  if (length < kAlMinimumSize || !Fits(list_.size(), next_, length)) {
    // Moves to the end so that later calls also return false instead of meeting the same bad entry
    // again.
    next_ = list_.size();
    return false;
  }
  AttributeListEntry e;
  e.type = LoadU32(p + kAlType);
  e.lowestVcn = LoadU64(p + kAlLowestVcn);
  e.reference = LoadU64(p + kAlReference);
  const size_t nameBytes = size_t{p[kAlNameLength]} * 2;
  const size_t nameOffset = p[kAlNameOffset];
  e.named = nameBytes > 0;
  if (nameBytes > 0 && Fits(length, nameOffset, nameBytes)) e.name = list_.subspan(next_ + nameOffset, nameBytes);
  next_ += length;
  *out = e;
  return true;
}

}  // namespace tovane
