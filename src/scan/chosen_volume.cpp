#include "scan/chosen_volume.h"

#include "platform/result_codes.h"

namespace tovane {

Result OpenChosenVolume(const DriveChoice& choice, VolumeAccess access, VolumeHandle* out) {
  VolumeHandle whole;
  if (const Result code = OpenVolume(choice.devicePath, access, &whole); code != kOk) return code;
  if (choice.offset == 0 && choice.size == 0) {
    *out = std::move(whole);
    return kOk;
  }
  const uint64_t total = whole->Size();
  uint64_t size = choice.size;
  if (total != 0) {
    if (choice.offset >= total) return kErrInvalidParameter;
    // The window never reaches past the source: a partition past the disk's
    // end is cut where the disk ends.
    if (size == 0 || size > total - choice.offset) size = total - choice.offset;
  }
  *out = MakeOffsetVolume(std::move(whole), choice.offset, size);
  return kOk;
}

bool SameVolume(const DriveChoice& a, const DriveChoice& b) {
  return a.devicePath == b.devicePath && a.offset == b.offset && a.size == b.size;
}

}  // namespace tovane
