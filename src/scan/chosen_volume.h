#pragma once
// Opening what the user chose to scan: the whole of a drive, image or
// device, or a partition inside it as a window that no read or write leaves.

#include "ui/main_window_ports.h"
#include "platform/volume.h"

namespace tovane {

// Opens `choice.devicePath` and, when the choice names a window inside it,
// hands back that window. Returns 0 or a system error; kErrInvalidParameter
// when the window starts at or past the end of a source of known size.
Result OpenChosenVolume(const DriveChoice& choice, VolumeAccess access, VolumeHandle* out);

// True when both choices name the same volume: the same path and window.
bool SameVolume(const DriveChoice& a, const DriveChoice& b);

}  // namespace tovane
