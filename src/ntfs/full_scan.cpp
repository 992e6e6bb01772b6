// The full scan: every cluster of the volume that begins with a file-record
// signature is taken for a cluster of MFT records, so records that the
// current MFT no longer reaches are found too. The volume is read in large
// pieces ahead of the test; the records found are handed on at once and
// kept nowhere: their keys say where they lie, and recovery and the wipe
// read them there.

#include <algorithm>
#include <cstring>
#include <vector>

#include "ntfs/ntfs_drive.h"
#include "ntfs/record_verdict.h"
#include "platform/read_ahead.h"

namespace tovane {
namespace {

// The volume is read in pieces of this many bytes (whole clusters).
constexpr size_t kPieceBytes = 4u << 20;

bool StartsWithFile(const uint8_t* p) { return std::memcmp(p, "FILE", 4) == 0; }

}  // namespace

Result CNTFSDrive::FullScan(FoundRecordSink& sink, const std::atomic<bool>* stop, Progress* progress,
                            ScanCounters* counters) {
  if (m_volume == nullptr) return kErrInvalidHandle;
  Volume& volume = *m_volume;
  const uint64_t clusterCount = m_totalClusters;
  const uint32_t clusterSize = m_clusterSize;
  const uint32_t recordSize = m_recordSize;
  // Where a record is larger than a cluster, a unit is one record that
  // begins in a found cluster; else the found cluster itself.
  const uint32_t unitSize = FullScanUnitSize();
  const uint32_t recordsPerUnit = recordSize == 0 ? 0 : unitSize / recordSize;
  if (clusterSize == 0 || recordSize == 0 || recordsPerUnit == 0) return kOk;

  if (progress != nullptr) {
    progress->SetRange(0, static_cast<int64_t>(clusterCount));
    progress->SetStep(1);
  }
  if (counters != nullptr) counters->SetCounts(0, clusterCount);

  const size_t piece = std::max<size_t>(kPieceBytes - kPieceBytes % clusterSize, clusterSize);
  ReadAhead reader(volume, {{m_volumeStart, clusterCount * clusterSize}}, piece, 2, clusterSize);
  std::vector<uint8_t> unit(unitSize);
  std::vector<uint8_t> single(clusterSize);
  FileDetail detail;
  uint64_t found = 0;  // units found so far: the ordinal counts their records
  bool stopped = false;
  ReadPiece got;

  while (!stopped && reader.Next(&got)) {  // bounded by the volume's clusters
    const uint64_t first = (got.volumeOffset - m_volumeStart) / clusterSize;
    const size_t count = got.length / clusterSize;
    for (size_t k = 0; k < count; ++k) {
      if (stop != nullptr && *stop) {
        stopped = true;
        break;
      }
      const uint64_t c = first + k;
      // A piece that could not be read whole is read cluster by cluster, so
      // a bad area costs only its own clusters and each one is reported.
      const uint8_t* cluster = got.result == kOk ? got.bytes.data() + k * clusterSize : single.data();
      if (got.result != kOk) {
        const Result code = volume.ReadAt(m_volumeStart + c * clusterSize, single.data(),
                                          recordSize <= clusterSize ? recordSize : clusterSize);
        if (code != kOk) {
          ReportIo(m_events, code, "ReadFile1: ");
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
        const Result code = volume.ReadAt(m_volumeStart + c * clusterSize, unit.data(), unitSize);
        if (code != kOk) {
          ReportIo(m_events, code, "ReadFile2: ");
          continue;
        }
        unitBytes = unit;
      }

      for (uint32_t j = 0; j < recordsPerUnit; ++j) {
        const auto record = unitBytes.subspan(size_t{j} * recordSize, recordSize);
        const Result code = DetailOfFoundRecord(record, &detail);
        const RecordVerdict verdict = JudgeRecordResult(code);
        if (verdict == RecordVerdict::End) break;
        if (verdict == RecordVerdict::PassOver) continue;
        // A record the engine could not answer for costs only itself here:
        // the scan goes on through the rest of the volume.
        if (verdict == RecordVerdict::Failure) {
          ReportIo(m_events, code, "GetFileDetail: ");
          continue;
        }
        const auto ordinal = static_cast<uint32_t>(std::min<uint64_t>(found * recordsPerUnit + j, UINT32_MAX));
        detail.parent = kUnknownFolder;
        detail.self = kNoFolder;
        sink.OnFoundRecord(NtfsFoundRecordKey{c, j, ordinal}, detail);
      }
      ++found;
    }
    reader.Recycle(std::move(got));
    const uint64_t done = first + count;
    if (progress != nullptr) progress->SetPosition(static_cast<int64_t>(done));
    if (!stopped && counters != nullptr) counters->SetCounts(done * recordsPerUnit, clusterCount);
  }
  SetFullScan(true);
  return kOk;
}

}  // namespace tovane
