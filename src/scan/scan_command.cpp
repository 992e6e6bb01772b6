// The scan worker: open the chosen volume, try NTFS, then exFAT, hand the
// rest to the FAT engine, list the deleted entries.

#include "scan/scan_command.h"

#include "platform/result_codes.h"
#include "scan/chosen_volume.h"
#include "ui/string_table.h"

namespace tovane {

ScanOutcome ScanCommand::Run() {
  ScanOutcome outcome = ScanOutcome::Completed;
  scanned_.fs = ScannedFs::None;
  const std::string filter = ports_.filterBox ? ports_.filterBox->Text() : std::string();

  const DriveChoice drive = ports_.drives->SelectedDrive();
  scanned_.isSystemDrive = drive.isSystemDrive;
  scanned_.driveRoot = drive.letter + ":\\";

  RowAppender rows(*ports_.list, *ports_.countBox);
  rows.Clear();
  ports_.position->SetText("");
  ports_.total->SetText("");
  ports_.separator->SetText("");

  bool sameVolume = false;
  if (scanned_.volume) {
    if (!SameVolume(scanned_.opened, drive)) {
      scanned_.volume.reset();
    } else {
      sameVolume = true;
    }
  }
  if (!scanned_.volume) {
    scanned_.opened = drive;
    scanned_.volumePath = drive.devicePath;
    // Scanning never writes: the volume is opened for reading only. The
    // wipe opens it for writing when the user asks for one.
    const Result code = OpenChosenVolume(drive, VolumeAccess::ReadOnly, &scanned_.volume);
    if (code != kOk) {
      ShowSystemError(*ports_.messages, code);
      ports_.messages->Warn(UiString(kStrRunAsAdmin));
      outcome = ScanOutcome::Failed;
    }
  }

  if (outcome == ScanOutcome::Completed) {
    CNTFSDrive& ntfs = scanned_.ntfs;
    ntfs.SetVolumeHandle(scanned_.volume);
    ntfs.SetUnknownFolderText(UiString(kStrUnknown));
    ntfs.SetVolumeOrigin(0, 512, sameVolume);
    uint32_t recordCount = scanned_.recordCount;
    const Result result = ntfs.Initialize(&recordCount);
    if (result == kOk) scanned_.recordCount = recordCount;

    if (result == kOk || result == kResultMftReused) {
      scanned_.fs = ScannedFs::Ntfs;
      outcome = NtfsScan(filter, rows);
    } else if (result == kResultNotThisFs) {
      // exFAT answers silently when the volume is not its own; the FAT
      // engine then says what it says of a volume it cannot read either.
      ExfatVolume& exfat = scanned_.exfat;
      exfat.SetVolume(scanned_.volume);
      exfat.SetStopFlag(&stopRequested_);
      const Result exfatResult = exfat.Load();
      if (exfatResult == kOk) {
        outcome = ExfatScan(filter, rows);
      } else if (exfatResult == kResultNotThisFs) {
        exfat.SetVolume(nullptr);
        outcome = FatScan(drive, filter, rows);
      } else {
        exfat.SetVolume(nullptr);
        ShowSystemError(*ports_.messages, exfatResult);
        scanned_.volume.reset();
        outcome = ScanOutcome::Failed;
      }
    } else {
      if (result == kResultTooFragmented) {
        ports_.messages->Warn(UiString(kStrMftTooFragmented));
      } else {
        ShowSystemError(*ports_.messages, result);
      }
      scanned_.volume.reset();
      outcome = ScanOutcome::Failed;
    }
  }

  // Every row shown and counted before the Scan button says the scan ended.
  rows.Flush();
  ports_.scanProgress->SetPosition(0);
  ports_.list->DetachSystemImageList();
  ports_.scanButton->SetCaption(UiString(kStrScan));
  ports_.scanButton->Enable(true);
  return outcome;
}

bool ScanCommand::Offer(int stringId, MessageKind kind) {
  const Message offer{UiString(stringId), "Tovane", MessageIcon::Information, MessageButtons::OkCancel,
                      /*topmost=*/true, /*ownerless=*/true, kind};
  return ports_.messages->Show(offer) == Answer::Ok;
}

}  // namespace tovane
