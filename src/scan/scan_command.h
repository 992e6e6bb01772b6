#pragma once
// The scan: open the chosen volume, try NTFS, then exFAT, hand the rest to
// the FAT engine, and list the deleted entries, with the offer of the slower scan
// after each normal one.

#include <atomic>
#include <string>

#include "ui/main_window_ports.h"
#include "rows/row_maker.h"
#include "scan/row_appender.h"
#include "scan/scanned_volume.h"

namespace tovane {

// How a scan ended, for the front ends (the command line's status).
enum class ScanOutcome { None, Completed, Stopped, Failed };

class ScanCommand {
 public:
  // `stopRequested` is set by the Scan button while the scan runs; the NTFS
  // scans and the exFAT engine poll it (the FAT engine polls g_stopScan,
  // which the button sets too).
  ScanCommand(const MainWindowPorts& ports, ScannedVolume& scanned, const std::atomic<bool>& stopRequested)
      : ports_(ports), scanned_(scanned), stopRequested_(stopRequested) {}

  // The scan worker's body, on the worker thread. Ends with the Scan button
  // showing "Scan" again.
  ScanOutcome Run();

 private:
  ScanOutcome NtfsScan(const std::string& filter, RowAppender& rows);
  ScanOutcome FullScan(const std::string& filter, RowAppender& rows);
  ScanOutcome FatScan(const DriveChoice& drive, const std::string& filter, RowAppender& rows);
  // After the exFAT engine loaded the volume.
  ScanOutcome ExfatScan(const std::string& filter, RowAppender& rows);
  // Asks the offer of a slower scan; true for OK.
  bool Offer(int stringId, MessageKind kind);

  MainWindowPorts ports_;
  ScannedVolume& scanned_;
  const std::atomic<bool>& stopRequested_;
};

}  // namespace tovane
