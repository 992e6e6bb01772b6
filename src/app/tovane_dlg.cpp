#include "app/tovane_dlg.h"

#include "ui/string_table.h"

namespace tovane {

CTovaneDlg::CTovaneDlg(const MainWindowPorts& ports)
    : ports_(ports), m_scan(ports_, m_scanned, m_stopRequested), m_recovery(ports_, m_scanned),
      m_wipe(ports_, m_scanned) {
  m_scanned.ntfs.SetEventSink(&m_events);
  m_scanned.fat.SetEventSink(&m_events);
  m_scanned.exfat.SetEventSink(&m_events);
}

CTovaneDlg::~CTovaneDlg() {
  // No worker may outlive the state it works on: ask it to stop and wait.
  RequestStop();
  WaitForWorker();
}

void CTovaneDlg::WaitForWorker() {
  if (m_scanThread.joinable()) m_scanThread.join();
  if (m_commandThread.joinable()) m_commandThread.join();
}

void CTovaneDlg::RequestStop() {
  g_stopScan = true;
  m_stopRequested = true;
}

void CTovaneDlg::CloseVolume() {
  // A worker still running may be reading through the handle; it is closed
  // with the process then.
  if (!m_workerActive && !m_commandActive) m_scanned.volume.reset();
}

void CTovaneDlg::OnScanButton() {
  const std::string scanCaption = UiString(kStrScan);
  const std::string caption = ports_.scanButton->Caption();

  if (ports_.drives->SelectedDrive().rootSelected) {
    ports_.messages->Warn(UiString(kStrChooseDrive));
    return;
  }

  if (caption == scanCaption) {
    // A recovery or wipe works on the state a scan would replace.
    if (m_commandActive) return;
    g_stopScan = false;
    m_stopRequested = false;
    WaitForWorker();  // the last worker has ended; reap its thread
    m_workerActive = true;
    // The caption changes before the worker exists: a worker that ends at
    // once sets it back to Scan, and that must be the last word.
    ports_.scanButton->SetCaption(UiString(kStrCancel));
    m_scanThread = std::thread([this] {
      m_lastScanOutcome = m_scan.Run();
      m_workerActive = false;
    });
    return;
  }

  RequestStop();
  if (m_workerActive) {
    ports_.scanButton->SetCaption(UiString(kStrStopping));
    ports_.scanButton->Enable(false);
  } else {
    ports_.scanButton->SetCaption(scanCaption);
    WaitForWorker();
  }
}

void CTovaneDlg::StartCommand(std::function<int()> worker) {
  // One worker at a time: a scan, a recovery or a wipe.
  if (m_workerActive || m_commandActive) return;
  if (m_commandThread.joinable()) m_commandThread.join();
  m_commandActive = true;
  m_commandThread = std::thread([this, worker = std::move(worker)] {
    m_lastCommandResult = worker();
    m_commandActive = false;
  });
}

void CTovaneDlg::OnRecoveryButton() {
  StartCommand([this] { return m_recovery.Run(); });
}

void CTovaneDlg::OnWipeButton() {
  if (m_workerActive || m_commandActive) return;
  if (m_scanned.fs == ScannedFs::Fat) {
    StartCommand([this] { return m_wipe.FatRun(); });
  } else if (m_scanned.fs == ScannedFs::Exfat) {
    StartCommand([this] { return m_wipe.ExfatRun(); });
  } else {
    m_lastCommandResult = m_wipe.NtfsRun();
  }
}

}  // namespace tovane
