#pragma once
// The main window's commands, independent of any window system: the Scan,
// Recovery and Wipe buttons, the worker threads they start, and what a scan
// leaves for the commands after it. The front ends own one and give it
// their controls as ports.

#include <atomic>
#include <functional>
#include <thread>

#include "recover/recovery_command.h"
#include "scan/scan_command.h"
#include "scan/scanned_volume.h"
#include "ui/event_messages.h"
#include "ui/main_window_ports.h"
#include "wipe/wipe_command.h"

namespace tovane {

class CTovaneDlg {
 public:
  explicit CTovaneDlg(const MainWindowPorts& ports);
  ~CTovaneDlg();
  CTovaneDlg(const CTovaneDlg&) = delete;
  CTovaneDlg& operator=(const CTovaneDlg&) = delete;

  // Scan button: starts the scan worker, or asks the running one to stop.
  void OnScanButton();
  // Recovery button: starts the recovery worker for the last scan's rows.
  void OnRecoveryButton();
  // Wipe button: the FAT or exFAT wipe worker, or the NTFS wipe on the
  // calling (user-interface) thread.
  void OnWipeButton();

  // Blocks until the running workers (scan, recovery, wipe) have ended.
  void WaitForWorker();
  // Asks a running scan to stop (the window is closing); returns at once.
  void RequestStop();
  // Closes the scanned volume, unless a worker may still read through it.
  void CloseVolume();

  bool WorkerActive() const { return m_workerActive; }
  bool CommandActive() const { return m_commandActive; }
  // A scan worker thread has been started and not yet joined.
  bool ScanThreadStarted() const { return m_scanThread.joinable(); }
  ScanOutcome LastScanOutcome() const { return m_lastScanOutcome; }
  // The result of the last recovery or wipe: 0 when it reached its end.
  int LastCommandResult() const { return m_lastCommandResult; }
  // What the last scan left: the engines and the volume (for the tests and
  // the command line, to look at; the commands own it).
  const ScannedVolume& Scanned() const { return m_scanned; }
  // The engines after a scan, for the command line's `show` (its worker
  // has ended when it asks).
  ScannedVolume& Scanned() { return m_scanned; }

  // Called after each file recovery writes (on the worker thread).
  void SetRecoveredCallback(std::function<void(const RecoveredFile&)> callback) {
    m_recovery.onRecovered = std::move(callback);
  }
  const MainWindowPorts& ports() const { return ports_; }

 private:
  void StartCommand(std::function<int()> worker);

  MainWindowPorts ports_;
  EventMessages m_events{ports_.messages, ports_.wait};
  ScannedVolume m_scanned;
  std::atomic<bool> m_stopRequested{true};
  ScanCommand m_scan;
  RecoveryCommand m_recovery;
  WipeCommand m_wipe;

  std::thread m_scanThread;
  std::atomic<bool> m_workerActive{false};
  std::thread m_commandThread;
  std::atomic<bool> m_commandActive{false};
  std::atomic<int> m_lastCommandResult{0};
  std::atomic<ScanOutcome> m_lastScanOutcome{ScanOutcome::None};
};

}  // namespace tovane
