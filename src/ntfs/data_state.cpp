/*
 * Judges how much of a record's data is still in place by counting which clusters of its streams
 * the volume's bitmap marks in use. LoadAllocation reads that bitmap into m_allocation and has to
 * run first, since judging without a loaded map gives Unknown. A record's streams are gathered
 * with their runs, the runs are cut to the bytes recovery reads and tallied, and RecordTally turns
 * the tallies into one state. Where gathering fails, the record's own attributes are judged
 * instead.
 */
#include "ntfs/data_state.h"

#include <algorithm>

#include "ntfs/file_record.h"
#include "ntfs/mft_record.h"
#include "ntfs/name_text.h"
#include "ntfs/ntfs_drive.h"
#include "ntfs/ntfs_layout.h"
#include "platform/le_reader.h"

namespace tovane {

using namespace ntfs;

namespace {

// $Bitmap is read in pieces of at most this size.
constexpr uint64_t kBitmapPieceBytes = 1u << 20;
// "$I30": the name of a folder's index of file names.
constexpr uint8_t kI30[] = {'$', 0, 'I', 0, '3', 0, '0', 0};

// Makes the same choice as RecordStream::IsContent, but on the name's raw UTF-16LE bytes, so both
// must change together.
bool IsContentStream(uint32_t type, std::span<const uint8_t> name) {
  if (type == kAttrData) return name.empty();
  return type == kAttrIndexAllocation && std::equal(name.begin(), name.end(), std::begin(kI30), std::end(kI30));
}

}  // namespace

Recoverability RecordTally::Judge() const {
  Recoverability r = content.Judge();
  const Recoverability rest = others.Judge();
  if (r.state == RecoverState::Intact && rest.state != RecoverState::Intact) r.state = RecoverState::Partial;
  // The byte counts cover both tallies, even where the content alone decides the state.
  r.overwrittenBytes += rest.overwrittenBytes;
  r.dataBytes += rest.dataBytes;
  return r;
}

bool RecordStream::IsContent() const {
  return type == kAttrIndexAllocation ? name == "$I30" : type == kAttrData && name.empty();
}

bool HoldsEntryData(uint32_t type) { return type == kAttrData || type == kAttrIndexAllocation; }

uint64_t StreamReadLimit(uint16_t flags, uint64_t dataSize, uint64_t initializedSize) {
  if ((flags & (kAttFlagCompressionMask | kAttFlagEncrypted)) != 0) return dataSize;
  return std::min(dataSize, initializedSize);
}

std::vector<DataRun> ReadRuns(const StreamLayout& layout, uint32_t clusterSize) {
  std::vector<DataRun> runs;
  if (layout.resident || clusterSize == 0) return runs;
  const uint64_t limit = StreamReadLimit(layout.flags, layout.dataSize, layout.initializedSize);
  // With a limit of 10000 and clusters of 4096 bytes, 3 clusters are needed; a run of 5 clusters
  // at VCN 2 is then cut to 1.
  const uint64_t needed = (limit + clusterSize - 1) / clusterSize;  // clusters holding bytes below it
  for (const DataRun& run : layout.runs) {  // bounded by the layout's runs
    if (run.vcn >= needed) break;  // the runs come in VCN order
    DataRun cut = run;
    cut.length = std::min(run.length, needed - run.vcn);
    runs.push_back(cut);
  }
  return runs;
}

void TallyRun(const DataRun& run, uint64_t limit, uint32_t clusterSize, const AllocationMap& map,
              ClusterTally* tally) {
  if (run.sparse || clusterSize == 0 || limit == 0) return;
  // Subtracting first keeps the rounding from overflowing for a huge limit; the check for a zero
  // limit above makes the subtraction valid.
  const uint64_t needed = (limit - 1) / clusterSize + 1;  // clusters holding bytes below the limit
  if (run.vcn >= needed) return;
  const uint64_t count = std::min(run.length, needed - run.vcn);
  const uint64_t used = map.UsedIn(run.lcn, count);
  uint64_t usedBytes = used * clusterSize;
  uint64_t bytes = count * clusterSize;
  // The stream's last cluster holds only its tail.
  const uint64_t last = needed - 1;
  if (last - run.vcn < count) {
    // For a limit of 10000 and 4096-byte clusters, the last cluster (VCN 2) holds 1808 bytes and
    // 2288 are unheld, so a run of all 3 clusters counts 12288 - 2288 = 10000 bytes.
    const uint64_t unheld = clusterSize - (limit - last * clusterSize);
    bytes -= unheld;
    // The unheld part comes off the used bytes only when the last cluster itself is in use;
    // otherwise it would be taken from some other used cluster that is full of data.
    if (used > 0 && map.InUse(run.lcn + (last - run.vcn))) usedBytes -= unheld;
  }
  tally->Add(count, used, usedBytes, bytes);
}

std::vector<DataRun> ScaleRuns(const std::vector<DataRun>& runs, uint32_t from, uint32_t to) {
  std::vector<DataRun> scaled;
  if (from == 0 || to == 0) return scaled;
  for (const DataRun& run : runs) {  // bounded by the runs
    DataRun r = run;
    // Whole clusters of the new size that hold any byte of the run.
    const uint64_t first = run.lcn * from / to;
    // The end rounds up while the start rounds down: going from 1024 to 4096 bytes, LCN 3 with
    // length 2 covers bytes 3072 to 5120, which gives clusters 0 and 1.
    const uint64_t end = ((run.lcn + run.length) * from + to - 1) / to;
    r.lcn = first;
    r.length = end - first;
    r.vcn = run.vcn * from / to;
    scaled.push_back(r);
  }
  return scaled;
}

Recoverability JudgeRecordData(std::span<const uint8_t> record, uint32_t clusterSize, const AllocationMap& map) {
  if (!map.Loaded()) return {RecoverState::Unknown};
  if (record.size() < kMinRecordSize) return {};
  RecordTally tally;
  AttributeWalker walk(record, LoadU16(&record[kRecFirstAttribute]));
  AttributeHeader h;
  while (walk.Next(&h)) {  // bounded by the record's attributes
    // Only the extent at VCN 0 carries the stream's sizes, so a later extent has no limit to be
    // judged by. Resident streams have no clusters to count.
    if (!h.nonResident || h.lowestVcn != 0 || !HoldsEntryData(h.type)) continue;
    ClusterTally& into = IsContentStream(h.type, AttributeName(record, h)) ? tally.content : tally.others;
    const uint64_t limit = StreamReadLimit(h.flags, h.dataSize, h.initializedSize);
    RunListDecoder decoder(RunListBytes(record, h), 0);
    DataRun run;
    // Bounded by the run list's bytes; a broken list counts as far as it goes.
    while (decoder.Next(&run) == RunListDecoder::kRun) TallyRun(run, limit, clusterSize, map, &into);
  }
  return tally.Judge();
}

Recoverability JudgeStreams(std::span<const RecordStream> streams, uint32_t clusterSize, const AllocationMap& map) {
  if (!map.Loaded()) return {RecoverState::Unknown};
  RecordTally tally;
  for (const RecordStream& s : streams) {
    if (!s.layout.found || s.layout.resident) continue;
    const uint64_t limit = StreamReadLimit(s.layout.flags, s.layout.dataSize, s.layout.initializedSize);
    for (const DataRun& run : s.layout.runs)
      TallyRun(run, limit, clusterSize, map, s.IsContent() ? &tally.content : &tally.others);
  }
  return tally.Judge();
}

Result CNTFSDrive::LoadAllocation() {
  // Drops the older map first, so that a bitmap that cannot be found does not leave records judged
  // against stale bits.
  m_allocation.Clear();
  StreamLayout bitmap;
  if (const Result r = LoadBitmapLayout(&bitmap); r != kOk) return r;
  // Bits for every cluster, rounded up to whole bytes.
  const uint64_t needed = (m_totalClusters + 7) / 8;
  if (!m_allocation.Start(m_totalClusters)) return kErrOutOfMemory;
  if (bitmap.resident) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(needed, bitmap.value.size()));
    if (!m_allocation.Append(std::span<const uint8_t>(bitmap.value).first(n))) return kErrOutOfMemory;
  } else {
    std::vector<uint8_t> piece;
    uint64_t done = 0;  // bytes of the bitmap given to the map
    // Bounded by the bitmap's bytes: each pass gives at least one more.
    for (const DataRun& run : bitmap.runs) {
      if (done >= needed) break;
      const uint64_t runStart = run.vcn * m_clusterSize;
      const uint64_t runEnd = std::min(needed, (run.vcn + run.length) * m_clusterSize);
      if (runEnd <= done) continue;
      while (done < runEnd) {
        // Bytes are appended in order and a bit's position names its cluster, so a gap before the
        // run has to be filled, not skipped. With done at 4096 and the run starting at 12288, this
        // pass appends 8192 bytes of 0xFF, and the next one starts on the run itself.
        const uint64_t from = std::max(done, runStart);
        const size_t take = static_cast<size_t>(std::min<uint64_t>(kBitmapPieceBytes, runEnd - from));
        // Bytes no run holds, and holes, are not known: in use.
        if (from > done) {
          piece.assign(static_cast<size_t>(std::min<uint64_t>(kBitmapPieceBytes, from - done)), 0xFF);
        } else if (run.sparse || run.lcn >= m_totalClusters ||
                   run.length > m_totalClusters - run.lcn) {
          // A run that reaches past the volume's last cluster is handled like a hole and not read.
          // The length is compared with what remains after the LCN, so the check cannot overflow.
          piece.assign(take, 0xFF);
        } else {
          piece.resize(take);
          const uint64_t at = m_volumeStart + run.lcn * m_clusterSize + (from - runStart);
          if (const Result r = m_volume->ReadAt(at, piece.data(), take); r != kOk) {
            // The pieces appended so far are dropped, as the rest of the bitmap would be missing.
            m_allocation.Clear();
            return r;
          }
        }
        if (!m_allocation.Append(piece)) {
          m_allocation.Clear();
          return kErrOutOfMemory;
        }
        done += piece.size();
      }
    }
  }
  if (!m_allocation.Finish()) {
    m_allocation.Clear();
    return kErrOutOfMemory;
  }
  return kOk;
}

