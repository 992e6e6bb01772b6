#pragma once
// The controls of the main window as the commands see them. The Win32 front
// end sends window messages to the real controls; the command line and the
// tests use in-memory forms.

#include <cstdint>
#include <string>

#include "ui/found_list.h"
#include "ui/message_port.h"
#include "ui/progress_port.h"

namespace tovane {

// What the user chose to scan: a drive of the tree, or on the command line
// an image file or block device standing for drive `letter`, or a partition
// inside one (the window [offset, offset + size) of it).
struct DriveChoice {
  bool rootSelected = false;  // the tree's root item ("ドライブ"), no drive
  std::string letter;         // "C"
  std::string devicePath;     // "\\.\C:", or an image / device path
  bool isSystemDrive = false; // holds the running system
  uint64_t offset = 0;        // where the volume starts inside devicePath
  uint64_t size = 0;          // its bytes; 0 with offset 0: all of devicePath, else up to its end
};

class DrivePort {
 public:
  virtual ~DrivePort() = default;
  virtual DriveChoice SelectedDrive() = 0;
};

struct MainWindowPorts {
  DrivePort* drives = nullptr;          // tree 1000
  FoundList* list = nullptr;            // list 1001
  ButtonPort* scanButton = nullptr;     // 1002
  ButtonPort* recoveryButton = nullptr; // 1012
  ButtonPort* wipeButton = nullptr;     // 1028
  TextPort* countBox = nullptr;         // 1008
  TextPort* filterBox = nullptr;        // 1009
  ProgressPort* scanProgress = nullptr; // 1011
  ProgressPort* copyProgress = nullptr; // 1014
  TextPort* position = nullptr;         // 1030
  TextPort* total = nullptr;            // 1031
  TextPort* separator = nullptr;        // 1032
  MessagePort* messages = nullptr;
  FolderPort* folders = nullptr;
  WaitPort* wait = nullptr;
};

}  // namespace tovane
