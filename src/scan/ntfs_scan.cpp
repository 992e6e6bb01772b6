// The normal NTFS scan: every record from 16 that is not in use, in record
// order, with its path; then the offer of the full scan.

#include "ntfs/file_detail.h"
#include "rows/row_format.h"
#include "scan/scan_command.h"
#include "ui/string_table.h"

namespace tovane {
namespace {

// Makes a row of every record that the listing rules and the name filter
// let through.
class NtfsRows : public DeletedRecordSink {
 public:
  NtfsRows(RowAppender& rows, const std::string& filter, const std::string& driveRoot)
      : rows_(rows), filter_(filter), maker_(driveRoot) {}
  void OnRecord(uint32_t index, const FileDetail& detail) override {
    if (NtfsEntryListed(detail.name, detail.IsFolder(), detail.size, true, filter_))
      rows_.Append(maker_.Ntfs(detail, NtfsRowKeys{index}));
  }

 private:
  RowAppender& rows_;
  NameFilter filter_;
  RowMaker maker_;
};

}  // namespace

ScanOutcome ScanCommand::NtfsScan(const std::string& filter, RowAppender& rows) {
  CNTFSDrive& ntfs = scanned_.ntfs;
  ports_.list->AttachSystemImageList();
  ports_.scanProgress->SetRange(0, scanned_.recordCount);
  ports_.scanProgress->SetStep(1);

  NtfsRows found(rows, filter, scanned_.driveRoot);
  const Result result = ntfs.ScanDeleted(found, &stopRequested_, ports_.scanProgress);
  if (stopRequested_) return ScanOutcome::Stopped;
  if (result != kOk) {
    ShowSystemError(*ports_.messages, result);
    scanned_.volume.reset();
    return ScanOutcome::Failed;
  }
  // What could not be read is missing from the list: the user is told.
  if (ntfs.UnreadableRecords() > 0)
    ports_.messages->Warn(UiFormat(kStrMftRecordsUnreadable, {std::to_string(ntfs.UnreadableRecords())}));
  ports_.scanProgress->SetPosition(0);
  ntfs.SetFullScan(false);

  if (!Offer(kStrFullScanOffer, MessageKind::FullScanOffer)) return ScanOutcome::Completed;
  return FullScan(filter, rows);
}

}  // namespace tovane
