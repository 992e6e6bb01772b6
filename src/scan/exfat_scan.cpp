// The exFAT scan: the engine walks the directory tree, then on request the
// free clusters, and hands every deleted entry set to the rows of the list.

#include "scan/exfat_rows.h"
#include "scan/scan_command.h"
#include "ui/string_table.h"

namespace tovane {

ScanOutcome ScanCommand::ExfatScan(const std::string& filter, RowAppender& rows) {
  ExfatVolume& exfat = scanned_.exfat;
  ports_.list->AttachSystemImageList();
  scanned_.volume.reset();  // the exFAT engine holds the volume from here on
  scanned_.fs = ScannedFs::Exfat;

  ExfatRowSink found(exfat, rows, filter, scanned_.driveRoot);
  if (const Result code = exfat.ScanDirectories(found, ports_.scanProgress); code != kOk) {
    ShowSystemError(*ports_.messages, code);
    return ScanOutcome::Failed;
  }
  // A user who stopped the scan is not asked about a slower one.
  if (stopRequested_) return ScanOutcome::Stopped;
  // The free-cluster scan shows the error of a read that ends it itself.
  if (Offer(kStrFreeClusterOffer, MessageKind::FreeClusterOffer) &&
      exfat.ScanFreeClusters(found, ports_.scanProgress) != kOk)
    return ScanOutcome::Failed;
  return stopRequested_ ? ScanOutcome::Stopped : ScanOutcome::Completed;
}

}  // namespace tovane
