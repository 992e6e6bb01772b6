#pragma once
// The main window's controls held in memory, for front ends without a window
// (the tests, the fuzz targets): each brings its own drive, messages and
// folder choice and gets the whole set of ports.

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "rows/columns.h"
#include "ui/main_window_ports.h"
#include "ui/memory_ports.h"

namespace tovane {

// The list in memory: the store's live entries in the store's order (or
// reversed, as a sort would change it), each selected or not.
class MemoryFoundList : public FoundListPort {
 public:
  void Bind(const FoundStore& store) override { store_ = &store; }
  void ShowEntries(size_t) override {}
  EntryChoice Choice() override;

  // Live rows, from 0 in the store's order.
  int RowCount();
  // The row's store index; FoundStore::kNone past the rows.
  size_t EntryAt(int row);
  // The text of a column as the list shows it, in the user's language (the
  // state in words).
  std::string Cell(int row, int column);
  void Select(int row, bool selected = true);
  void SelectAll();
  // Shows the rows the other way round, as a click on a column would.
  void Reverse();
  // The rows with their texts as the list holds them (the state in words),
  // for checks.
  struct Row {
    size_t entry = 0;
    bool selected = false;
    std::array<std::string, kColumnCount> cells;
  };
  std::vector<Row> Rows();
  const FoundStore& Store() const { return *store_; }

 private:
  std::vector<size_t> Live();
  const FoundStore* store_ = nullptr;
  std::mutex mutex_;
  std::vector<size_t> selected_;
  bool reversed_ = false;
};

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