Result CNTFSDrive::CollectRecordStreams(std::span<const uint8_t> record, uint64_t index, bool withExtensions,
                                        std::vector<RecordStream>* streams) {
  // On an error the streams gathered before it stay in the list, so callers use it only after kOk.
  streams->clear();
  CMFTRecord parser;
  PrepareRecord(&parser, withExtensions);
  for (const uint32_t type : {kAttrData, kAttrIndexAllocation}) {
    for (const auto& name : parser.StreamNames(record, type)) {  // bounded by the attributes and list entries
      RecordStream s;
      s.type = type;
      if (const Result r = parser.CollectStream(record, index, type, name, &s.layout); r != kOk) return r;
      // A stream that was not found is still kept if it has runs; JudgeStreams passes over it.
      if (!s.layout.found && s.layout.runs.empty()) continue;
      AppendUtf16LeAsUtf8(name, &s.name);
      streams->push_back(std::move(s));
    }
  }
  return kOk;
}

Recoverability CNTFSDrive::JudgeRecord(std::span<const uint8_t> record, uint64_t index, bool withExtensions) {
  if (!m_allocation.Loaded()) return {RecoverState::Unknown};
  std::vector<RecordStream> streams;
  // The fallback sees only attributes in the record itself, so data described by extension records
  // goes uncounted.
  if (CollectRecordStreams(record, index, withExtensions, &streams) != kOk)
    return JudgeRecordData(record, m_clusterSize, m_allocation);
  // A former record of another cluster size: its runs as the bitmap counts.
  if (m_mapClusterSize != 0 && m_mapClusterSize != m_clusterSize) {
    // Only the runs need scaling: the stream limits are in bytes, and TallyRun derives its cluster
    // counts from the size passed along.
    for (RecordStream& s : streams) s.layout.runs = ScaleRuns(s.layout.runs, m_clusterSize, m_mapClusterSize);
    return JudgeStreams(streams, m_mapClusterSize, m_allocation);
  }
  return JudgeStreams(streams, m_clusterSize, m_allocation);
}

