#include "app/tovane_dlg.h"

#include "ui/string_table.h"

namespace tovane {

CTovaneDlg::CTovaneDlg(const MainWindowPorts& ports) : ports_(ports), m_interaction(ports_), m_session(m_interaction) {
  if (ports_.list) ports_.list->Bind(m_session.Store());
}

CTovaneDlg::~CTovaneDlg() {
  // No worker may outlive the state it works on: ask it to stop and wait.
  RequestStop();
  WaitForWorker();
}

void CTovaneDlg::WaitForWorker() {
  if (m_worker.joinable()) m_worker.join();
}

void CTovaneDlg::RequestStop() { m_stopRequested = true; }

void CTovaneDlg::CloseVolume() {
  // A worker still running may be reading through the handle; it is closed
  // with the process then.
  if (m_busy == Busy::Idle) m_session.Close();
}

void CTovaneDlg::OnScanButton() {
  if (m_busy == Busy::Scanning) {
    // The button stops the scan it started; it stays disabled until the
    // worker has seen the request.
    RequestStop();
    ports_.scanButton->SetCaption(UiString(kStrStopping));
    ports_.scanButton->Enable(false);
    return;
  }
  // A recovery or wipe works on the entries a scan would replace.
  if (m_busy != Busy::Idle) return;
  const DriveChoice drive = ports_.drives->SelectedDrive();
  if (drive.rootSelected) {
    ports_.messages->Warn(UiString(kStrChooseDrive));
    return;
  }
  WaitForWorker();  // the last worker has ended; reap its thread
  m_stopRequested = false;
  m_busy = Busy::Scanning;
  ports_.scanButton->SetCaption(UiString(kStrCancel));
  const std::string filter = ports_.filterBox ? ports_.filterBox->Text() : std::string();
  for (TextPort* text : {ports_.position, ports_.total, ports_.separator})
    if (text) text->SetText("");
  m_worker = std::thread([this, source = drive.source, filter] {
    m_lastScanOutcome = m_session.Scan(source, filter, m_stopRequested);
    // Every entry shown and counted before the Scan button says the scan
    // ended.
    ports_.scanButton->SetCaption(UiString(kStrScan));
    ports_.scanButton->Enable(true);
    m_busy = Busy::Idle;
  });
}

void CTovaneDlg::StartCommand(std::function<int()> worker) {
  // One worker at a time: a scan, a recovery or a wipe.
  if (m_busy != Busy::Idle) return;
  WaitForWorker();
  m_busy = Busy::Commanding;
  m_worker = std::thread([this, worker = std::move(worker)] {
    m_lastCommandResult = worker();
    m_busy = Busy::Idle;
  });
}

void CTovaneDlg::OnSaveList(const std::string& path) {
  StartCommand([this, path] {
    m_lastSaveResult = m_session.SaveScan(path);
    if (m_lastSaveResult != kOk) ShowSystemError(*ports_.messages, m_lastSaveResult);
    return m_lastSaveResult == kOk ? 0 : 1;
  });
}

void CTovaneDlg::OnOpenList(const std::string& path) {
  if (m_busy != Busy::Idle) return;
  WaitForWorker();
  m_stopRequested = false;
  m_busy = Busy::Scanning;
  ports_.scanButton->SetCaption(UiString(kStrCancel));
  m_worker = std::thread([this, path] {
    m_lastScanOutcome = m_session.LoadScan(path, nullptr);
    ports_.scanButton->SetCaption(UiString(kStrScan));
    ports_.scanButton->Enable(true);
    m_busy = Busy::Idle;
  });
}

void CTovaneDlg::OnRecoveryButton() {
  StartCommand([this] { return m_session.Recover(ports_.list->Choice()); });
}

void CTovaneDlg::OnWipeButton() {
  StartCommand([this] { return m_session.Wipe(ports_.list->Choice()); });
}

}  // namespace tovane
