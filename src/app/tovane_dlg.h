#pragma once
// The main window's commands, independent of any window system: the Scan,
// Recovery and Wipe buttons, the worker thread they start, and the session
// they drive. The front ends own one and give it their controls as ports.

#include <atomic>
#include <functional>
#include <thread>

#include "app/window_interaction.h"
#include "session/session.h"
#include "ui/main_window_ports.h"

namespace tovane {

class CTovaneDlg {
 public:
  explicit CTovaneDlg(const MainWindowPorts& ports);
  ~CTovaneDlg();
  CTovaneDlg(const CTovaneDlg&) = delete;
  CTovaneDlg& operator=(const CTovaneDlg&) = delete;

  // Scan button: starts the scan on the worker thread, or asks the running
  // one to stop.
  void OnScanButton();
  // Recovery button: recovers the list's selected entries on the worker.
  void OnRecoveryButton();
  // Wipe button: wipes the list's selected entries on the worker.
  void OnWipeButton();

  // Keeps the list's entries in `path` (a saved scan), or takes up the
  // scan kept there, on the worker; as the buttons, refused while a scan,
  // recovery or wipe runs.
  void OnSaveList(const std::string& path);
  void OnOpenList(const std::string& path);
  // The result of the last save (0 when written).
  Result LastSaveResult() const { return m_lastSaveResult; }

  // Blocks until the worker has ended.
  void WaitForWorker();
  // Asks a running scan to stop (the window is closing); returns at once.
  void RequestStop();
  // Closes the scanned volume, unless the worker may still read through it.
  void CloseVolume();

  // What the worker is doing: a scan, or a recovery or wipe.
  bool WorkerActive() const { return m_busy == Busy::Scanning; }
  bool CommandActive() const { return m_busy == Busy::Commanding; }
  // A worker thread has been started and not yet joined.
  bool ScanThreadStarted() const { return m_worker.joinable(); }
  ScanOutcome LastScanOutcome() const { return m_lastScanOutcome; }
  // The result of the last recovery or wipe: 0 when it reached its end.
  int LastCommandResult() const { return m_lastCommandResult; }
  // The session (the worker has ended when a caller looks).
  Session& GetSession() { return m_session; }

  // Called after each file recovery writes (on the worker thread).
  void SetRecoveredCallback(std::function<void(const RecoveredFile&)> callback) {
    m_interaction.onRecovered = std::move(callback);
  }
  const MainWindowPorts& ports() const { return ports_; }

 private:
  enum class Busy { Idle, Scanning, Commanding };
  void StartCommand(std::function<int()> worker);

  MainWindowPorts ports_;
  WindowInteraction m_interaction;
  Session m_session;
  std::atomic<bool> m_stopRequested{false};
  std::thread m_worker;
  std::atomic<Busy> m_busy{Busy::Idle};
  std::atomic<int> m_lastCommandResult{0};
  std::atomic<Result> m_lastSaveResult{kOk};
  std::atomic<ScanOutcome> m_lastScanOutcome{ScanOutcome::None};
};

}  // namespace tovane
