#include "ntfs/mft_layout.h"

#include <algorithm>

#include "ntfs/attribute_list.h"
#include "ntfs/fixups.h"
#include "ntfs/ntfs_layout.h"
#include "ntfs/run_list.h"
#include "ntfs/stream_layout.h"
#include "platform/le_reader.h"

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

std::vector<MftRunTable::Segment> MftRunTable::Segments(uint64_t from, uint64_t length, uint32_t clusterSize,
                                                        uint64_t volumeStart) const {
  std::vector<Segment> out;
  if (clusterSize == 0 || length == 0) return out;
  const uint64_t end = from + length;
  uint64_t lcn = 0;
  for (uint32_t i = 0; i < count; ++i) {  // bounded by the table
    lcn += static_cast<uint64_t>(offsets[i]);
    // Runs whose bytes would not fit 64 bits belong to no volume.
    if (vcns[i] > UINT64_MAX / clusterSize || lengths[i] > UINT64_MAX / clusterSize - vcns[i] ||
        lcn > (UINT64_MAX - volumeStart) / clusterSize)
      continue;
    const uint64_t runStart = vcns[i] * clusterSize;
    const uint64_t runEnd = runStart + lengths[i] * clusterSize;
    const uint64_t lo = std::max(runStart, from), hi = std::min(runEnd, end);
    if (lo >= hi) continue;
    out.push_back({lo, {volumeStart + lcn * clusterSize + (lo - runStart), hi - lo}});
  }
  // In MFT order; a run that overlaps what came before adds nothing.
  std::stable_sort(out.begin(), out.end(), [](const Segment& a, const Segment& b) { return a.mftOffset < b.mftOffset; });
  std::vector<Segment> kept;
  uint64_t reached = from;
  for (Segment s : out) {
    const uint64_t sEnd = s.mftOffset + s.volume.length;
    if (sEnd <= reached) continue;
    if (s.mftOffset < reached) {
      const uint64_t cut = reached - s.mftOffset;
      s.mftOffset = reached;
      s.volume.offset += cut;
      s.volume.length -= cut;
    }
    kept.push_back(s);
    reached = sEnd;
  }
  return kept;
}

namespace {

// The extents of one extension record: it is fetched through the runs
// known so far, which the earlier extents have given.
class LayoutReading {
 public:
  LayoutReading(const ClusterReader& clusters, uint32_t recordSize, MftLayout* out)
      : clusters_(clusters), recordSize_(recordSize), out_(*out) {}

  // The runs of one extent. The first extent (record 0's own) counts its
  // runs against kMaxRuns.
  Result AddExtent(std::span<const uint8_t> record, const AttributeHeader& header, bool first) {
    RunListDecoder decoder(RunListBytes(record, header), header.lowestVcn);
    DataRun run;
    size_t taken = 0;
    // Bounded by the run list's bytes (each run takes at least two), and
    // for the first extent by kMaxRuns.
    while (decoder.Next(&run) == RunListDecoder::kRun) {
      if (first && taken++ == MftRunTable::kMaxRuns) return kResultTooFragmented;
      if (!run.sparse) out_.runs.Add(run.vcn, run.length, run.lcn);
    }
    return kOk;
  }

  // Extension record `index`, fetched through the runs known so far and
  // fixed up; false when they do not reach it, it cannot be read, or it is
  // no extension of record 0.
  bool Fetch(uint64_t index, std::vector<uint8_t>* out) const {
    if (index == 0) return false;
    out->assign(recordSize_, 0);
    const auto segments = out_.runs.Segments(index * recordSize_, recordSize_, clusters_.ClusterSize(),
                                             clusters_.VolumeStart());
    uint64_t have = 0;
    for (const auto& s : segments) {
      if (s.mftOffset != index * recordSize_ + have) return false;
      if (clusters_.volume()->ReadAt(s.volume.offset, out->data() + have, static_cast<size_t>(s.volume.length)) !=
          kOk)
        return false;
      have += s.volume.length;
    }
    if (have != recordSize_) return false;
    ApplyFixups(*out);
    RecordHeader header;
    return HasFileSignature(*out) && ReadRecordHeader(*out, &header) && !header.IsExtension();
  }

