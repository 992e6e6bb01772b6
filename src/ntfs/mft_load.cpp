#include "ntfs/mft_load.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ntfs/attribute_list.h"
#include "ntfs/fixups.h"
#include "ntfs/name_text.h"
#include "ntfs/ntfs_layout.h"
#include "ntfs/run_list.h"
#include "ntfs/stream_layout.h"
#include "platform/le_reader.h"
#include "ui/message_port.h"

namespace tovane {

using namespace ntfs;

void MftRunTable::Clear() {
  lengths.clear();
  offsets.clear();
  vcns.clear();
  count = 0;
}

void MftRunTable::Add(uint64_t vcn, uint64_t length, uint64_t lcn) {
  const uint64_t previous = count == 0 ? 0 : Lcn(count - 1);
  lengths.push_back(length);
  offsets.push_back(static_cast<int64_t>(lcn - previous));
  vcns.push_back(vcn);
  ++count;
}

uint64_t MftRunTable::Lcn(uint32_t i) const {
  uint64_t lcn = 0;
  for (uint32_t k = 0; k <= i && k < count; ++k) lcn += static_cast<uint64_t>(offsets[k]);
  return lcn;
}

bool MftRunTable::Locate(uint64_t offset, uint32_t clusterSize, uint64_t* volumeOffset) const {
  if (clusterSize == 0) return false;
  const uint64_t vcn = offset / clusterSize;
  uint64_t lcn = 0;
  for (uint32_t i = 0; i < count; ++i) {  // bounded by the table
    lcn += static_cast<uint64_t>(offsets[i]);
    if (vcn >= vcns[i] && vcn - vcns[i] < lengths[i]) {
      *volumeOffset = (lcn + (vcn - vcns[i])) * clusterSize + offset % clusterSize;
      return true;
    }
  }
  return false;
}

namespace {

// Reads the MFT's $DATA extent by extent into one buffer, noting what each
// read filled.
class MftReading {
 public:
  MftReading(const ClusterReader& clusters, uint32_t recordSize, MftData* out)
      : clusters_(clusters), recordSize_(recordSize), out_(*out) {}

  Result ReadFirstExtent(std::span<const uint8_t> record, const AttributeHeader& header);
  void ReadExtensions(std::span<const uint8_t> record, const ParsedRecord& parsed);
  // What no read filled (sparse runs, gaps, failed reads) becomes zeros:
  // the buffer was not zeroed before the runs were read into it.
  void ZeroUnfilled();

 private:
  // The one run-reading loop. The first extent (record 0's own) counts its
  // runs against kMaxRuns and keeps in the table even the runs it could
  // not read; an extension's extent must fit the buffer and be read whole.
  Result ReadExtent(std::span<const uint8_t> record, const AttributeHeader& header, bool first);
  // Extension record `index` as read so far, fixed up, into `out`; false
  // when it is not (yet) there or belongs to another file.
  bool FetchRead(uint64_t index, std::vector<uint8_t>* out) const;
  void Show(const char* text, MessageIcon icon) const {
    if (clusters_.Messages() != nullptr) clusters_.Messages()->Show({text, {}, icon});
  }

