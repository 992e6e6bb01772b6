/*
 * Drives the dialog's scan, recover and wipe commands with no window. The constructor gives the
 * dialog terminal and in-memory ports in place of its controls; each command then calls a button
 * handler, waits for the worker and reads how it ended. Selection goes straight to list_, which
 * the dialog shares through its ports, so rows are picked after a scan and before Recover or Wipe.
 */
#include "cli/cli_session.h"

#include <iostream>

#include "platform/console.h"
#include "rows/row_state.h"
#include "ui/string_table.h"

namespace tovane::cli {

CliSession::CliSession(const Options& options, const DriveChoice& drive)
    : scanProgress_(UiString(kStrCliProgressScan), StderrIsTerminal()),
      copyProgress_(UiString(kStrCliProgressCopy), StderrIsTerminal()),
      messages_(options.deep, options.yes, StdinIsTerminal() && StderrIsTerminal()),
      drive_(drive),
      folder_(options.destination) {
  filterBox_.SetText(options.filter);
  scanButton_.SetCaption(UiString(kStrScan));
  MainWindowPorts ports;
  ports.drives = &drive_;
  ports.list = &list_;
  ports.scanButton = &scanButton_;
  ports.recoveryButton = &recoveryButton_;
  ports.wipeButton = &wipeButton_;
  ports.countBox = &countBox_;
  ports.filterBox = &filterBox_;
  ports.scanProgress = &scanProgress_;
  ports.copyProgress = &copyProgress_;
  ports.position = &position_;
  ports.total = &total_;
  ports.separator = &separator_;
  ports.messages = &messages_;
  ports.wait = &wait_;
  ports.folders = &folder_;
  // dialog_ is the last member declared, so it is destroyed before the ports whose addresses it
  // receives here.
  dialog_ = std::make_unique<CTovaneDlg>(ports);
}

bool FixedFolder::ChooseFolder(const std::string&, std::string* path) {
  if (chosen_ || destination_.empty()) return false;
  chosen_ = true;
  *path = destination_;
  return true;
}

void FixedFolder::ShowFolder(const std::string& path) { std::cerr << "tovane: " << UiFormat(kStrCliRecoveredInto, {path}) << "\n"; }

bool CliSession::Select(const std::vector<int>& rows, std::string* error) {
  const int count = list_.RowCount();
  for (const int row : rows) {
    if (row < 1 || row > count) {
      *error = UiFormat(kStrCliNoSuchRow, {std::to_string(row), std::to_string(count)});
      return false;
    }
    // Numbers count from 1, list rows from 0. Rows ahead of a bad number stay selected: with 10
    // rows, {2, 99} selects row 2 and then returns false.
    list_.Select(row - 1);
  }
  return true;
}

void CliSession::LeaveOutOverwritten() {
  // Only the selection changes; the rows stay listed and keep their numbers.
  const int count = list_.RowCount();
  for (int row = 0; row < count; ++row)
    if (StateWhollyOverwritten(list_.Cell(row, kColState))) list_.Select(row, false);
}

bool CliSession::Recover() {
  dialog_->OnRecoveryButton();
  dialog_->WaitForWorker();
  return dialog_->LastCommandResult() == 0;
}

bool CliSession::Wipe() {
  dialog_->OnWipeButton();
  dialog_->WaitForWorker();
  return dialog_->LastCommandResult() == 0;
}

bool CliSession::Scan() {
  dialog_->OnScanButton();
  dialog_->WaitForWorker();
  return dialog_->LastScanOutcome() == ScanOutcome::Completed;
}

}  // namespace tovane::cli
