// The full scan: every cluster of the volume that begins with a file-record
// signature is taken for a cluster of MFT records, so records that the
// current MFT no longer reaches are found too. The volume is read in large
// pieces ahead of the test; the records found are handed on at once and
// kept nowhere: their keys say where they lie, and recovery and the wipe
// read them there.

#include <algorithm>
#include <cstring>
#include <vector>

#include "ntfs/attribute.h"
#include "ntfs/fixups.h"
#include "ntfs/file_record.h"
#include "ntfs/ntfs_drive.h"
#include "ntfs/ntfs_layout.h"
#include "ntfs/run_list.h"
#include "platform/le_reader.h"
#include "ntfs/record_verdict.h"
#include "platform/read_ahead.h"

namespace tovane {
namespace {

// The volume is read in pieces of this many bytes (whole clusters).
constexpr size_t kPieceBytes = 4u << 20;

bool StartsWithFile(const uint8_t* p) { return std::memcmp(p, "FILE", 4) == 0; }

// The record's number in its MFT (NTFS 3.1 keeps it in the header).
constexpr size_t kRecNumber = 0x2C;
constexpr uint64_t kMftRecord = 0;
// A former file system's own files ($MFT .. $Extend's) come before this one.
constexpr uint64_t kFirstUserRecord = 16;

bool PowerOfTwoIn(uint64_t v, uint64_t low, uint64_t high) { return v >= low && v <= high && (v & (v - 1)) == 0; }

// The cluster size a record's own runs tell: a non-resident attribute held
// whole in the record allocates its clusters times that size.
uint32_t ClusterSizeOfRecord(std::span<const uint8_t> record) {
  AttributeWalker walk(record, LoadU16(&record[ntfs::kRecFirstAttribute]));
  AttributeHeader h;
  while (walk.Next(&h)) {  // bounded by the record's attributes
    if (!h.nonResident || h.lowestVcn != 0 || h.Compressed() || h.highestVcn == UINT64_MAX) continue;
    const uint64_t clusters = h.highestVcn + 1;
    if (clusters == 0 || h.allocatedSize % clusters != 0) continue;
    const uint64_t size = h.allocatedSize / clusters;
    if (PowerOfTwoIn(size, 512, 2u << 20)) return static_cast<uint32_t>(size);
  }
  return 0;
}

}  // namespace

bool CNTFSDrive::InPresentMft(uint64_t offset) const {
  auto it = std::upper_bound(m_mftExtents.begin(), m_mftExtents.end(), std::make_pair(offset, UINT64_MAX));
  if (it == m_mftExtents.begin()) return false;
  --it;
  return offset >= it->first && offset - it->first < it->second;
}

void CNTFSDrive::OfferFormerRecord(std::span<const uint8_t> record, uint64_t offset, const NtfsFoundRecordKey& found,
                                   FoundRecordSink& sink) {
  RecordHeader header;
  if (!HasFileSignature(record) || !ReadRecordHeader(record, &header) || header.IsExtension()) return;
  LeReader r(record);
  const uint64_t number = r.U32(kRecNumber);
  const auto scratch = std::span<uint8_t>(m_recordScratch).first(m_recordSize);
  std::memcpy(scratch.data(), record.data(), m_recordSize);
  ApplyFixups(scratch);
  // The former $MFT tells the former clusters exactly: it lay where its own
  // first run begins.
  if (header.InUse() && number == kMftRecord) {
    AttributeWalker walk(scratch, LoadU16(&scratch[ntfs::kRecFirstAttribute]));
    AttributeHeader h;
    while (walk.Next(&h)) {
      if (h.type != ntfs::kAttrData || !h.nonResident || h.lowestVcn != 0) continue;
      RunListDecoder decoder(RunListBytes(scratch, h), 0);
      DataRun run;
      if (decoder.Next(&run) == RunListDecoder::kRun && !run.sparse && run.lcn != 0 && offset % run.lcn == 0 &&
          PowerOfTwoIn(offset / run.lcn, 512, 2u << 20))
        m_formerClusterSize = static_cast<uint32_t>(offset / run.lcn);
      break;
    }
  }
  // The former volume's own files ($MFT, $Bitmap, ...): nothing a user lost.
  if (header.InUse() && number < kFirstUserRecord) return;
  // A copy of a record the present MFT holds in use under the same number,
  // sequence, name and parent (a stale copy left where the MFT's clusters
  // once lay) is the present file's, not a former volume's. A new file that
  // took the number after a format has a name of its own.
  if (header.InUse() && number < m_recordCount) {
    std::vector<uint8_t> present(m_recordSize);
    RecordHeader now;
    CMFTRecord mine, theirs;
    PrepareRecord(&mine, false);
    PrepareRecord(&theirs, false);
    if (ReadRecord(RecordPlace{number}, present) == kOk && HasFileSignature(present) &&
        ReadRecordHeader(present, &now) && now.InUse() && now.sequence == header.sequence &&
        mine.ParseNameOnly(scratch) == kOk && theirs.ParseNameOnly(present) == kOk &&
        mine.ParentReference() == theirs.ParentReference() && std::ranges::equal(mine.Name(), theirs.Name()))
      return;
  }
  FormerRecordFind find;
  find.offset = offset;
  find.recordSize = m_recordSize;
  find.number = number;
  find.inUse = header.InUse();
  find.found = found;
  const uint32_t own = ClusterSizeOfRecord(scratch);
  find.clusterSize = own != 0 ? own : m_formerClusterSize != 0 ? m_formerClusterSize : m_clusterSize;
  if (own != 0 && m_formerClusterSize == 0) m_formerClusterSize = own;
  FileDetail detail;
  Result code = kOk;
  if (find.inUse) {
    // Its runs are read in the former clusters, its state judged in ours.
    const FormerScope former(*this, RecordPlace::Former(number, offset, m_recordSize, find.clusterSize));
    const auto mine = std::span<uint8_t>(m_recordScratch).first(m_recordSize);
    code = DetailOf(mine, number, false, false, &detail);
    if (code == kOk) detail.recoverability = JudgeRecord(mine, number, false);
  } else {
    code = DetailOfFoundRecord(record, &detail);
  }
  const RecordVerdict verdict = JudgeRecordResult(code);
  if (verdict == RecordVerdict::Failure) ReportIo(m_events, code, "GetFileDetail: ");
  if (verdict != RecordVerdict::Use) return;
  detail.parent = kUnknownFolder;
  detail.self = kNoFolder;
  sink.OnFormerRecord(find, detail);
}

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

