#pragma once
// The wipe command: the selected rows' traces erased on the scanned volume
// so that they can never be recovered, and their rows taken off the list.
// The only command that writes to the scanned volume.

#include <vector>

#include "scan/scanned_volume.h"
#include "ui/main_window_ports.h"

namespace tovane {

class WipeCommand {
 public:
  WipeCommand(const MainWindowPorts& ports, ScannedVolume& scanned) : ports_(ports), scanned_(scanned) {}

  // The FAT wipe, on a worker thread; 0 when every selected row was wiped.
  int FatRun();
  // The NTFS wipe, on the calling (user-interface) thread behind the wait
  // window; 0 when every selected row was wiped.
  int NtfsRun();
  // The exFAT wipe, on a worker thread; a selected folder takes the rows
  // listed inside it along, before it. 0 when every selected row was wiped.
  int ExfatRun();

 private:
  bool OpenForWriting(VolumeHandle* writable);
  // Locks the volume opened for writing (a handle gone stale is opened
  // again once, replacing *volume); shows the refusal.
  bool LockForWipe(VolumeHandle* volume);
  bool TakeSelection();
  // The FAT and exFAT wipes' start: a selection, the user's yes, the volume
  // opened for writing and locked.
  bool ConfirmAndLock(VolumeHandle* volume);
  void Unlock(const VolumeHandle& volume);
  void EnableCommandButtons(bool enabled);

  MainWindowPorts ports_;
  ScannedVolume& scanned_;
  // The list as the run found it; rows leave the list by their ids.
  std::vector<ListedRow> m_runRows;
};

}  // namespace tovane