  const ClusterReader& clusters_;
  uint32_t recordSize_;
  MftData& out_;
  std::vector<std::pair<size_t, size_t>> filled_;
  uint64_t bytesRead_ = 0;
};

void MftReading::ZeroUnfilled() {
  std::sort(filled_.begin(), filled_.end());
  size_t at = 0;
  for (const auto& [begin, end] : filled_) {
    if (begin > at) std::memset(out_.bytes.data() + at, 0, begin - at);
    at = std::max(at, end);
  }
  if (at < out_.bytes.size()) std::memset(out_.bytes.data() + at, 0, out_.bytes.size() - at);
  filled_.clear();
}

Result MftReading::ReadFirstExtent(std::span<const uint8_t> record, const AttributeHeader& header) {
  if (!header.nonResident) {
    std::span<const uint8_t> value;
    if (const Result r = ResidentValue(record, header, &value); r != kOk) return r;
    out_.bytes.assign(value.begin(), value.end());
    filled_.emplace_back(0, value.size());
    out_.length = value.size();
    bytesRead_ = value.size();
    return kOk;
  }
  const uint32_t clusterSize = clusters_.ClusterSize();
  uint64_t allocated = header.allocatedSize;
  if (allocated == 0 && header.highestVcn >= header.lowestVcn) {
    const uint64_t count = header.highestVcn - header.lowestVcn + 1;
    allocated = count > kMaxAttributeValue / clusterSize ? kMaxAttributeValue + 1 : count * clusterSize;
  }
  if (allocated > kMaxAttributeValue) {
    Show(kTextAllocationTooLarge, MessageIcon::Error);
    return kErrFileNotFound;
  }
  // The MFT cannot be larger than its volume: a damaged claim past it would
  // only cost memory and a zeroing pass for records that cannot exist.
  const uint64_t total = clusters_.TotalClusters();
  if (total != 0 && allocated / clusterSize > total) allocated = total * clusterSize;
  try {
    // Left unzeroed: the runs are read into it, and what no run fills is
    // zeroed afterwards.
    out_.bytes.clear();
    out_.bytes.resize(static_cast<size_t>(allocated));
  } catch (const std::bad_alloc&) {
    Show(kTextAllocationFailed, MessageIcon::Error);
    return kErrOutOfMemory;
  }
  out_.length = std::min(header.dataSize, allocated);
  return ReadExtent(record, header, true);
}

Result MftReading::ReadExtent(std::span<const uint8_t> record, const AttributeHeader& header, bool first) {
  const uint32_t clusterSize = clusters_.ClusterSize();
  RunListDecoder decoder(RunListBytes(record, header), header.lowestVcn);
  DataRun run;
  bool reading = true;
  size_t taken = 0;
  // Bounded by the run list's bytes (each run takes at least two), and for
  // the first extent by kMaxRuns.
  while (decoder.Next(&run) == RunListDecoder::kRun) {
    if (first && taken++ == MftRunTable::kMaxRuns) return kResultTooFragmented;
    if (run.sparse) continue;
    if (first) out_.runs.Add(run.vcn, run.length, run.lcn);
    if (!reading) continue;
    const uint64_t room = out_.bytes.size() / clusterSize;
    if (run.vcn >= room || run.length > room - run.vcn) {
      if (!first) {
        Show(kTextMftOverflow, MessageIcon::None);
        return kResultOverflow;
      }
      reading = false;
      continue;
    }
    const size_t at = static_cast<size_t>(run.vcn * clusterSize);
    size_t got = 0;
    const Result r = clusters_.ReadRaw(
        run.lcn, std::span<uint8_t>(out_.bytes).subspan(at, static_cast<size_t>(run.length * clusterSize)), &got);
    if (got > 0) filled_.emplace_back(at, at + got);
    bytesRead_ = std::max<uint64_t>(bytesRead_, at + got);
    if (r != kOk) {
      if (!first) {
        Show(kTextExtractReadFailed, MessageIcon::None);
        return r;
      }
      if (clusters_.Messages() != nullptr) ShowSystemError(*clusters_.Messages(), r);
      reading = false;
      continue;
    }
    if (!first) out_.runs.Add(run.vcn, run.length, run.lcn);
  }
  return kOk;
}

bool MftReading::FetchRead(uint64_t index, std::vector<uint8_t>* out) const {
  if (index == 0) return false;
  out->resize(recordSize_);
  const auto read = std::span<const uint8_t>(out_.bytes).first(static_cast<size_t>(std::min<uint64_t>(bytesRead_, out_.bytes.size())));
  RecordHeader header;
  return CopyRecordFixedUp(read, index, recordSize_, *out) && HasFileSignature(*out) &&
         ReadRecordHeader(*out, &header) && !header.IsExtension();
}

void MftReading::ReadExtensions(std::span<const uint8_t> record, const ParsedRecord& parsed) {
  if (!parsed.hasAttributeList) return;
  std::vector<uint8_t> list;
  if (ReadAttributeListValue(record, parsed.listHeader, clusters_, &list) != kOk) return;

  struct Extent {
    uint64_t vcn;
    uint64_t record;
    bool done;
  };
  std::vector<Extent> extents;
  uint64_t nameRecord = 0;
  AttributeListWalker entries(list);
  AttributeListEntry e;
  while (entries.Next(&e)) {
    if (e.type == kAttrData && !e.named && e.lowestVcn > 0 && RecordNumber(e.reference) != 0)
      extents.push_back({e.lowestVcn, RecordNumber(e.reference), false});
    if (e.type == kAttrFileName && nameRecord == 0) nameRecord = RecordNumber(e.reference);
  }
  std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.vcn < b.vcn; });

  // An extension record is itself part of the MFT; it can be read once the
  // part of the MFT that holds it is in. Each pass takes at least one.
  std::vector<uint8_t> extension;
  Result result = kOk;
  for (size_t pass = 0; pass < extents.size() && result == kOk; ++pass) {
    bool progressed = false;
    for (auto& x : extents) {
      if (x.done || x.record >= bytesRead_ / recordSize_) continue;
      x.done = true;
      progressed = true;
      if (!FetchRead(x.record, &extension)) continue;
      AttributeWalker walk(extension, LoadU16(&extension[kRecFirstAttribute]));
      AttributeHeader h;
      while (result == kOk && walk.Next(&h)) {
        if (h.type != kAttrData || h.nameLength != 0 || !h.nonResident || h.lowestVcn != x.vcn) continue;
        result = ReadExtent(extension, h, false);
      }
      if (result != kOk) break;
    }
    if (!progressed) break;
  }

  // A fragmented MFT may keep even its own $FILE_NAME in an extension record.
  if (parsed.names.Chosen().empty() && FetchRead(nameRecord, &out_.nameRecord)) {
    FileNameChooser names;
    AttributeWalker walk(out_.nameRecord, LoadU16(&out_.nameRecord[kRecFirstAttribute]));
    AttributeHeader h;
    std::span<const uint8_t> value;
    while (walk.Next(&h))
      if (h.type == kAttrFileName && ResidentValue(out_.nameRecord, h, &value) == kOk) names.Offer(value);
    out_.fileName = names.Chosen();
  }
}

}  // namespace

Result LoadMft(std::span<const uint8_t> record0, const ParsedRecord& parsed, uint32_t recordSize,
               const ClusterReader& clusters, MftData* out) {
  out->bytes.clear();
  out->length = 0;
  out->runs.Clear();
  out->nameRecord.clear();
  out->fileName = parsed.names.Chosen();
  if (!parsed.hasData) return kOk;
  if (clusters.ClusterSize() == 0 || recordSize < kMinRecordSize || record0.size() < recordSize)
    return kErrInvalidParameter;
  record0 = record0.first(recordSize);
  MftReading reading(clusters, recordSize, out);
  const Result r = reading.ReadFirstExtent(record0, parsed.dataHeader);
  // Problems with the extension records were shown; what was read stands.
  if (r == kOk) reading.ReadExtensions(record0, parsed);
  reading.ZeroUnfilled();
  return r;
}

}  // namespace tovane