Result CNTFSDrive::RecordStreams(const RecordPlace& place, std::vector<RecordStream>* streams) {
  // Built before m_recordSize sizes the buffer and held until the return, so reading, gathering
  // and scaling all happen within its scope.
  const FormerScope former(*this, place);
  std::vector<uint8_t> record(m_recordSize);
  if (const Result r = ReadRecord(place, record); r != kOk) return r;
  // Extension records are asked for only when the place is marked neither found nor former.
  const bool inMft = !place.found && !place.former;
  if (const Result r = CollectRecordStreams(record, place.index, inMft, streams); r != kOk) return r;
  for (RecordStream& s : *streams) {
    // Cutting comes before scaling because ReadRuns compares VCNs counted in m_clusterSize units;
    // scaled runs would be cut at the wrong cluster.
    s.layout.runs = ReadRuns(s.layout, m_clusterSize);
    // Shown in the clusters the present file system counts.
    if (m_mapClusterSize != 0 && m_mapClusterSize != m_clusterSize)
      s.layout.runs = ScaleRuns(s.layout.runs, m_clusterSize, m_mapClusterSize);
  }
  return kOk;
}

// Without a loaded map the record is still read, so a read error is returned ahead of an Unknown
// state.
Result CNTFSDrive::RecoverabilityOf(const RecordPlace& place, Recoverability* out) {
  const FormerScope former(*this, place);
  std::vector<uint8_t> record(m_recordSize);
  if (const Result r = ReadRecord(place, record); r != kOk) return r;
  *out = JudgeRecord(record, place.index, !place.found && !place.former);
  return kOk;
}

}  // namespace tovane
