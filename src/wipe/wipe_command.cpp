#include "wipe/wipe_command.h"

#include <algorithm>

#include "platform/result_codes.h"
#include "scan/chosen_volume.h"
#include "rows/row_keys.h"
#include "rows/row_read.h"
#include "ui/string_table.h"

namespace tovane {

void WipeCommand::EnableCommandButtons(bool enabled) {
  ports_.scanButton->Enable(enabled);
  ports_.recoveryButton->Enable(enabled);
  ports_.wipeButton->Enable(enabled);
}

bool WipeCommand::OpenForWriting(VolumeHandle* writable) {
  // Scans read the volume read-only; the wipe opens it for writing now, on
  // the path and window the scan used.
  const Result code = OpenChosenVolume(scanned_.opened, VolumeAccess::ReadWrite, writable);
  if (code != kOk) {
    ShowSystemError(*ports_.messages, code);
    return false;
  }
  return true;
}

bool WipeCommand::LockForWipe(VolumeHandle* volume) {
  Result code = (*volume)->Lock();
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

bool WipeCommand::TakeSelection() {
  m_runRows = ports_.list->Snapshot();
  if (std::any_of(m_runRows.begin(), m_runRows.end(), [](const ListedRow& r) { return r.selected; })) return true;
  ports_.messages->Warn(UiString(kStrChooseWipe));
  return false;
}

void WipeCommand::Unlock(const VolumeHandle& volume) {
  const Result code = volume->Unlock();
  if (code != kOk) ShowSystemError(*ports_.messages, code);
}

bool WipeCommand::ConfirmAndLock(VolumeHandle* volume) {
  if (!TakeSelection()) return false;
  if (!ports_.messages->Ask(UiString(kStrWipeConfirm), MessageIcon::Information, MessageKind::WipeConfirm))
    return false;
  return OpenForWriting(volume) && LockForWipe(volume);
}

int WipeCommand::FatRun() {
  MessagePort& messages = *ports_.messages;
  VolumeHandle volume;
  if (!ConfirmAndLock(&volume)) return 1;
  CFATDrive& fat = scanned_.fat;
  fat.ReplaceVolume(volume);
  // Work on the FAT as it is now, not as the scan read it.
  if (const Result code = fat.RefreshFat(); code != kOk) {
    ShowSystemError(messages, code);
    Unlock(volume);
    return 1;
  }

  EnableCommandButtons(false);
  int result = 0;
  for (size_t row = 0; row < m_runRows.size(); ++row) {
    if (!m_runRows[row].selected) continue;
    const RowCells& cells = m_runRows[row].cells;
    // A folder's size column is empty: the first sector of its directory
    // goes.
    const auto size = static_cast<uint32_t>(std::min<uint64_t>(RowSize(cells).value_or(0), UINT32_MAX));
    ports_.copyProgress->SetRange(0, size);
    FatRowKeys keys;
    const Result code = !DecodeKeys(cells, &keys)
                            ? kErrInvalidParameter
                            : fat.WipeEntry(keys.firstCluster, size, keys.inFreeCluster ? keys.slotCluster : 0,
                                            keys.slotOffset, ports_.copyProgress);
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
  Unlock(volume);
  return result;
}

int WipeCommand::NtfsRun() {
  MessagePort& messages = *ports_.messages;
  if (!TakeSelection()) return 1;
  // The volume holding the running system is never written to.
  if (scanned_.isSystemDrive) {
    messages.Warn(UiString(kStrSystemDriveWipe));
    return 1;
  }
  if (!messages.Ask(UiString(kStrWipeConfirm), MessageIcon::Information, MessageKind::WipeConfirm)) return 1;
  VolumeHandle volume;
  if (!OpenForWriting(&volume) || !LockForWipe(&volume)) return 1;
  scanned_.volume = volume;
  scanned_.ntfs.ReplaceVolumeHandle(volume);

  if (ports_.wait) ports_.wait->Open(2);
  int result = 0;
  for (size_t row = 0; row < m_runRows.size(); ++row) {
    if (!m_runRows[row].selected) continue;
    NtfsRowKeys keys;
    const Result code = !DecodeKeys(m_runRows[row].cells, &keys)
                            ? kErrInvalidParameter
                            : scanned_.ntfs.DeleteFile(keys.Place());
    if (code != kOk) {
      ShowSystemError(messages, code);
      result = 1;
      break;
    }
    ports_.list->DeleteRowById(m_runRows[row].id);
  }
  if (ports_.wait) ports_.wait->Close();
  Unlock(volume);
  return result;
}

}  // namespace tovane