  // The present MFT's extents: a record found outside them is a former
  // file system's.
  m_mftExtents.clear();
  for (uint32_t i = 0; i < m_layout.runs.count; ++i)
    m_mftExtents.push_back({m_layout.runs.Lcn(i) * clusterSize, m_layout.runs.lengths[i] * clusterSize});
  std::sort(m_mftExtents.begin(), m_mftExtents.end());
  m_formerClusterSize = 0;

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

      const auto ordinalOf = [&](uint32_t j) {
        return static_cast<uint32_t>(std::min<uint64_t>(found * recordsPerUnit + j, UINT32_MAX));
      };
      for (uint32_t j = 0; j < recordsPerUnit; ++j) {
        const auto record = unitBytes.subspan(size_t{j} * recordSize, recordSize);
        const uint64_t recordOffset = c * clusterSize + uint64_t{j} * recordSize;
        if (!m_mftExtents.empty() && !InPresentMft(recordOffset)) {
          OfferFormerRecord(record, recordOffset, NtfsFoundRecordKey{c, j, ordinalOf(j)}, sink);
          continue;
        }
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
        detail.parent = kUnknownFolder;
        detail.self = kNoFolder;
        sink.OnFoundRecord(NtfsFoundRecordKey{c, j, ordinalOf(j)}, detail);
      }
      ++found;
    }
    reader.Recycle(std::move(got));
    const uint64_t done = first + count;
    if (progress != nullptr) progress->SetPosition(static_cast<int64_t>(done));
    if (!stopped && counters != nullptr) counters->SetCounts(done * recordsPerUnit, clusterCount);
  }
  sink.OnFullScanEnd();
  SetFullScan(true);
  return kOk;
}

}  // namespace tovane
