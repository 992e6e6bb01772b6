#pragma once
// The session's interaction on the main window's controls: its events as
// the message boxes and texts the user has always seen, its questions as
// boxes and the folder dialog, its progress on the two bars and the
// counters, the count box and the list kept up with what it finds.

#include <functional>

#include "session/interaction.h"
#include "ui/event_messages.h"
#include "ui/main_window_ports.h"

namespace tovane {

class WindowInteraction : public Interaction, private ScanCounters {
 public:
  explicit WindowInteraction(const MainWindowPorts& ports) : ports_(ports), events_(ports.messages, ports.wait) {}

  void OnEngineEvent(const EngineEvent& event) override { events_.OnEvent(event); }
  void OnSessionEvent(const SessionEvent& event) override;
  bool OfferDeeperScan(DeeperScan kind) override;
  bool OfferContentSearch(const ContentOffer& offer, ContentLimits* limits) override;
  bool ChooseDestination(std::string* folder) override;
  bool ConfirmSameDrive() override;
  bool ConfirmOverwrite(const std::string& fileName) override;
  bool ConfirmWipe(size_t count) override;
  Progress* ScanProgress() override { return ports_.scanProgress; }
  Progress* CopyProgress() override { return ports_.copyProgress; }
  ScanCounters* Counters() override { return this; }
  FolderMarkers DisplayMarkers() override;
  void OnEntriesListed(size_t live) override;
  void OnScanStart() override;
  void OnScanEnd() override;
  void OnBusy(bool busy) override;
  void OnRecovered(const RecoveredFile& file) override {
    if (onRecovered) onRecovered(file);
  }
  void OnRecoveryEnd(const RecoveryReport& report) override;

  // Called after each file recovery writes (on the worker thread).
  std::function<void(const RecoveredFile&)> onRecovered;

 private:
  void SetCounts(uint64_t done, uint64_t total) override;
  void SetBytes(uint64_t done, uint64_t total, uint64_t bytesPerSecond, uint64_t secondsLeft) override;

  MainWindowPorts ports_;
  EventMessages events_;
};

}  // namespace tovane
