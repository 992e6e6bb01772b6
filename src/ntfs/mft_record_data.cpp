// CMFTRecord: reading what a record points to on the volume and writing it
// out — plain, sparse, compressed and encrypted streams.

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "ntfs/attribute_list.h"
#include "ntfs/efs_raw.h"
#include "ntfs/lznt1.h"
#include "ntfs/mft_record.h"
#include "ntfs/name_text.h"
#include "ntfs/ntfs_layout.h"
#include "platform/data_sink.h"
#include "platform/le_reader.h"
#include "platform/result_codes.h"
#include "ui/message_port.h"
#include "ui/progress_port.h"

namespace tovane {

using namespace ntfs;

namespace {

// Reads go to the volume in pieces of at most 128 clusters.
constexpr uint64_t kClustersPerRead = 128;
// ...and the copy buffer stays below this, whatever the cluster size.
constexpr uint64_t kMaxCopyBuffer = 8u << 20;
// Compression units of more than this are not NTFS (it uses 16 clusters of
// at most 4 KiB); the bound keeps a damaged header from asking for memory.
constexpr uint16_t kMaxCompressionUnitShift = 8;
constexpr uint64_t kMaxCompressionUnitBytes = 16u << 20;

constexpr uint8_t kEfsName[] = {'$', 0, 'E', 0, 'F', 0, 'S', 0};

bool HasFileSignature(std::span<const uint8_t> record) {
  return record.size() >= 4 && record[0] == 'F' && record[1] == 'I' && record[2] == 'L' && record[3] == 'E';
}

// Index of the first run that ends after `vcn` (runs are in VCN order and
// do not overlap).
size_t RunAfter(const std::vector<DataRun>& runs, uint64_t vcn) {
  auto it = std::partition_point(runs.begin(), runs.end(),
                                 [vcn](const DataRun& r) { return r.vcn + r.length <= vcn; });
  return static_cast<size_t>(it - runs.begin());
}

// Passes the cipher text through and puts a segment header after each of
// the first `blocks` whole 64 KiB of it.
class EfsSegmentingSink : public DataSink {
 public:
  EfsSegmentingSink(DataSink& out, uint64_t blocks, uint64_t fileSize)
      : out_(out), blocks_(blocks), fileSize_(fileSize) {}
  int Write(const void* data, size_t length) override {
    const auto* p = static_cast<const uint8_t*>(data);
    while (length > 0) {  // each pass writes at least one byte
      const uint64_t inBlock = written_ % kEfsSegmentSize;
      const size_t take = static_cast<size_t>(std::min<uint64_t>(length, kEfsSegmentSize - inBlock));
      if (const int r = out_.Write(p, take); r != kOk) return r;
      written_ += take;
      p += take;
      length -= take;
      const uint64_t block = written_ / kEfsSegmentSize;
      if (written_ % kEfsSegmentSize == 0 && block <= blocks_) {
        const auto header = EfsSegmentHeader(block - 1, block == blocks_, fileSize_);
        if (const int r = out_.Write(header.data(), header.size()); r != kOk) return r;
      }
    }
    return kOk;
  }
  int ReadAt(uint64_t offset, void* data, size_t length, size_t* got) override {
    return out_.ReadAt(offset, data, length, got);
  }
  int Rewrite() override { return out_.Rewrite(); }
  uint64_t Position() const override { return out_.Position(); }

