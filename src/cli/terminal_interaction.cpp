#include "cli/terminal_interaction.h"

#include <iostream>

#include "app/window_interaction.h"
#include "platform/console.h"
#include "rows/entry_texts.h"
#include "ui/string_table.h"

namespace tovane::cli {
TerminalInteraction::TerminalInteraction(const Options& options)
    : options_(options),
      messages_(options.deep, options.yes, StdinIsTerminal() && StderrIsTerminal()),
      events_(&messages_),
      scanProgress_(UiString(kStrCliProgressScan), StderrIsTerminal()),
      contentProgress_(UiString(kStrCliProgressContent), StderrIsTerminal()),
      copyProgress_(UiString(kStrCliProgressCopy), StderrIsTerminal()) {}

void TerminalInteraction::Line(const std::string& text) {
  if (StderrIsTerminal()) std::cerr << "\r\033[K";  // over a progress bar
  std::cerr << "tovane: " << text << "\n";
}

void TerminalInteraction::OnSessionEvent(const SessionEvent& e) {
  switch (e.kind) {
    case SessionEventKind::SourceUnopenable:
      sourceFailed_ = true;
      if (e.code == kErrNotSupported)
        Line(UiString(kStrCliError) + UiFormat(kStrCliNotAVolume, {UiString(kStrCliNotFileOrDevice)}));
      else
        Line(UiString(kStrCliError) + UiFormat(kStrCliCannotOpen, {e.text, ResultText(e.code)}));
      // Raw volumes need an administrator (or root): said only where the
      // system refused access.
      if (e.code == kErrAccessDenied) Line(UiString(kStrCliWarning) + UiString(kStrRunAsAdmin));
      return;
    case SessionEventKind::SourceUnreadable:
      sourceFailed_ = true;
      Line(UiString(kStrCliError) + UiFormat(kStrCliCannotRead, {e.text, ResultText(e.code)}));
      return;
    case SessionEventKind::EmptySource:
      sourceFailed_ = true;
      Line(UiString(kStrCliError) + UiFormat(kStrCliNotAVolume, {UiString(kStrCliEmptyFile)}));
      return;
    case SessionEventKind::UnknownFileSystem:
      sourceFailed_ = true;
      Line(UiString(kStrCliError) +
           UiFormat(kStrCliNotAVolume, {UiString(e.text == "empty" ? kStrCliOnlyZeros : kStrCliUnknownFileSystem)}));
      // A card whose boot sector is gone still holds its photos.
      if (!options_.carve) Line(UiString(kStrCliOnlyContent));
      return;
    case SessionEventKind::SavedScanUnreadable:
      Line(UiString(kStrCliError) + UiFormat(kStrCliCannotRead, {e.text, ResultText(e.code)}));
      return;
    default:
      break;
  }
  // The rest as the window tells it, each box a line.
  MainWindowPorts ports;
  ports.messages = &messages_;
  WindowInteraction(ports).OnSessionEvent(e);
}

bool TerminalInteraction::OfferDeeperScan(DeeperScan kind) {
  // --deep answers the offer; without it the user hears of it in a line.
  if (!options_.deep)
    Line(UiString(kind == DeeperScan::FullScan ? kStrCliFullScanOffer : kStrCliFreeClusterOffer));
  return options_.deep;
}

bool TerminalInteraction::OfferContentSearch(const ContentOffer& offer, ContentLimits* limits) {
  // --carve answers the offer; without it the user hears of it in a line
  // (where the source has no file system, the error says it).
  if (!options_.carve) {
    if (!offer.noFileSystem) Line(UiString(kStrCliContentOffer));
    return false;
  }
  if (offer.noFileSystem) Line(UiString(kStrCliContentWhole));
  *limits = options_.contentLimits;
  searching_ = true;
  return true;
}

bool TerminalInteraction::ChooseDestination(std::string* folder) {
  // The destination given with --to: chosen once; asked again (after the
  // same-drive warning was answered Cancel) it is a Cancel.
  if (destinationGiven_ || options_.destination.empty()) return false;
  destinationGiven_ = true;
  *folder = options_.destination;
  return true;
}

bool TerminalInteraction::ConfirmSameDrive() {
  return messages_.Ask(UiString(kStrSameDriveWarning), MessageIcon::Warning, MessageKind::SameDrive);
}

bool TerminalInteraction::ConfirmOverwrite(const std::string& fileName) {
  return messages_.Ask(UiString(kStrOverwrite) + fileName, MessageIcon::Warning, MessageKind::Overwrite);
}

bool TerminalInteraction::ConfirmWipe(size_t) {
  return messages_.Ask(UiString(kStrWipeConfirm), MessageIcon::Information, MessageKind::WipeConfirm);
}

FolderMarkers TerminalInteraction::DisplayMarkers() { return tovane::DisplayMarkers(); }

void TerminalInteraction::OnRecoveryEnd(const RecoveryReport& report) {
  MainWindowPorts ports;
  ports.messages = &messages_;
  RecoveryReport told = report;
  told.reachedEnd = false;  // the end is said below, once, as the command line says it
  WindowInteraction(ports).OnRecoveryEnd(told);
  if (report.reachedEnd) {
    Line(UiString(kStrRecoveryDone));
    Line(UiFormat(kStrCliRecoveredInto, {report.destination}));
  }
}

}  // namespace tovane::cli
