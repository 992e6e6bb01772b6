// The Recovery button and what the FAT and NTFS recovery runs share: the
// selection, the destination, the row loop, the end.

#include "app/tovane_dlg.h"
#include "platform/output_file.h"
#include "platform/volume_identity.h"
#include "recover/output_names.h"
#include "ui/string_table.h"

namespace tovane {

void CTovaneDlg::StartCommand(int (CTovaneDlg::*worker)()) {
  // One worker at a time: a scan, a recovery or a wipe.
  if (m_workerActive || m_commandActive) return;
  if (m_commandThread.joinable()) m_commandThread.join();
  m_commandActive = true;
  m_commandThread = std::thread([this, worker] {
    m_lastCommandResult = (this->*worker)();
    m_commandActive = false;
  });
}

void CTovaneDlg::OnRecoveryButton() {
  StartCommand(m_isFat ? &CTovaneDlg::FatRecoveryWorker : &CTovaneDlg::NtfsRecoveryWorker);
}

int CTovaneDlg::FatRecoveryWorker() { return RunRecovery(true); }
int CTovaneDlg::NtfsRecoveryWorker() { return RunRecovery(false); }

void CTovaneDlg::EnableCommandButtons(bool enabled) {
  ports_.scanButton->Enable(enabled);
  ports_.recoveryButton->Enable(enabled);
  ports_.wipeButton->Enable(enabled);
}

bool CTovaneDlg::ChooseDestination(std::string* destination) {
  for (;;) {
    if (!ports_.folders->ChooseFolder(UiString(kStrChooseDestination), destination)) return false;
    // Writing to the drive being recovered can overwrite what is recovered.
    if (!PathIsOnVolume(*destination, m_volumePath)) return true;
    if (ports_.messages->Ask(UiString(kStrSameDriveWarning), MessageIcon::Warning)) return true;
  }
}

const std::vector<size_t>& CTovaneDlg::ChildRows(const std::string& folderText) {
  if (!m_rowsIndexed) {
    for (size_t r = 0; r < m_runRows.size(); ++r) m_rowsByFolder[RunCell(r, kColFolder)].push_back(r);
    m_rowsIndexed = true;
  }
  static const std::vector<size_t> kNone;
  const auto it = m_rowsByFolder.find(folderText);
  return it == m_rowsByFolder.end() ? kNone : it->second;
}

void CTovaneDlg::NotifyRecovered(size_t row, const std::string& output, uint64_t size, const std::string& stream) {
  if (!onRecovered) return;
  std::string source = ChildFolderText(RunCell(row, kColFolder), RunCell(row, kColName));
  if (!stream.empty()) source += ":" + stream;
  onRecovered({static_cast<int>(row), std::move(source), output, size});
}

int CTovaneDlg::RunRecovery(bool fat) {
  m_runRows = ports_.list->Snapshot();
  m_rowsByFolder.clear();
  m_rowsIndexed = false;
  const auto selected = [this](size_t r) { return m_runRows[r].selected; };
  size_t row = 0;
  while (row < m_runRows.size() && !selected(row)) ++row;
  if (row == m_runRows.size()) {
    ports_.messages->Warn(UiString(kStrChooseRecover));
    return 1;
  }
  std::string destination;
  if (!ChooseDestination(&destination)) return 1;

  for (; row < m_runRows.size(); ++row) {
    if (!selected(row)) continue;
    const RowEnd end = fat ? RecoverFatRow(row, destination) : RecoverNtfsRow(row, destination);
    if (end == RowEnd::EndRun) {
      EnableCommandButtons(true);
      return 1;
    }
  }
  EnableCommandButtons(true);
  ports_.messages->Inform(UiString(kStrRecoveryDone));
  ports_.folders->ShowFolder(destination);
  return 0;
}

}  // namespace tovane
