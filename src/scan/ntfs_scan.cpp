// The normal NTFS scan: every record of the loaded MFT from 16 on that is
// not in use, in record order; then the offer of the full scan.

#include "ntfs/file_detail.h"
#include "ntfs/record_verdict.h"
#include "rows/row_format.h"
#include "scan/scan_command.h"
#include "ui/string_table.h"

namespace tovane {

ScanOutcome ScanCommand::NtfsScan(const std::string& filter, RowAppender& rows) {
  const NameFilter nameFilter(filter);
  RowMaker maker(scanned_.driveRoot);
  ports_.list->AttachSystemImageList();
  ports_.scanProgress->SetRange(0, scanned_.recordCount);
  ports_.scanProgress->SetStep(1);

  FileDetail detail;
  for (uint32_t i = kFirstUserRecord;; ++i) {
    if (stopRequested_) return ScanOutcome::Stopped;
    const Result code = scanned_.ntfs.GetFileDetail(i, &detail, true);
    const RecordVerdict verdict = JudgeRecordResult(code);
    if (verdict == RecordVerdict::End) break;
    ports_.scanProgress->StepIt();
    // One bad record must not end the scan.
    if (verdict == RecordVerdict::PassOver) continue;
    if (verdict == RecordVerdict::Failure) {
      ShowSystemError(*ports_.messages, code);
      scanned_.volume.reset();
      return ScanOutcome::Failed;
    }
    if (!NtfsEntryListed(detail.name, detail.IsFolder(), detail.size, true, nameFilter)) continue;
    rows.Append(maker.Ntfs(detail, NtfsRowKeys{i}));
  }
  ports_.scanProgress->SetPosition(0);
  scanned_.ntfs.SetFullScan(false);

  if (!Offer(kStrFullScanOffer, MessageKind::FullScanOffer)) return ScanOutcome::Completed;
  return FullScan(filter, rows);
}

}  // namespace tovane
