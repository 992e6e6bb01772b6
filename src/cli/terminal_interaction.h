#pragma once
// The session's interaction on a terminal: what there is to tell goes to
// standard error as lines ("tovane: error: ..."), questions are answered by
// the flags or asked on the terminal, progress bars are drawn on standard
// error when it is a terminal, and the destination is the one --to gave.

#include <atomic>
#include <functional>
#include <string>

#include "cli/cli_options.h"
#include "cli/terminal_ports.h"
#include "session/interaction.h"
#include "ui/event_messages.h"

namespace tovane::cli {

class TerminalInteraction : public Interaction {
 public:
  explicit TerminalInteraction(const Options& options);

  void OnEngineEvent(const EngineEvent& event) override { events_.OnEvent(event); }
  void OnSessionEvent(const SessionEvent& event) override;
  bool OfferDeeperScan(DeeperScan kind) override;
  bool OfferContentSearch(const ContentOffer& offer, ContentLimits* limits) override;
  bool ShowsContentEstimate() const override { return false; }
  bool ChooseDestination(std::string* folder) override;
  bool ConfirmSameDrive() override;
  bool ConfirmOverwrite(const std::string& fileName) override;
  bool ConfirmWipe(size_t count) override;
  Progress* ScanProgress() override {
    return searching_ ? static_cast<Progress*>(&contentProgress_) : static_cast<Progress*>(&scanProgress_);
  }
  ScanCounters* Counters() override { return &contentProgress_; }
  Progress* CopyProgress() override { return &copyProgress_; }
  FolderMarkers DisplayMarkers() override;
  void OnScanStart() override { listing_ = true; }
  void OnRecovered(const RecoveredFile& file) override {
    if (onRecovered) onRecovered(file);
  }
  void OnRecoveryEnd(const RecoveryReport& report) override;

  // Called after each file recovery writes.
  std::function<void(const RecoveredFile&)> onRecovered;
  // Whether the last failure was a source that could not be opened or read
  // (the command then ends with status 1 and said why).
  bool SourceFailed() const { return sourceFailed_; }
  // Whether a scan has begun to list a volume.
  bool Listing() const { return listing_; }

 private:
  void Line(const std::string& text);

  const Options& options_;
  TerminalMessages messages_;
  EventMessages events_;
  TerminalProgress scanProgress_;
  // The content search's bar: bytes, speed and time left.
  TerminalByteProgress contentProgress_;
  bool searching_ = false;
  TerminalProgress copyProgress_;
  bool destinationGiven_ = false;
  bool sourceFailed_ = false;
  std::atomic<bool> listing_{false};
};

}  // namespace tovane::cli