 private:
  DataSink& out_;
  uint64_t blocks_;
  uint64_t fileSize_;
  uint64_t written_ = 0;
};

}  // namespace

int CMFTRecord::ReadRaw(uint64_t lcn, std::span<uint8_t> dest, size_t* got) {
  *got = 0;
  if (m_volume == nullptr || m_clusterSize == 0) return kErrInvalidHandle;
  const uint64_t clusters = dest.size() / m_clusterSize;
  if (clusters == 0) return kOk;
  // The Windows build positions the handle first; an offset past what a
  // signed 64-bit position holds is where that fails.
  if (lcn > (static_cast<uint64_t>(INT64_MAX) - m_volumeStart) / m_clusterSize ||
      clusters > (static_cast<uint64_t>(INT64_MAX) - m_volumeStart) / m_clusterSize - lcn) {
    Show(kTextReadRawSeekFailed, MessageIcon::Warning, true);
    return kErrNegativeSeek;
  }
  // Clusters past the end of the volume belong to whatever follows it.
  if (m_totalClusters != 0 && (lcn >= m_totalClusters || clusters > m_totalClusters - lcn)) return kErrHandleEof;
  uint64_t done = 0;
  while (done < clusters) {  // pieces of at most 128 clusters
    const uint64_t n = std::min(kClustersPerRead, clusters - done);
    const uint64_t offset = m_volumeStart + (lcn + done) * m_clusterSize;
    const int r = m_volume->ReadAt(offset, dest.data() + done * m_clusterSize, static_cast<size_t>(n * m_clusterSize));
    if (r != kOk) return r;
    done += n;
    *got = static_cast<size_t>(done * m_clusterSize);
  }
  return kOk;
}

int CMFTRecord::ReadClusters(uint64_t lcn, uint64_t count, uint8_t* dest) {
  size_t got = 0;
  return ReadRaw(lcn, std::span<uint8_t>(dest, static_cast<size_t>(count * m_clusterSize)), &got);
}

int CMFTRecord::WriteZeros(DataSink& out, uint64_t bytes, ProgressPort* progress) {
  static const std::array<uint8_t, 65536> kZeros{};
  while (bytes > 0) {  // each pass writes up to 64 KiB
    const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes, kZeros.size()));
    if (const int r = out.Write(kZeros.data(), n); r != kOk) return r;
    if (progress != nullptr) progress->Advance(static_cast<int64_t>(n));
    bytes -= n;
  }
  return kOk;
}

