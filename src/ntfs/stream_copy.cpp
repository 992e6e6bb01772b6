// Writing out a gathered stream: plain runs (holes and bytes past the
// initialized size as zeros), compression units, and the raw form of an
// encrypted file.

#include "ntfs/stream_copy.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "ntfs/efs_raw.h"
#include "ntfs/lznt1.h"
#include "found/progress.h"

namespace tovane {
namespace {

// A copy reads at most 128 clusters at a time...
constexpr uint64_t kClustersPerRead = 128;
// ...and its buffer stays below this, whatever the cluster size.
constexpr uint64_t kMaxCopyBuffer = 8u << 20;
// Compression units of more than this are not NTFS (it uses 16 clusters of
// at most 4 KiB); the bound keeps a damaged header from asking for memory.
constexpr uint16_t kMaxCompressionUnitShift = 8;
constexpr uint64_t kMaxCompressionUnitBytes = 16u << 20;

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
  Result Write(const void* data, size_t length) override {
    const auto* p = static_cast<const uint8_t*>(data);
    while (length > 0) {  // each pass writes at least one byte
      const uint64_t inBlock = written_ % kEfsSegmentSize;
      const size_t take = static_cast<size_t>(std::min<uint64_t>(length, kEfsSegmentSize - inBlock));
      if (const Result r = out_.Write(p, take); r != kOk) return r;
      written_ += take;
      p += take;
      length -= take;
      const uint64_t block = written_ / kEfsSegmentSize;
      if (written_ % kEfsSegmentSize == 0 && block <= blocks_) {
        const auto header = EfsSegmentHeader(block - 1, block == blocks_, fileSize_);
        if (const Result r = out_.Write(header.data(), header.size()); r != kOk) return r;
      }
    }
    return kOk;
  }
  Result ReadAt(uint64_t offset, void* data, size_t length, size_t* got) override {
    return out_.ReadAt(offset, data, length, got);
  }
  Result Rewrite() override { return out_.Rewrite(); }
  uint64_t Position() const override { return out_.Position(); }

 private:
  DataSink& out_;
  uint64_t blocks_;
  uint64_t fileSize_;
  uint64_t written_ = 0;
};

}  // namespace

Result StreamCopier::WriteZeros(DataSink& out, uint64_t bytes, Progress* progress) {
  static const std::array<uint8_t, 65536> kZeros{};
  while (bytes > 0) {  // each pass writes up to 64 KiB
    const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes, kZeros.size()));
    if (const Result r = out.Write(kZeros.data(), n); r != kOk) return r;
    if (progress != nullptr) progress->Advance(static_cast<int64_t>(n));
    bytes -= n;
  }
  return kOk;
}

Result StreamCopier::Copy(const StreamLayout& stream, DataSink& out, Progress* progress) {
  if (!stream.found) return stream.complete ? kOk : kResultDataIncomplete;
  if (stream.resident) {
    if (const Result r = out.Write(stream.value.data(), stream.value.size()); r != kOk) return r;
    if (progress != nullptr) progress->Advance(static_cast<int64_t>(stream.value.size()));
    return kOk;
  }
  bool incomplete = false;
  const Result r = stream.Compressed() ? CopyCompressed(stream, out, progress, &incomplete)
                                       : CopyRuns(stream, out, progress, &incomplete);
  if (r != kOk) return r;
  return incomplete ? kResultDataIncomplete : kOk;
}

