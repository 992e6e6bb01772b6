// The full scan: every cluster of the volume that begins with a file-record
// signature is taken for a cluster of MFT records, so records that the
// current MFT no longer reaches are found too.

#include <algorithm>
#include <cstring>
#include <vector>

#include "ntfs/file_detail.h"
#include "ntfs/record_verdict.h"
#include "rows/row_format.h"
#include "scan/scan_command.h"
#include "ui/string_table.h"

namespace tovane {
namespace {

// The volume is read in blocks of this many bytes (whole clusters), not
// cluster by cluster: the same clusters are tested in the same order.
constexpr size_t kBlockBytes = 4u << 20;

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
  const uint64_t volumeStart = static_cast<uint64_t>(ntfs.StartSector()) * ntfs.BytesPerSector();
  // Each found cluster is one unit of the record buffer. Where a record is
  // larger than a cluster, a unit is one record that begins in that cluster.
  const uint32_t unitSize = ntfs.FullScanUnitSize();
  const uint32_t recordsPerUnit = recordSize == 0 ? 0 : unitSize / recordSize;
  if (clusterSize == 0 || recordSize == 0 || recordsPerUnit == 0) return ScanOutcome::Completed;

  ntfs.EmptyRecordBuffer();
  uint32_t slot = 0;
  rows.Clear();
  ports_.scanProgress->SetRange(0, static_cast<int64_t>(clusterCount));
  ports_.scanProgress->SetStep(1);
  ports_.position->SetText("0");
  ports_.total->SetText(std::to_string(clusterCount));
  ports_.separator->SetText("/");

  const size_t clustersPerBlock = std::max<size_t>(1, kBlockBytes / clusterSize);
  // One more unit behind the block, for a record that starts in its last
  // cluster and runs past it.
  std::vector<uint8_t> block(clustersPerBlock * clusterSize + unitSize);
  std::vector<uint8_t> unit(unitSize);
  FileDetail detail;
  bool stop = false;

  for (uint64_t first = 0; first < clusterCount && !stop; first += clustersPerBlock) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(clustersPerBlock, clusterCount - first));
    const uint64_t offset = volumeStart + first * clusterSize;
    bool blockRead = volume.ReadAt(offset, block.data(), count * clusterSize) == kOk;

    for (size_t k = 0; k < count; ++k) {
      if (stopRequested_) {
        stop = true;
        break;
      }
      const uint64_t c = first + k;
      ports_.scanProgress->StepIt();

      // A block that could not be read whole is read cluster by cluster, so
      // a bad area costs only its own clusters and each one is reported.
      const uint8_t* cluster = block.data() + k * clusterSize;
      if (!blockRead) {
        const Result code = volume.ReadAt(volumeStart + c * clusterSize, block.data() + k * clusterSize,
                                          recordSize <= clusterSize ? recordSize : clusterSize);
        if (code != kOk) {
          ShowSystemErrorWithPrefix(*ports_.messages, "ReadFile1: ", code);
          continue;
        }
      }
      if (!StartsWithFile(cluster)) {
        continue;
      }
      // The unit: the rest of the cluster, or the whole record where the
      // record is larger than a cluster.
      const uint64_t unitOffset = volumeStart + c * clusterSize;
      const bool inBlock = blockRead && (k * clusterSize + unitSize <= count * clusterSize);
      if (inBlock) {
        std::memcpy(unit.data(), cluster, unitSize);
      } else {
        const Result code = volume.ReadAt(unitOffset, unit.data(), unitSize);
        if (code != kOk) {
          ShowSystemErrorWithPrefix(*ports_.messages, "ReadFile2: ", code);
          continue;
        }
      }

      Result appended = ntfs.AppendFoundCluster(unit.data());
      if (appended == kResultCannotGrow) {
        const Message clear{UiString(kStrFullScanClear), "Tovane", MessageIcon::Information,
                            MessageButtons::OkCancel, false, false, MessageKind::FullScanClear};
        if (ports_.messages->Show(clear) != Answer::Ok) {
          stop = true;
          break;
        }
        ntfs.EmptyRecordBuffer();
        slot = 0;
        appended = ntfs.AppendFoundCluster(unit.data());
        rows.Clear();
        if (appended != kOk) {
          stop = true;
          break;
        }
      }

      for (uint32_t j = 0; j < recordsPerUnit; ++j) {
        const uint32_t index = slot * recordsPerUnit + j;
        const Result code = ntfs.GetFileDetail(index, &detail, false);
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
        rows.Append(maker.Ntfs(detail, NtfsRowKeys{index, true, c, j}));
      }
      ++slot;
      ports_.position->SetText(std::to_string(c * recordsPerUnit));
    }
    if (!stop) ports_.position->SetText(std::to_string((first + count) * recordsPerUnit));
  }
  ntfs.SetFullScan(true);
  return stop && stopRequested_ ? ScanOutcome::Stopped : ScanOutcome::Completed;
}

}  // namespace tovane
