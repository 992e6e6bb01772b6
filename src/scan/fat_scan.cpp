// The FAT scan: the engine walks the directory tree, then on request the
// free clusters, and hands every deleted entry to the rows of the list.

#include <cctype>

#include "scan/fat_rows.h"
#include "scan/scan_command.h"
#include "ui/string_table.h"

namespace tovane {

ScanOutcome ScanCommand::FatScan(const DriveChoice& drive, const std::string& filter, RowAppender& rows) {
  // The drive number counts from A = 1. Letters are compared without case:
  // the tree and the command line give upper-case letters.
  const int letter = drive.letter.empty() ? 'x' : std::tolower(static_cast<unsigned char>(drive.letter[0]));
  const auto driveNumber = static_cast<uint8_t>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 1 : 24);

  CFATDrive& fat = scanned_.fat;
  fat.SetDrive(scanned_.volume, driveNumber, true, ports_.scanProgress);
  const Result code = fat.LoadFAT();
  if (code != kOk) {
    ShowSystemError(*ports_.messages, code);
    scanned_.volume.reset();
    return ScanOutcome::Failed;
  }
  ports_.list->AttachSystemImageList();
  scanned_.volume.reset();  // the FAT engine holds the volume from here on
  scanned_.fs = ScannedFs::Fat;

  FatRowSink found(rows, filter, FatDriveRoot(driveNumber));
  fat.ScanDirectories(found);
  // Asked also after the user stopped the directory scan.
  if (Offer(kStrFreeClusterOffer, MessageKind::FreeClusterOffer)) fat.ScanFreeClusters(found);
  return g_stopScan ? ScanOutcome::Stopped : ScanOutcome::Completed;
}

}  // namespace tovane