Result StreamCopier::CopyRuns(const StreamLayout& stream, DataSink& out, Progress* progress, bool* incomplete) {
  const uint64_t cs = clusters_.ClusterSize();
  if (cs == 0) return kErrInvalidParameter;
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
      if (const Result r = WriteZeros(out, bytes, progress); r != kOk) return r;
      pos += bytes;
      vcn += bytes / cs;
      continue;
    }
    const DataRun& run = runs[ri];
    const uint64_t take = std::min(run.vcn + run.length - vcn, pieceClusters);
    const uint64_t bytes = std::min(take * cs, size - pos);
    if (run.sparse || pos >= initialized) {
      if (const Result r = WriteZeros(out, bytes, progress); r != kOk) return r;
    } else {
      // Past the initialized size the file reads as zeros, whatever the
      // clusters hold: they are not read (another file may hold them now).
      const uint64_t held = std::min(bytes, initialized - pos);
      const uint64_t clusters = (held + cs - 1) / cs;
      // Only as large as this file needs: most files are a cluster or two,
      // and a 128-cluster buffer per file would be zeroed for nothing.
      const uint64_t room = (bytes + cs - 1) / cs * cs;
      if (buffer.size() < room) buffer.resize(static_cast<size_t>(room));
      if (const Result r = clusters_.ReadClusters(run.lcn + (vcn - run.vcn), clusters, buffer.data()); r != kOk) return r;
      if (held < bytes) std::memset(buffer.data() + held, 0, static_cast<size_t>(bytes - held));
      if (const Result r = out.Write(buffer.data(), static_cast<size_t>(bytes)); r != kOk) return r;
      if (progress != nullptr) progress->Advance(static_cast<int64_t>(bytes));
    }
    pos += bytes;
    vcn += take;
  }
  return kOk;
}

Result StreamCopier::CopyCompressed(const StreamLayout& stream, DataSink& out, Progress* progress,
                                    bool* incomplete) {
  const uint64_t cs = clusters_.ClusterSize();
  if (cs == 0) return kErrInvalidParameter;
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
        if (const Result r = clusters_.ReadClusters(run.lcn + (vcn - run.vcn), n, packed.data() + allocated * cs); r != kOk)
          return r;
        allocated += n;
      }
      vcn += n;
      if (vcn == run.vcn + run.length) ++ri;
    }

    const uint64_t bytes = std::min(unitBytes, size - pos);
    if (allocated == 0) {
      if (uncovered > 0) *incomplete = true;
      if (const Result r = WriteZeros(out, bytes, progress); r != kOk) return r;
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
    if (const Result r = out.Write(unit.data(), static_cast<size_t>(bytes)); r != kOk) return r;
    if (progress != nullptr) progress->Advance(static_cast<int64_t>(bytes));
  }
  return kOk;
}

Result StreamCopier::CopyEncrypted(const StreamLayout& data, const StreamLayout& efs, DataSink& out,
                                   Progress* progress) {
  const uint32_t cs = clusters_.ClusterSize();
  if (cs == 0) return kErrInvalidParameter;
  // The cipher text is whole clusters, from the start up to the first hole.
  // Counted so that its length in bytes cannot wrap: a damaged run list may
  // claim 2^55 clusters, and a wrapped count cut the copy short unnoticed.
  const uint64_t most = UINT64_MAX / cs;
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
  uint64_t length = available * cs;
  if (!efs.found) {
    // No metadata to wrap it in: the cipher text alone.
    cipher.dataSize = cipher.initializedSize = length;
    bool incomplete = false;
    return CopyRuns(cipher, out, progress, &incomplete);
  }
  length = std::min(length, EfsDataLength(fileSize, cs));
  cipher.dataSize = cipher.initializedSize = length;

  const auto fileHeader = EfsFileHeader();
  if (const Result r = out.Write(fileHeader.data(), fileHeader.size()); r != kOk) return r;
  if (efs.resident) {
    const auto value = EfsValueFromResident(efs.attributeBytes);
    if (const Result r = out.Write(value.data(), value.size()); r != kOk) return r;
  } else if (const Result r = Copy(efs, out, nullptr); r != kOk) {
    return r;
  }
  const bool segmented = fileSize > kEfsSegmentSize;
  const auto streamHeader = EfsStreamHeader(fileSize, segmented);
  if (const Result r = out.Write(streamHeader.data(), streamHeader.size()); r != kOk) return r;

  bool incomplete = false;
  Result r;
  if (segmented) {
    EfsSegmentingSink segments(out, length / kEfsSegmentSize, fileSize);
    r = CopyRuns(cipher, segments, progress, &incomplete);
  } else {
    r = CopyRuns(cipher, out, progress, &incomplete);
  }
  if (r != kOk) return r;
  return incomplete ? kResultDataIncomplete : kOk;
}

}  // namespace tovane
