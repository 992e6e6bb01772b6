#pragma once
#include <string>

namespace tovane {

// True when the volume at `devicePath` holds the running system (Windows:
// the drive of the system folder; Linux: the block device of the root file
// system, or the disk it lies on). An image file never does.
bool VolumeHoldsSystem(const std::string& devicePath);

// True when `path` (an existing folder) lies on the file system stored on
// the volume at `devicePath`: recovering there could overwrite what is being
// recovered. Windows compares drive letters; Linux compares devices.
bool PathIsOnVolume(const std::string& path, const std::string& devicePath);

}  // namespace tovane
