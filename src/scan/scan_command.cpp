// The Scan button and the scan worker: open the chosen volume, try NTFS,
// hand FAT volumes to the FAT engine, list the deleted entries.

#include <cctype>

#include "app/chosen_volume.h"
#include "app/tovane_dlg.h"
#include "ntfs/file_detail.h"
#include "platform/result_codes.h"
#include "ui/row_format.h"
#include "ui/string_table.h"
#include "ui/type_lookup.h"

namespace tovane {

CTovaneDlg::CTovaneDlg(const MainWindowPorts& ports) : ports_(ports) {
  m_ntfsDrive.SetPorts(ports_.messages, ports_.wait);
  m_fatDrive.SetMessagePort(ports_.messages);
}

CTovaneDlg::~CTovaneDlg() {
  // No worker may outlive the state it works on: ask it to stop and wait.
  g_stopScan = true;
  m_stopRequested = true;
  WaitForWorker();
}

void CTovaneDlg::WaitForWorker() {
  if (m_scanThread.joinable()) m_scanThread.join();
  if (m_commandThread.joinable()) m_commandThread.join();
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
    m_scanThread = std::thread([this] { ScanWorker(); });
    return;
  }

  g_stopScan = true;
  m_stopRequested = true;
  if (m_workerActive) {
    ports_.scanButton->SetCaption(UiString(kStrStopping));
    ports_.scanButton->Enable(false);
  } else {
    ports_.scanButton->SetCaption(scanCaption);
    WaitForWorker();
  }
}

int CTovaneDlg::ScanWorker() {
  m_lastScanOutcome = ScanOutcome::Completed;
  m_isFat = false;
  const std::string filter = ports_.filterBox ? ports_.filterBox->Text() : std::string();

  const DriveChoice drive = ports_.drives->SelectedDrive();
  m_isSystemDrive = drive.isSystemDrive;
  m_driveRoot = drive.letter + ":\\";

  ports_.list->DeleteAll();
  ports_.countBox->SetText("0");
  ports_.position->SetText("");
  ports_.total->SetText("");
  ports_.separator->SetText("");

  bool sameVolume = false;
  if (m_hVolume) {
    if (!SameVolume(m_volumeChoice, drive)) {
      m_hVolume.reset();
    } else {
      sameVolume = true;
    }
  }
  if (!m_hVolume) {
    m_volumeChoice = drive;
    m_volumePath = drive.devicePath;
    // Scanning never writes: the volume is opened for reading only. The
    // wipe opens it for writing when the user asks for one.
    const int code = OpenChosenVolume(drive, VolumeAccess::ReadOnly, &m_hVolume);
    if (code != kOk) {
      ShowSystemError(*ports_.messages, code);
      ports_.messages->Warn(UiString(kStrRunAsAdmin));
      m_lastScanOutcome = ScanOutcome::Failed;
      EndScan();
      return 0;
    }
  }

  m_ntfsDrive.SetVolumeHandle(m_hVolume);
  m_ntfsDrive.SetVolumeOrigin(0, 512, sameVolume);
  uint32_t recordCount = m_recordCount;
  const int result = m_ntfsDrive.Initialize(&recordCount);
  if (result == kOk) m_recordCount = recordCount;

  if (result == kOk || result == kResultMftReused) {
    NormalNtfsScan(filter);
  } else if (result == kResultNotThisFs) {
    FatHandOff(drive, filter);
  } else {
    if (result == kResultTooFragmented) {
      ports_.messages->Warn(UiString(kStrMftTooFragmented));
    } else {
      ShowSystemError(*ports_.messages, result);
    }
    m_hVolume.reset();
    m_lastScanOutcome = ScanOutcome::Failed;
  }
  EndScan();
  return 0;
}