  // Extension records are part of the MFT: each is read once the extents
  // before it have put its place in the table. Each pass takes at least
  // one; a record that cannot be had is shown and ends the reading.
  void AddExtensions(std::span<const uint8_t> record0, const ParsedRecord& parsed) {
    if (!parsed.hasAttributeList) return;
    std::vector<uint8_t> list;
    if (ReadAttributeListValue(record0, parsed.listHeader, clusters_, &list) != kOk) return;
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

    std::vector<uint8_t> extension;
    for (size_t pass = 0; pass < extents.size(); ++pass) {
      bool progressed = false;
      for (auto& x : extents) {
        uint64_t at = 0;
        if (x.done || !out_.runs.Locate(x.record * recordSize_, clusters_.ClusterSize(), &at)) continue;
        x.done = true;
        progressed = true;
        if (!Fetch(x.record, &extension)) {
          Show(kTextExtractReadFailed);
          return;
        }
        AttributeWalker walk(extension, LoadU16(&extension[kRecFirstAttribute]));
        AttributeHeader h;
        while (walk.Next(&h))
          if (h.type == kAttrData && h.nameLength == 0 && h.nonResident && h.lowestVcn == x.vcn)
            AddExtent(extension, h, false);
      }
      if (!progressed) break;
    }
    // Extents whose record no run reaches: the MFT overflows what it says
    // it holds.
    if (std::any_of(extents.begin(), extents.end(), [](const Extent& x) { return !x.done; })) overflow_ = true;

    // A fragmented MFT may keep even its own $FILE_NAME in an extension record.
    if (parsed.names.Chosen().empty() && Fetch(nameRecord, &out_.nameRecord)) {
      FileNameChooser names;
      AttributeWalker walk(out_.nameRecord, LoadU16(&out_.nameRecord[kRecFirstAttribute]));
      AttributeHeader h;
      std::span<const uint8_t> value;
      while (walk.Next(&h))
        if (h.type == kAttrFileName && ResidentValue(out_.nameRecord, h, &value) == kOk) names.Offer(value);
      out_.fileName = names.Chosen();
    }
  }

  // Runs past what record 0 says the MFT has allocated: the MFT overflows.
  void CheckAllocation(const AttributeHeader& data) {
    const uint64_t allocated = data.allocatedSize / clusters_.ClusterSize();
    for (uint32_t i = 0; i < out_.runs.count && !overflow_; ++i)
      overflow_ = out_.runs.vcns[i] > allocated || out_.runs.lengths[i] > allocated - out_.runs.vcns[i];
    if (overflow_) Show(kTextMftOverflow);
  }

 private:
  void Show(const char* text) const {
    ReportText(clusters_.Events(), EngineEventKind::Notice, text);
  }

  const ClusterReader& clusters_;
  uint32_t recordSize_;
  MftLayout& out_;
  bool overflow_ = false;
};

}  // namespace

Result ReadMftLayout(std::span<const uint8_t> record0, const ParsedRecord& parsed, uint32_t recordSize,
                     const ClusterReader& clusters, MftLayout* out) {
  *out = MftLayout{};
  out->fileName = parsed.names.Chosen();
  if (clusters.ClusterSize() == 0 || recordSize < kMinRecordSize || record0.size() < recordSize)
    return kErrInvalidParameter;
  // No $DATA on the volume: an MFT of no records.
  if (!parsed.hasData || !parsed.dataHeader.nonResident) return kOk;
  record0 = record0.first(recordSize);
  // The MFT cannot be larger than its volume: a damaged size past it only
  // names records that cannot exist.
  const uint64_t volumeBytes = clusters.TotalClusters() * clusters.ClusterSize();
  out->dataSize = volumeBytes != 0 ? std::min(parsed.dataHeader.dataSize, volumeBytes) : parsed.dataHeader.dataSize;
  LayoutReading reading(clusters, recordSize, out);
  if (const Result r = reading.AddExtent(record0, parsed.dataHeader, true); r != kOk) {
    out->runs.Clear();
    return r;
  }
  reading.AddExtensions(record0, parsed);
  reading.CheckAllocation(parsed.dataHeader);
  return kOk;
}

}  // namespace tovane
