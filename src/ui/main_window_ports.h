#pragma once
// The controls of the main window as the commands see them. The Win32 front
// end sends window messages to the real controls; the tests use in-memory
// forms.

#include <cstdint>
#include <string>

#include "disk/source.h"
#include "found/content_facts.h"
#include "ui/found_list.h"
#include "ui/message_port.h"
#include "ui/progress_port.h"

namespace tovane {

// What the user chose to scan: a drive of the tree, or the tree's root item
// ("ドライブ"), which is no drive.
struct DriveChoice {
  bool rootSelected = false;
  SourceChoice source;
};

class DrivePort {
 public:
  virtual ~DrivePort() = default;
  virtual DriveChoice SelectedDrive() = 0;
};

// The content search's question: the text, and what the user leaves out
// (shown filled with `limits`, read back from the user's answer). True for
// yes.
class ContentSearchPort {
 public:
  virtual ~ContentSearchPort() = default;
  virtual bool Ask(const std::string& question, ContentLimits* limits) = 0;
};

struct MainWindowPorts {
  DrivePort* drives = nullptr;          // tree 1000
  FoundListPort* list = nullptr;        // list 1001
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
  // Null: the content search is not offered.
  ContentSearchPort* contentSearch = nullptr;
  // The window's caption: the content search's speed and time left.
  TextPort* caption = nullptr;
};

}  // namespace tovane
