#include "ntfs/stream_layout.h"

#include <algorithm>

#include "ntfs/attribute_list.h"
#include "ntfs/file_record.h"
#include "ntfs/ntfs_layout.h"
#include "platform/le_reader.h"

namespace tovane {

using namespace ntfs;

namespace {

// Extension record `index` of base record `base`, fetched into `out`; false
// when it cannot be had, or is gone or reused by another file since.
bool FetchExtensionOf(RecordSource* records, uint64_t index, uint64_t base, std::span<uint8_t> out) {
  if (records == nullptr || index == base || records->FetchRecord(index, out) != kOk) return false;
  RecordHeader header;
  return HasFileSignature(out) && ReadRecordHeader(out, &header) && RecordNumber(header.baseReference) == base;
}

}  // namespace

Result ReadAttributeListValue(std::span<const uint8_t> record, const AttributeHeader& header,
                              const ClusterReader& reader, std::vector<uint8_t>* value) {
  const uint32_t clusterSize = reader.ClusterSize();
  if (!header.nonResident) {
    std::span<const uint8_t> v;
    if (const Result r = ResidentValue(record, header, &v); r != kOk) return r;
    value->assign(v.begin(), v.end());
    return kOk;
  }
  if (header.dataSize > kMaxAttributeListSize || header.lowestVcn != 0) return kErrFileNotFound;
  if (clusterSize == 0) return kErrInvalidParameter;
  const uint64_t clusters = (header.dataSize + clusterSize - 1) / clusterSize;
  value->assign(static_cast<size_t>(clusters * clusterSize), 0);
  RunListDecoder decoder(RunListBytes(record, header), 0);
  DataRun run;
  // Bounded by the run list's bytes and by the list's own clusters.
  while (decoder.Next(&run) == RunListDecoder::kRun && run.vcn < clusters) {
    const uint64_t n = std::min(run.length, clusters - run.vcn);
    if (run.sparse) continue;
    size_t got = 0;
    auto dest = std::span<uint8_t>(*value).subspan(static_cast<size_t>(run.vcn * clusterSize),
                                                   static_cast<size_t>(n * clusterSize));
    if (const Result r = reader.ReadRaw(run.lcn, dest, &got); r != kOk) return r;
  }
  value->resize(static_cast<size_t>(header.dataSize));
  return kOk;
}

Result CollectStream(const StreamContext& context, std::span<const uint8_t> record, uint64_t recordIndex,
                     uint32_t type, std::span<const uint8_t> name, StreamLayout* out) {
  *out = StreamLayout{};
  const uint32_t recordSize = context.recordSize;
  if (record.size() < recordSize || recordSize < kMinRecordSize) return kErrInvalidParameter;
  record = record.first(recordSize);

  bool hasList = false;
  AttributeHeader listHeader;
  bool brokenRuns = false;
  // Takes one attribute record of the stream: a resident value ends the
  // search, a non-resident extent adds its runs.
  auto take = [&](std::span<const uint8_t> rec, const AttributeHeader& h) -> Result {
    if (!h.nonResident) {
      // A damaged record may hold the stream twice. The first attribute
      // that carries the sizes decides, as for the size the scan lists: a
      // resident value after the extent at VCN 0 is passed over, extents
      // before a resident value belong to nothing.
      if (out->found) {
        out->complete = false;
        return kOk;
      }
      if (!out->runs.empty()) {
        out->runs.clear();
        out->complete = false;
      }
      std::span<const uint8_t> value;
      if (const Result r = ResidentValue(rec, h, &value); r != kOk) return r;
      out->found = true;
      out->resident = true;
      out->value.assign(value.begin(), value.end());
      const auto attribute = rec.subspan(h.offset, h.length);
      out->attributeBytes.assign(attribute.begin(), attribute.end());
      out->dataSize = out->allocatedSize = out->initializedSize = value.size();
      out->flags = h.flags;
      return kOk;
    }
    if (h.lowestVcn == 0 && !out->found) {
      out->found = true;
      out->dataSize = h.dataSize;
      out->allocatedSize = h.allocatedSize;
      out->initializedSize = h.initializedSize;
      out->flags = h.flags;
      out->compressionUnit = h.compressionUnit;
    }
    // Unbounded count on purpose: a fragmented file may have thousands of
    // runs; the run list's own bytes bound them.
    if (DecodeRunList(RunListBytes(rec, h), h.lowestVcn, SIZE_MAX, &out->runs) == RunListDecoder::kMalformed)
      brokenRuns = true;
    return kOk;
  };

  AttributeWalker walk(record, LoadU16(&record[kRecFirstAttribute]));
  AttributeHeader h;
  while (walk.Next(&h)) {
    if (h.type == kAttrAttributeList) {
      hasList = true;
      listHeader = h;
    }
    if (h.type != type || !AttributeNameIs(record, h, name)) continue;
    if (const Result r = take(record, h); r != kOk) return r;
    if (out->resident) return kOk;
  }

  if (hasList) {
    std::vector<uint8_t> list;
    std::vector<uint64_t> others;
    if (context.clusters != nullptr &&
        ReadAttributeListValue(record, listHeader, *context.clusters, &list) == kOk) {
      AttributeListWalker entries(list);
      AttributeListEntry e;
      while (entries.Next(&e)) {
        if (e.type != type || e.named != !name.empty()) continue;
        if (e.named && !std::equal(e.name.begin(), e.name.end(), name.begin(), name.end())) continue;
        if (RecordNumber(e.reference) != recordIndex) others.push_back(RecordNumber(e.reference));
      }
    } else {
      out->complete = false;
    }
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    std::vector<uint8_t> extension(recordSize);
    for (const uint64_t index : others) {  // bounded by the list's entries
      if (!FetchExtensionOf(context.records, index, recordIndex, extension)) {
        // Gone, reused by another file, or no MFT to look in.
        out->complete = false;
        continue;
      }
      AttributeWalker extWalk(extension, LoadU16(&extension[kRecFirstAttribute]));
      while (extWalk.Next(&h)) {
        if (h.type != type || !h.nonResident || !AttributeNameIs(extension, h, name)) continue;
        if (const Result r = take(extension, h); r != kOk) return r;
      }
    }
  }

  // Extents in VCN order; one that overlaps what came before is damaged.
  std::stable_sort(out->runs.begin(), out->runs.end(),
                   [](const DataRun& a, const DataRun& b) { return a.vcn < b.vcn; });
  uint64_t end = 0;
  size_t kept = 0;
  for (const auto& run : out->runs) {
    if (run.vcn < end) {
      out->complete = false;
      continue;
    }
    out->runs[kept++] = run;
    end = run.vcn + run.length;
  }
  out->runs.resize(kept);
  // Extents without the first one, which holds the sizes: the data is there
  // but its length is not.
  if (brokenRuns || (!out->found && !out->runs.empty())) out->complete = false;
  return kOk;
}

std::vector<std::vector<uint8_t>> StreamNames(const StreamContext& context, std::span<const uint8_t> record,
                                              uint32_t type) {
  std::vector<std::vector<uint8_t>> names;
  if (record.size() < context.recordSize || context.recordSize < kMinRecordSize) return names;
  record = record.first(context.recordSize);
  auto note = [&](std::span<const uint8_t> name) {
    for (const auto& n : names)
      if (std::equal(n.begin(), n.end(), name.begin(), name.end())) return;
    names.emplace_back(name.begin(), name.end());
  };

  AttributeWalker walk(record, LoadU16(&record[kRecFirstAttribute]));
  AttributeHeader h;
  bool hasList = false;
  AttributeHeader listHeader;
  while (walk.Next(&h)) {
    if (h.type == kAttrAttributeList) {
      hasList = true;
      listHeader = h;
    }
    if (h.type != type) continue;
    // A name that does not lie inside its attribute names nothing.
    const auto name = AttributeName(record, h);
    if (h.nameLength == 0 || !name.empty()) note(name);
  }
  if (hasList) {
    std::vector<uint8_t> list;
    if (context.clusters != nullptr &&
        ReadAttributeListValue(record, listHeader, *context.clusters, &list) == kOk) {
      AttributeListWalker entries(list);
      AttributeListEntry e;
      while (entries.Next(&e))
        if (e.type == type && (!e.named || !e.name.empty())) note(e.named ? e.name : std::span<const uint8_t>());
    }
  }
  return names;
}

std::vector<std::vector<uint8_t>> NamedStreamNames(const StreamContext& context, std::span<const uint8_t> record) {
  auto names = StreamNames(context, record, kAttrData);
  std::erase_if(names, [](const std::vector<uint8_t>& n) { return n.empty(); });
  return names;
}

}  // namespace tovane