int CMFTRecord::CollectStream(std::span<const uint8_t> record, uint64_t recordIndex, uint32_t type,
                              std::span<const uint8_t> name, StreamLayout* out) {
  *out = StreamLayout{};
  if (record.size() < m_recordSize || m_recordSize < kMinRecordSize) return kErrInvalidParameter;
  record = record.first(m_recordSize);

  bool hasList = false;
  AttributeHeader listHeader;
  bool brokenRuns = false;
  // Takes one attribute record of the stream: a resident value ends the
  // search, a non-resident extent adds its runs.
  auto take = [&](std::span<const uint8_t> rec, const AttributeHeader& h) -> int {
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
      if (const int r = ResidentValue(rec, h, &value); r != kOk) return r;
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
    if (const int r = take(record, h); r != kOk) return r;
    if (out->resident) return kOk;
  }

  if (hasList) {
    std::vector<uint8_t> list;
    std::vector<uint64_t> others;
    if (ReadAttributeListValue(record, listHeader, &list) == kOk) {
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
    std::vector<uint8_t> extension(m_recordSize);
    for (const uint64_t index : others) {  // bounded by the list's entries
      if (m_source == nullptr || m_source->FetchRecord(index, extension) != kOk || !HasFileSignature(extension) ||
          RecordNumber(LoadU64(&extension[kRecBaseReference])) != recordIndex) {
        // Gone, reused by another file, or no MFT to look in.
        out->complete = false;
        continue;
      }
      AttributeWalker extWalk(extension, LoadU16(&extension[kRecFirstAttribute]));
      while (extWalk.Next(&h)) {
        if (h.type != type || !h.nonResident || !AttributeNameIs(extension, h, name)) continue;
        if (const int r = take(extension, h); r != kOk) return r;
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

int CMFTRecord::CopyAttributeToFile(const StreamLayout& stream, DataSink& out, ProgressPort* progress) {
  if (!stream.found) return stream.complete ? kOk : kResultDataIncomplete;
  if (stream.resident) {
    if (const int r = out.Write(stream.value.data(), stream.value.size()); r != kOk) return r;
    if (progress != nullptr) progress->Advance(static_cast<int64_t>(stream.value.size()));
    return kOk;
  }
  bool incomplete = false;
  const int r = stream.Compressed() ? CopyCompressedToFile(stream, out, progress, &incomplete)
                                    : CopyRunToFile(stream, out, progress, &incomplete);
  if (r != kOk) return r;
  return incomplete ? kResultDataIncomplete : kOk;
}

int CMFTRecord::CopyRunToFile(const StreamLayout& stream, DataSink& out, ProgressPort* progress, bool* incomplete) {
  const uint64_t cs = m_clusterSize;
  const uint64_t size = stream.dataSize;
  const uint64_t initialized = std::min(stream.initializedSize, size);
  const uint64_t pieceClusters = std::clamp<uint64_t>(kMaxCopyBuffer / cs, 1, kClustersPerRead);
  std::vector<uint8_t> buffer;
  const auto& runs = stream.runs;

  uint64_t pos = 0;
  uint64_t vcn = 0;
  size_t ri = 0;
  // Every pass moves `vcn` on by at least one cluster, or writes the rest
  // of the stream and stops.
  while (pos < size) {
    while (ri < runs.size() && runs[ri].vcn + runs[ri].length <= vcn) ++ri;
    if (ri == runs.size() || runs[ri].vcn > vcn) {
      // No run names these clusters: their bytes are lost. A gap before
      // a later run is written as zeros so that what follows keeps its
      // place; past the last run there is nothing more to write.
      *incomplete = true;
      if (ri == runs.size()) break;
      uint64_t bytes = size - pos;
      if (runs[ri].vcn - vcn < bytes / cs) bytes = (runs[ri].vcn - vcn) * cs;
      if (const int r = WriteZeros(out, bytes, progress); r != kOk) return r;
      pos += bytes;
      vcn += bytes / cs;
      continue;
    }
    const DataRun& run = runs[ri];
    const uint64_t take = std::min(run.vcn + run.length - vcn, pieceClusters);
    const uint64_t bytes = std::min(take * cs, size - pos);
    if (run.sparse || pos >= initialized) {
      if (const int r = WriteZeros(out, bytes, progress); r != kOk) return r;
    } else {
      const uint64_t clusters = (bytes + cs - 1) / cs;
      // Only as large as this file needs: most files are a cluster or two,
      // and a 128-cluster buffer per file would be zeroed for nothing.
      if (buffer.size() < clusters * cs) buffer.resize(static_cast<size_t>(clusters * cs));
      if (const int r = ReadClusters(run.lcn + (vcn - run.vcn), clusters, buffer.data()); r != kOk) return r;
      // Past the initialized size the file reads as zeros, whatever the
      // clusters hold.
      if (pos + bytes > initialized)
        std::memset(buffer.data() + (initialized - pos), 0, static_cast<size_t>(pos + bytes - initialized));
      if (const int r = out.Write(buffer.data(), static_cast<size_t>(bytes)); r != kOk) return r;
      if (progress != nullptr) progress->Advance(static_cast<int64_t>(bytes));
    }
    pos += bytes;
    vcn += take;
  }
  return kOk;
}

int CMFTRecord::CopyCompressedToFile(const StreamLayout& stream, DataSink& out, ProgressPort* progress,
                                     bool* incomplete) {
  const uint64_t cs = m_clusterSize;
  if (stream.compressionUnit > kMaxCompressionUnitShift) return kErrInvalidParameter;
  const uint64_t unitClusters = uint64_t{1} << stream.compressionUnit;
  const uint64_t unitBytes = unitClusters * cs;
  if (unitBytes > kMaxCompressionUnitBytes) return kErrInvalidParameter;
  const uint64_t size = stream.dataSize;
  const uint64_t initialized = std::min(stream.initializedSize, size);
  const auto& runs = stream.runs;

  std::vector<uint8_t> packed;
  std::vector<uint8_t> unit;
  try {
    packed.resize(static_cast<size_t>(unitBytes));
    unit.resize(static_cast<size_t>(unitBytes));
  } catch (const std::bad_alloc&) {
    return kErrOutOfMemory;
  }

  // A compression unit is 16 clusters of the file, whatever its runs look
  // like: no clusters on disk is a hole, all 16 are stored as they are, and
  // fewer hold the LZNT1 stream of the whole unit.
  for (uint64_t pos = 0, unitVcn = 0; pos < size; pos += unitBytes, unitVcn += unitClusters) {
    if (RunAfter(runs, unitVcn) == runs.size()) {
      // Past the last run: nothing more on disk.
      *incomplete = true;
      break;
    }
    uint64_t allocated = 0;
    uint64_t uncovered = 0;
    uint64_t vcn = unitVcn;
    size_t ri = RunAfter(runs, vcn);
    // Each pass moves `vcn` on by at least one cluster within the unit.
    while (vcn < unitVcn + unitClusters) {
      if (ri == runs.size() || runs[ri].vcn > vcn) {
        const uint64_t next = ri == runs.size() ? unitVcn + unitClusters : std::min(runs[ri].vcn, unitVcn + unitClusters);
        uncovered += next - vcn;
        vcn = next;
        continue;
      }
      const DataRun& run = runs[ri];
      const uint64_t n = std::min(run.vcn + run.length, unitVcn + unitClusters) - vcn;
      if (!run.sparse) {
        if (const int r = ReadClusters(run.lcn + (vcn - run.vcn), n, packed.data() + allocated * cs); r != kOk)
          return r;
        allocated += n;
      }
      vcn += n;
      if (vcn == run.vcn + run.length) ++ri;
    }

    const uint64_t bytes = std::min(unitBytes, size - pos);
    if (allocated == 0) {
      if (uncovered > 0) *incomplete = true;
      if (const int r = WriteZeros(out, bytes, progress); r != kOk) return r;
      continue;
    }
    if (allocated == unitClusters) {
      std::memcpy(unit.data(), packed.data(), static_cast<size_t>(unitBytes));
    } else {
      size_t produced = 0;
      const auto in = std::span<const uint8_t>(packed).first(static_cast<size_t>(allocated * cs));
      if (!Lznt1Decompress(in, unit, &produced)) {
        // Not a valid stream: keep the bytes as they are on disk.
        std::memcpy(unit.data(), packed.data(), static_cast<size_t>(allocated * cs));
        produced = static_cast<size_t>(allocated * cs);
      }
      std::memset(unit.data() + produced, 0, unit.size() - produced);
    }
    if (pos + bytes > initialized) {
      const uint64_t from = initialized > pos ? initialized - pos : 0;
      std::memset(unit.data() + from, 0, static_cast<size_t>(bytes - from));
    }
    if (const int r = out.Write(unit.data(), static_cast<size_t>(bytes)); r != kOk) return r;
    if (progress != nullptr) progress->Advance(static_cast<int64_t>(bytes));
  }
  return kOk;
}

int CMFTRecord::CopyEncryptedToFile(std::span<const uint8_t> record, uint64_t recordIndex, const StreamLayout& data,
                                    DataSink& out, ProgressPort* progress) {
  StreamLayout efs;
  if (const int r = CollectStream(record, recordIndex, kAttrLoggedUtilityStream, kEfsName, &efs); r != kOk) return r;

  // The cipher text is whole clusters, from the start up to the first hole.
  // Counted so that its length in bytes cannot wrap: a damaged run list may
  // claim 2^55 clusters, and a wrapped count cut the copy short unnoticed.
  const uint64_t most = UINT64_MAX / m_clusterSize;
  uint64_t available = 0;
  for (const auto& run : data.runs) {
    if (run.sparse || run.vcn != available) break;
    if (run.length > most - available) {
      available = most;
      break;
    }
    available += run.length;
  }
  StreamLayout cipher = data;
  cipher.flags = 0;
  cipher.compressionUnit = 0;
  const uint64_t fileSize = data.dataSize;
  uint64_t length = available * m_clusterSize;
  if (!efs.found) {
    // No metadata to wrap it in: the cipher text alone.
    cipher.dataSize = cipher.initializedSize = length;
    bool incomplete = false;
    return CopyRunToFile(cipher, out, progress, &incomplete);
  }
  length = std::min(length, EfsDataLength(fileSize, m_clusterSize));
  cipher.dataSize = cipher.initializedSize = length;

  const auto fileHeader = EfsFileHeader();
  if (const int r = out.Write(fileHeader.data(), fileHeader.size()); r != kOk) return r;
  if (efs.resident) {
    const auto value = EfsValueFromResident(efs.attributeBytes);
    if (const int r = out.Write(value.data(), value.size()); r != kOk) return r;
  } else if (const int r = CopyAttributeToFile(efs, out, nullptr); r != kOk) {
    return r;
  }
  const bool segmented = fileSize > kEfsSegmentSize;
  const auto streamHeader = EfsStreamHeader(fileSize, segmented);
  if (const int r = out.Write(streamHeader.data(), streamHeader.size()); r != kOk) return r;

  bool incomplete = false;
  int r;
  if (segmented) {
    EfsSegmentingSink segments(out, length / kEfsSegmentSize, fileSize);
    r = CopyRunToFile(cipher, segments, progress, &incomplete);
  } else {
    r = CopyRunToFile(cipher, out, progress, &incomplete);
  }
  if (r != kOk) return r;
  return incomplete ? kResultDataIncomplete : kOk;
}

int CMFTRecord::CopyStreamsToFile(std::span<const uint8_t> record, uint64_t recordIndex, DataSink& out,
                                  uint64_t /*fileSize: the record's own data size governs*/, ProgressPort* progress) {
  if (record.empty() || record.size() < m_recordSize || m_recordSize < kMinRecordSize || !HasFileSignature(record))
    return kErrInvalidParameter;
  StreamLayout data;
  if (const int r = CollectStream(record, recordIndex, kAttrData, {}, &data); r != kOk) return r;
  if (data.found && data.Encrypted() && !data.resident)
    return CopyEncryptedToFile(record, recordIndex, data, out, progress);
  return CopyAttributeToFile(data, out, progress);
}

int CMFTRecord::CopyNamedStream(std::span<const uint8_t> record, uint64_t recordIndex, std::span<const uint8_t> name,
                                DataSink& out, ProgressPort* progress) {
  if (record.empty() || record.size() < m_recordSize || m_recordSize < kMinRecordSize || !HasFileSignature(record))
    return kErrInvalidParameter;
  if (name.empty()) return kErrInvalidParameter;
  StreamLayout stream;
  if (const int r = CollectStream(record, recordIndex, kAttrData, name, &stream); r != kOk) return r;
  if (!stream.found) return stream.complete ? kErrFileNotFound : kResultDataIncomplete;
  return CopyAttributeToFile(stream, out, progress);
}

int CMFTRecord::ListNamedStreams(std::span<const uint8_t> record, uint64_t recordIndex,
                                 std::vector<NamedStream>* streams) {
  streams->clear();
  if (record.empty() || record.size() < m_recordSize || m_recordSize < kMinRecordSize || !HasFileSignature(record))
    return kErrInvalidParameter;
  record = record.first(m_recordSize);
  std::vector<std::vector<uint8_t>> names;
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
    if (h.type == kAttrData && h.nameLength != 0) {
      const auto name = AttributeName(record, h);
      if (!name.empty()) note(name);
    }
  }
  if (hasList) {
    std::vector<uint8_t> list;
    if (ReadAttributeListValue(record, listHeader, &list) == kOk) {
      AttributeListWalker entries(list);
      AttributeListEntry e;
      while (entries.Next(&e))
        if (e.type == kAttrData && e.named && !e.name.empty()) note(e.name);
    }
  }
  for (const auto& name : names) {  // bounded by the attributes and list entries
    StreamLayout stream;
    if (const int r = CollectStream(record, recordIndex, kAttrData, name, &stream); r != kOk) return r;
    if (!stream.found) continue;
    NamedStream s;
    AppendUtf16LeAsUtf8(name, &s.name);
    s.size = stream.dataSize;
    s.compressed = stream.Compressed();
    s.sparse = (stream.flags & kAttFlagSparse) != 0;
    s.encrypted = stream.Encrypted();
    streams->push_back(std::move(s));
  }
  return kOk;
}

}  // namespace tovane
