#pragma once
// One run of the command line: the main window's state on terminal ports.

#include <memory>
#include <string>

#include "app/tovane_dlg.h"
#include "cli/cli_options.h"
#include "cli/terminal_ports.h"
#include "ui/memory_ports.h"

namespace tovane::cli {

class FixedDrive : public DrivePort {
 public:
  explicit FixedDrive(DriveChoice choice) : choice_(std::move(choice)) {}
  DriveChoice SelectedDrive() override { return choice_; }

 private:
  DriveChoice choice_;
};

// The destination given with --to: chosen once; asked again (after the
// same-drive warning was answered Cancel) it is a Cancel.
class FixedFolder : public FolderPort {
 public:
  explicit FixedFolder(std::string destination) : destination_(std::move(destination)) {}
  bool ChooseFolder(const std::string& title, std::string* path) override;
  void ShowFolder(const std::string& path) override;

 private:
  std::string destination_;
  bool chosen_ = false;
};

class CliSession {
 public:
  // `drive`: the volume the command works on (ChooseVolume).
  CliSession(const Options& options, const DriveChoice& drive);
  // Runs the scan as the Scan button does and waits for it; true when it
  // ran to its end.
  bool Scan();
  // Selects rows by their numbers from 1; false (with `error`) when a
  // number is past the rows listed.
  bool Select(const std::vector<int>& rows, std::string* error);
  void SelectAll() { list_.SelectAll(); }
  // Unselects the rows whose data is wholly overwritten.
  void LeaveOutOverwritten();
  // Runs the Recovery / Wipe button and waits; true when the run reached
  // its end.
  bool Recover();
  bool Wipe();

  MemoryFoundList& list() { return list_; }
  CTovaneDlg& dialog() { return *dialog_; }
  TerminalMessages& messages() { return messages_; }

 private:
  MemoryFoundList list_;
  MemoryButton scanButton_, recoveryButton_, wipeButton_;
  MemoryText countBox_, filterBox_, position_, total_, separator_;
  TerminalProgress scanProgress_, copyProgress_;
  TerminalMessages messages_;
  FixedDrive drive_;
  MemoryWait wait_;
  FixedFolder folder_;
  std::unique_ptr<CTovaneDlg> dialog_;
};

}  // namespace tovane::cli
