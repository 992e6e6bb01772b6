#pragma once
// The main window's state on in-memory ports, with the user's answers
// scripted: the command tests drive it as the window would.

#include <condition_variable>
#include <functional>
#include <utility>
#include <memory>
#include <mutex>
#include <string>

#include "app/tovane_dlg.h"
#include "test_support.h"
#include "app/memory_window.h"
#include "ui/string_table.h"

namespace tovane::test {

class ScriptedDrive : public DrivePort {
 public:
  DriveChoice SelectedDrive() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return choice;
  }
  void Set(DriveChoice c) {
    std::lock_guard<std::mutex> lock(mutex_);
    choice = std::move(c);
  }

 private:
  std::mutex mutex_;
  DriveChoice choice;
};

// Holds the worker inside one message box until the test lets it go, so
// that the test can press buttons while the worker runs.
class GateMessages : public ScriptedMessages {
 public:
  explicit GateMessages(std::string gateText) : gateText_(std::move(gateText)) {}
  Answer Show(const Message& message) override {
    if (message.text == gateText_) {
      std::unique_lock<std::mutex> lock(mutex_);
      reached_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
    }
    return ScriptedMessages::Show(message);
  }
  void WaitUntilReached() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return reached_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::string gateText_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool released_ = false;
};

// Runs `action` (once) when a message box with `text` shows: what the user
// does in the window while a command waits for an answer.
class ActingMessages : public ScriptedMessages {
 public:
  ActingMessages(std::string text, std::function<void()> action)
      : text_(std::move(text)), action_(std::move(action)) {}
  Answer Show(const Message& message) override {
    if (action_ && message.text == text_) std::exchange(action_, nullptr)();
    return ScriptedMessages::Show(message);
  }

 private:
  std::string text_;
  std::function<void()> action_;
};

struct CommandRig : MemoryWindow {
  explicit CommandRig(const std::string& devicePath, std::unique_ptr<ScriptedMessages> scripted = nullptr)
      : messages(scripted ? std::move(scripted) : std::make_unique<ScriptedMessages>()) {
    drive.Set(DriveChoice{false, SourceChoice{"X", devicePath, false}});
    scanButton.SetCaption(UiString(kStrScan));
    dialog = std::make_unique<CTovaneDlg>(Ports(&drive, messages.get(), &folders));
  }

  // Presses Scan and waits for the worker to end.
  void Scan() {
    dialog->OnScanButton();
    dialog->WaitForWorker();
  }
  // Selects the rows whose name is `name`.
  int SelectByName(const std::string& name) {
    int selected = 0;
    for (int r = 0; r < list.RowCount(); ++r)
      if (list.Cell(r, kColName) == name) list.Select(r), ++selected;
    return selected;
  }
  int FindRow(const std::string& name) {
    for (int r = 0; r < list.RowCount(); ++r)
      if (list.Cell(r, kColName) == name) return r;
    return -1;
  }
  int Recover() {
    dialog->OnRecoveryButton();
    dialog->WaitForWorker();
    return dialog->LastCommandResult();
  }
  int Wipe() {
    dialog->OnWipeButton();
    dialog->WaitForWorker();
    return dialog->LastCommandResult();
  }
  // The session's entries, and the entry a row of the list shows.
  FoundStore& Store() { return dialog->GetSession().Store(); }
  FoundEntry Entry(int row) { return Store().Get(list.EntryAt(row)); }
  // What the user does in the list: renames a row.
  void Rename(int row, const std::string& name) { Store().SetName(list.EntryAt(row), name); }
  // The file system the last scan read; Unknown when none.
  FileSystemKind Scanned() {
    FileSystemEngine* engine = dialog->GetSession().Engine();
    return engine ? engine->Kind() : FileSystemKind::Unknown;
  }

  std::unique_ptr<ScriptedMessages> messages;
  ScriptedDrive drive;
  ScriptedFolders folders;
  std::unique_ptr<CTovaneDlg> dialog;
};

// The number of times the wait window opened in `mode`.
inline int WaitOpens(const MemoryWait& wait, int mode) {
  int n = 0;
  for (const int e : wait.events())
    if (e == mode) ++n;
  return n;
}

}  // namespace tovane::test
