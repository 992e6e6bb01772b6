#pragma once
// What the user chose to read: a drive, an image file or block device
// standing for drive `letter`, or a partition inside one (the window
// [offset, offset + size) of it).

#include <cstdint>
#include <string>

#include "platform/volume.h"

namespace tovane {

struct SourceChoice {
  std::string letter;          // "C"; the drive the rows' folders start with
  std::string devicePath;      // "\\.\C:", or an image / device path
  bool isSystemDrive = false;  // holds the running system
  uint64_t offset = 0;         // where the volume starts inside devicePath
  uint64_t size = 0;           // its bytes; 0 with offset 0: all of devicePath, else up to its end

  // The same volume: the same path and window.
  bool SameVolume(const SourceChoice& other) const {
    return devicePath == other.devicePath && offset == other.offset && size == other.size;
  }
  // "C:\", upper case; "X:\" without a letter.
  std::string DriveRoot() const;
};

// Opens `choice.devicePath` and, when the choice names a window inside it,
// hands back that window. Returns 0 or a system error; kErrInvalidParameter
// when the window starts at or past the end of a source of known size.
Result OpenSource(const SourceChoice& choice, VolumeAccess access, VolumeHandle* out);

}  // namespace tovane
