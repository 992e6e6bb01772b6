// The full scan: every cluster of the volume that begins with a file-record
// signature is taken for a cluster of MFT records, so records that the
// current MFT no longer reaches are found too. The volume is read in large
// pieces ahead of the test; the records found are listed at once and kept
// nowhere: their rows say where they lie, and recovery and the wipe read
// them there.

#include <algorithm>
#include <cstring>
#include <vector>

#include "ntfs/file_detail.h"
#include "ntfs/record_verdict.h"
#include "platform/read_ahead.h"
#include "rows/row_format.h"
#include "scan/scan_command.h"
#include "ui/string_table.h"

namespace tovane {
namespace {

// The volume is read in pieces of this many bytes (whole clusters).
constexpr size_t kPieceBytes = 4u << 20;

bool StartsWithFile(const uint8_t* p) { return std::memcmp(p, "FILE", 4) == 0; }

}  // namespace

ScanOutcome ScanCommand::FullScan(const std::string& filter, RowAppender& rows) {
  CNTFSDrive& ntfs = scanned_.ntfs;
  Volume& volume = *scanned_.volume;
  const NameFilter nameFilter(filter);
  RowMaker maker(scanned_.driveRoot);
  const uint64_t clusterCount = ntfs.TotalClusters();
  const uint32_t clusterSize = ntfs.ClusterSize();
  const uint32_t recordSize = ntfs.RecordSize();
  const uint64_t volumeStart = ntfs.VolumeStart();
  // Where a record is larger than a cluster, a unit is one record that
  // begins in a found cluster; else the found cluster itself.
  const uint32_t unitSize = ntfs.FullScanUnitSize();
  const uint32_t recordsPerUnit = recordSize == 0 ? 0 : unitSize / recordSize;
  if (clusterSize == 0 || recordSize == 0 || recordsPerUnit == 0) return ScanOutcome::Completed;

  rows.Clear();
  ports_.scanProgress->SetRange(0, static_cast<int64_t>(clusterCount));
  ports_.scanProgress->SetStep(1);
  ports_.position->SetText("0");
  ports_.total->SetText(std::to_string(clusterCount));
  ports_.separator->SetText("/");

  const size_t piece = std::max<size_t>(kPieceBytes - kPieceBytes % clusterSize, clusterSize);
  ReadAhead reader(volume, {{volumeStart, clusterCount * clusterSize}}, piece, 2, clusterSize);
  std::vector<uint8_t> unit(unitSize);
  std::vector<uint8_t> single(clusterSize);
  FileDetail detail;
  uint64_t found = 0;  // units found so far: the first key counts their records
  bool stopped = false;
  ReadPiece got;

  while (!stopped && reader.Next(&got)) {  // bounded by the volume's clusters
    const uint64_t first = (got.volumeOffset - volumeStart) / clusterSize;
    const size_t count = got.length / clusterSize;
    for (size_t k = 0; k < count; ++k) {
      if (stopRequested_) {
        stopped = true;
        break;
      }
      const uint64_t c = first + k;
      // A piece that could not be read whole is read cluster by cluster, so
      // a bad area costs only its own clusters and each one is reported.
      const uint8_t* cluster = got.result == kOk ? got.bytes.data() + k * clusterSize : single.data();
      if (got.result != kOk) {
        const Result code = volume.ReadAt(volumeStart + c * clusterSize, single.data(),
                                          recordSize <= clusterSize ? recordSize : clusterSize);
        if (code != kOk) {
          ShowSystemErrorWithPrefix(*ports_.messages, "ReadFile1: ", code);
          continue;
        }
      }
      if (!StartsWithFile(cluster)) continue;
      // The unit: the cluster, or the whole record where the record is
      // larger than a cluster and runs past what was read with it.
      std::span<const uint8_t> unitBytes;
      if (got.result == kOk && k * clusterSize + unitSize <= got.length) {
        unitBytes = std::span<const uint8_t>(cluster, unitSize);
      } else {
        const Result code = volume.ReadAt(volumeStart + c * clusterSize, unit.data(), unitSize);
        if (code != kOk) {
          ShowSystemErrorWithPrefix(*ports_.messages, "ReadFile2: ", code);
          continue;
        }
        unitBytes = unit;
      }

      for (uint32_t j = 0; j < recordsPerUnit; ++j) {
        const auto record = unitBytes.subspan(size_t{j} * recordSize, recordSize);
        const Result code = ntfs.DetailOfFoundRecord(record, &detail);
        const RecordVerdict verdict = JudgeRecordResult(code);
        if (verdict == RecordVerdict::End) break;
        if (verdict == RecordVerdict::PassOver) continue;
        // A record the engine could not answer for costs only itself here:
        // the scan goes on through the rest of the volume.
        if (verdict == RecordVerdict::Failure) {
          ShowSystemErrorWithPrefix(*ports_.messages, "GetFileDetail: ", code);
          continue;
        }
        if (!NtfsEntryListed(detail.name, detail.IsFolder(), detail.size, false, nameFilter)) continue;
        const auto index = static_cast<uint32_t>(std::min<uint64_t>(found * recordsPerUnit + j, UINT32_MAX));
        rows.Append(maker.Ntfs(detail, NtfsRowKeys{index, true, c, j}));
      }
      ++found;
    }
    reader.Recycle(std::move(got));
    const uint64_t done = first + count;
    ports_.scanProgress->SetPosition(static_cast<int64_t>(done));
    if (!stopped) ports_.position->SetText(std::to_string(done * recordsPerUnit));
  }
  ntfs.SetFullScan(true);
  return stopped ? ScanOutcome::Stopped : ScanOutcome::Completed;
}

}  // namespace tovane
