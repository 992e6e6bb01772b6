#pragma once
// What a scan leaves for the commands after it: the engines with the volume
// they read, which file system the rows came from, and where the volume is.
// Recovery and the wipe work from the list's rows and from this.

#include <cstdint>
#include <string>

#include "exfat/exfat_volume.h"
#include "fat/fat_drive.h"
#include "ntfs/ntfs_drive.h"
#include "platform/volume.h"
#include "ui/main_window_ports.h"

namespace tovane {

enum class ScannedFs { None, Ntfs, Fat, Exfat };

struct ScannedVolume {
  CFATDrive fat;
  CNTFSDrive ntfs;
  ExfatVolume exfat;
  // After an NTFS scan the volume stays open, so that a rescan of the same
  // volume reuses the loaded MFT; after a FAT or exFAT scan that engine
  // holds it.
  VolumeHandle volume;
  DriveChoice opened;       // what `volume` was opened on: a path, and a window inside it
  std::string volumePath;   // the scanned volume's device path (a disk's, for a partition)
  std::string driveRoot;    // "C:\"
  bool isSystemDrive = false;
  ScannedFs fs = ScannedFs::None;
  uint32_t recordCount = 0;  // records of the loaded MFT, kept for a reuse
};

}  // namespace tovane
