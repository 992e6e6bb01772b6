#include "cli/cli_session.h"

#include "platform/console.h"
#include "platform/volume_identity.h"
#include "ui/string_table.h"

namespace tovane::cli {

CliSession::CliSession(const Options& options)
    : scanProgress_("scan", StderrIsTerminal()),
      copyProgress_("copy", StderrIsTerminal()),
      messages_(options.deep, options.yes, StdinIsTerminal() && StderrIsTerminal()),
      drive_(DriveChoice{false, options.driveLetter, options.source, VolumeHoldsSystem(options.source)}) {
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
  dialog_ = std::make_unique<CTovaneDlg>(ports);
}

bool CliSession::Scan() {
  dialog_->OnScanButton();
  dialog_->WaitForWorker();
  return dialog_->LastScanOutcome() == ScanOutcome::Completed;
}

}  // namespace tovane::cli
