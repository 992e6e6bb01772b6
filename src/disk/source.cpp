#include "disk/source.h"

#include <cctype>

#include "platform/result_codes.h"

namespace tovane {

std::string SourceChoice::DriveRoot() const {
  const int c = letter.empty() ? 'X' : std::toupper(static_cast<unsigned char>(letter[0]));
  return std::string(1, c >= 'A' && c <= 'Z' ? static_cast<char>(c) : 'X') + ":\\";
}

Result OpenSource(const SourceChoice& choice, VolumeAccess access, VolumeHandle* out) {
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

}  // namespace tovane