void CTovaneDlg::ListNtfsRow(int row, const FileDetail& detail, int64_t key1, int64_t key2, int64_t key3,
                             bool fullScan) {
  static thread_local TypeLookup types;
  const bool isFolder = (detail.nameFlags & kNameFlagDirectory) != 0;
  const FileTypeInfo& type = isFolder ? TypeLookup::ForFolder() : types.ForFile(detail.name);

  FoundList& list = *ports_.list;
  const int index = list.InsertRow(row, detail.name, type.iconIndex);
  list.SetCell(index, kColFolder,
               fullScan ? m_driveRoot + UiString(kStrUnknown) : FolderText(m_driveRoot, detail.path));
  list.SetCell(index, kColType, type.typeName);
  if (!isFolder) list.SetCell(index, kColSize, fullScan ? SizeTextFullScan(detail.size) : SizeTextNtfs(detail.size));
  // The column is "date modified": the modification time, not the time the
  // MFT record last changed.
  list.SetCell(index, kColDate, DateTextFromFileTime(detail.modificationTime));
  const std::string attributes = NtfsAttributeText(detail.dosAttributes, detail.nameFlags);
  if (!attributes.empty()) list.SetCell(index, kColAttributes, attributes);
  list.SetCell(index, kColKey1, KeyText(key1));
  list.SetCell(index, kColKey2, KeyText(key2));
  if (fullScan) list.SetCell(index, kColKey3, KeyText(key3));
  ports_.countBox->SetText(std::to_string(row + 1));
}

void CTovaneDlg::NormalNtfsScan(const std::string& filter) {
  const NameFilter nameFilter(filter);
  ports_.list->AttachSystemImageList();
  ports_.scanProgress->SetRange(0, m_recordCount);
  ports_.scanProgress->SetStep(1);

  // Records 0 to 15 are the volume's own metadata files.
  constexpr uint32_t kFirstUserRecord = 16;
  FileDetail detail;
  int rows = 0;
  for (uint32_t i = kFirstUserRecord;; ++i) {
    if (m_stopRequested) {
      m_lastScanOutcome = ScanOutcome::Stopped;
      return;
    }
    const int code = m_ntfsDrive.GetFileDetail(i, &detail, true);
    if (code == kResultIndexPastMft || code == kErrInvalidParameter) break;
    ports_.scanProgress->StepIt();
    // A record that cannot be used, or one whose values lie outside it (a
    // damaged record), is passed over: one bad record must not end the scan.
    if (code == kResultRecordUnusable || code == kResultNameTooLong || code == kResultValueOutside) continue;
    if (code != kOk) {
      ShowSystemError(*ports_.messages, code);
      m_hVolume.reset();
      m_lastScanOutcome = ScanOutcome::Failed;
      return;
    }
    const bool isFolder = (detail.nameFlags & kNameFlagDirectory) != 0;
    if (!NtfsEntryListed(detail.name, isFolder, detail.size, true, nameFilter)) continue;
    ListNtfsRow(rows, detail, static_cast<int64_t>(i) - kFirstUserRecord, -1, 0, false);
    ++rows;
  }
  ports_.scanProgress->SetPosition(0);
  m_ntfsDrive.SetFullScan(false);

  Message offer{UiString(kStrFullScanOffer), "Tovane", MessageIcon::Information, MessageButtons::OkCancel,
                /*topmost=*/true, /*ownerless=*/true};
  if (ports_.messages->Show(offer) != Answer::Ok) return;
  FullScan(filter);
}

void CTovaneDlg::FatHandOff(const DriveChoice& drive, const std::string& filter) {
  // The drive number counts from A = 1. Letters are compared without case:
  // the tree and the command line give upper-case letters.
  const int letter = drive.letter.empty() ? 'x' : std::tolower(static_cast<unsigned char>(drive.letter[0]));
  const auto driveNumber = static_cast<uint8_t>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 1 : 24);

  m_fatDrive.SetDrive(m_hVolume, driveNumber, true, ports_.list, ports_.countBox, ports_.scanProgress);
  const int code = m_fatDrive.LoadFAT();
  if (code != kOk) {
    ShowSystemError(*ports_.messages, code);
    m_hVolume.reset();
    m_lastScanOutcome = ScanOutcome::Failed;
    return;
  }
  ports_.list->AttachSystemImageList();
  m_hVolume.reset();  // the FAT engine holds the volume from here on
  m_isFat = true;
  m_fatDrive.ScanDrive(filter);
  if (g_stopScan) m_lastScanOutcome = ScanOutcome::Stopped;
}

void CTovaneDlg::EndScan() {
  ports_.scanProgress->SetPosition(0);
  ports_.list->DetachSystemImageList();
  ports_.scanButton->SetCaption(UiString(kStrScan));
  ports_.scanButton->Enable(true);
  m_workerActive = false;
}

}  // namespace tovane
