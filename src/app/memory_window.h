#pragma once
// The main window's controls held in memory, for front ends without a window
// (the tests, the fuzz targets): each brings its own drive, messages and
// folder choice and gets the whole set of ports.

#include "ui/main_window_ports.h"
#include "ui/memory_ports.h"

namespace tovane {

struct MemoryWindow {
  MemoryFoundList list;
  MemoryButton scanButton, recoveryButton, wipeButton;
  MemoryText countBox, filterBox, position, total, separator;
  MemoryProgress scanProgress, copyProgress;
  MemoryWait wait;

  MainWindowPorts Ports(DrivePort* drives, MessagePort* messages, FolderPort* folders) {
    MainWindowPorts ports;
    ports.drives = drives;
    ports.list = &list;
    ports.scanButton = &scanButton;
    ports.recoveryButton = &recoveryButton;
    ports.wipeButton = &wipeButton;
    ports.countBox = &countBox;
    ports.filterBox = &filterBox;
    ports.scanProgress = &scanProgress;
    ports.copyProgress = &copyProgress;
    ports.position = &position;
    ports.total = &total;
    ports.separator = &separator;
    ports.messages = messages;
    ports.folders = folders;
    ports.wait = &wait;
    return ports;
  }
};

}  // namespace tovane
