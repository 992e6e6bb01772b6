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

const std::vector<int>& CTovaneDlg::ChildRows(const std::string& folderText) {
  if (!m_rowsIndexed) {
    FoundList& list = *ports_.list;
    const int count = list.RowCount();
    for (int r = 0; r < count; ++r) m_rowsByFolder[list.Cell(r, kColFolder)].push_back(r);
    m_rowsIndexed = true;
  }
  static const std::vector<int> kNone;
  const auto it = m_rowsByFolder.find(folderText);
  return it == m_rowsByFolder.end() ? kNone : it->second;
}

void CTovaneDlg::NotifyRecovered(int row, const std::string& output, uint64_t size) {
  if (!onRecovered) return;
  FoundList& list = *ports_.list;
  onRecovered({row, ChildFolderText(list.Cell(row, kColFolder), list.Cell(row, kColName)), output, size});
}

int CTovaneDlg::RunRecovery(bool fat) {
  FoundList& list = *ports_.list;
  int row = list.NextSelected(-1);
  if (row < 0) {
    ports_.messages->Warn(UiString(kStrChooseRecover));
    return 1;
  }
  std::string destination;
  if (!ChooseDestination(&destination)) return 1;

  m_rowsByFolder.clear();
  m_rowsIndexed = false;
  while (row >= 0) {
    const int next = list.NextSelected(row);
    const RowEnd end = fat ? RecoverFatRow(row, destination) : RecoverNtfsRow(row, destination);
    if (end == RowEnd::EndRun) {
      EnableCommandButtons(true);
      return 1;
    }
    row = next;
  }
  EnableCommandButtons(true);
  ports_.messages->Inform(UiString(kStrRecoveryDone));
  ports_.folders->ShowFolder(destination);
  return 0;
}

}  // namespace tovane
