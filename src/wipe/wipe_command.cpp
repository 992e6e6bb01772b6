// The Wipe button: erase the chosen deleted entries' traces on the scanned
// volume so that they can never be recovered, and take their rows off the
// list. The only command that writes to the scanned volume.

#include <algorithm>

#include "app/chosen_volume.h"
#include "app/tovane_dlg.h"
#include "platform/result_codes.h"
#include "recover/output_names.h"
#include "ui/string_table.h"

namespace tovane {

void CTovaneDlg::OnWipeButton() {
  if (m_workerActive || m_commandActive) return;
  if (m_isFat) {
    StartCommand(&CTovaneDlg::FatWipeWorker);
  } else {
    NtfsWipe();
  }
}

bool CTovaneDlg::OpenForWriting(VolumeHandle* writable) {
  // Scans read the volume read-only; the wipe opens it for writing now, on
  // the path and window the scan used.
  const int code = OpenChosenVolume(m_volumeChoice, VolumeAccess::ReadWrite, writable);
  if (code != kOk) {
    ShowSystemError(*ports_.messages, code);
    return false;
  }
  return true;
}

bool CTovaneDlg::LockForWipe(VolumeHandle* volume) {
  int code = (*volume)->Lock();
  if (code == kErrNotReady) {
    // A handle gone stale: open the volume again and try once more.
    volume->reset();
    if (!OpenForWriting(volume)) return false;
    code = (*volume)->Lock();
  }
  if (code == kOk) return true;
  if (code == kErrAccessDenied || code == kErrBusy) {
    ports_.messages->Warn(UiString(kStrDriveInUse));
  } else {
    ShowSystemError(*ports_.messages, code);
  }
  return false;
}

bool CTovaneDlg::TakeWipeSelection() {
  m_runRows = ports_.list->Snapshot();
  if (std::any_of(m_runRows.begin(), m_runRows.end(), [](const ListedRow& r) { return r.selected; })) return true;
  ports_.messages->Warn(UiString(kStrChooseWipe));
  return false;
}

void CTovaneDlg::UnlockAfterWipe(const VolumeHandle& volume) {
  const int code = volume->Unlock();
  if (code != kOk) ShowSystemError(*ports_.messages, code);
}

int CTovaneDlg::FatWipeWorker() {
  MessagePort& messages = *ports_.messages;
  if (!TakeWipeSelection()) return 1;
  if (!messages.Ask(UiString(kStrWipeConfirm), MessageIcon::Information)) return 1;

  VolumeHandle volume;
  if (!OpenForWriting(&volume) || !LockForWipe(&volume)) return 1;
  m_fatDrive.ReplaceVolume(volume);
  // Work on the FAT as it is now, not as the scan read it.
  if (const int code = m_fatDrive.RefreshFat(); code != kOk) {
    ShowSystemError(messages, code);
    UnlockAfterWipe(volume);
    return 1;
  }

  EnableCommandButtons(false);
  int result = 0;
  for (size_t row = 0; row < m_runRows.size(); ++row) {
    if (!m_runRows[row].selected) continue;
    const auto size = static_cast<int32_t>(ParseRowNumber(RunCell(row, kColSize)));
    const auto firstCluster = static_cast<uint32_t>(ParseRowNumber(RunCell(row, kColKey1)));
    const auto slotCluster = static_cast<uint32_t>(ParseRowNumber(RunCell(row, kColKey2)));
    const auto slotOffset = static_cast<uint32_t>(ParseRowNumber(RunCell(row, kColKey3)));
    ports_.copyProgress->SetRange(0, size > 0 ? size : 0);
    const int code = m_fatDrive.WipeEntry(firstCluster, size, slotCluster, slotOffset, ports_.copyProgress);
    if (code != kOk) {
      ShowSystemError(messages, code);
      result = 1;
      break;
    }
    // The row is found by its id: a sort may have moved it.
    ports_.list->DeleteRowById(m_runRows[row].id);
    ports_.copyProgress->SetPosition(0);
  }
  EnableCommandButtons(true);
  UnlockAfterWipe(volume);
  return result;
}

void CTovaneDlg::NtfsWipe() { m_lastCommandResult = NtfsWipeRun(); }

int CTovaneDlg::NtfsWipeRun() {
  MessagePort& messages = *ports_.messages;
  if (!TakeWipeSelection()) return 1;
  // The volume holding the running system is never written to.
  if (m_isSystemDrive) {
    messages.Warn(UiString(kStrSystemDriveWipe));
    return 1;
  }
  if (!messages.Ask(UiString(kStrWipeConfirm), MessageIcon::Information)) return 1;
  VolumeHandle volume;
  if (!OpenForWriting(&volume) || !LockForWipe(&volume)) return 1;
  m_hVolume = volume;
  m_ntfsDrive.ReplaceVolumeHandle(volume);

  if (ports_.wait) ports_.wait->Open(2);
  int result = 0;
  for (size_t row = 0; row < m_runRows.size(); ++row) {
    if (!m_runRows[row].selected) continue;
    const int64_t key1 = ParseRowNumber(RunCell(row, kColKey1));
    const auto cluster = static_cast<int32_t>(ParseRowNumber(RunCell(row, kColKey2)));
    const auto position = static_cast<uint32_t>(ParseRowNumber(RunCell(row, kColKey3)));
    const int64_t index = key1 + 16;
    const int code = index < 0 || index > UINT32_MAX
                         ? kErrInvalidParameter
                         : m_ntfsDrive.DeleteFile(static_cast<uint32_t>(index), cluster, position);
    if (code != kOk) {
      ShowSystemError(messages, code);
      result = 1;
      break;
    }
    ports_.list->DeleteRowById(m_runRows[row].id);
  }
  if (ports_.wait) ports_.wait->Close();
  UnlockAfterWipe(volume);
  return result;
}

}  // namespace tovane
