// The data of a record being wiped: its non-resident streams' clusters that
// the volume's $Bitmap marks free are zeroed before the record itself is,
// so that the content cannot be carved from the volume afterwards. A cluster
// in use belongs to a live file now and is never written.

#include <algorithm>
#include <vector>

#include "ntfs/attribute.h"
#include "ntfs/fixups.h"
#include "ntfs/mft_record.h"
#include "ntfs/ntfs_drive.h"
#include "ntfs/ntfs_layout.h"
#include "platform/le_reader.h"
#include "platform/result_codes.h"

namespace tovane {
namespace {

constexpr uint32_t kTypeData = 0x80;
constexpr uint64_t kBitmapRecord = 6;
// Zeros are written in pieces of at most this many bytes.
constexpr size_t kZeroPiece = 1u << 20;

}  // namespace

Result CNTFSDrive::LoadBitmapLayout(StreamLayout* bitmap) {
  // Read from the volume, not from memory: the volume may have changed
  // since the scan, and after a full scan the buffer holds no MFT.
  std::vector<uint8_t> record(m_recordSize);
  if (const Result r = ReadRecord(RecordPlace{kBitmapRecord}, record); r != kOk) return r;
  CMFTRecord parser;
  PrepareRecord(&parser, true);
  const Result r = parser.CollectStream(record, kBitmapRecord, kTypeData, {}, bitmap);
  if (r != kOk) return r;
  return bitmap->found && bitmap->complete ? kOk : kErrInvalidParameter;
}

Result CNTFSDrive::ReadBitmapBytes(const StreamLayout& bitmap, uint64_t firstByte, size_t count,
                                std::vector<uint8_t>* bytes) {
  bytes->assign(count, 0xFF);  // unknown counts as in use
  if (bitmap.resident) {
    for (size_t i = 0; i < count && firstByte + i < bitmap.value.size(); ++i) (*bytes)[i] = bitmap.value[firstByte + i];
    return kOk;
  }
  for (size_t done = 0; done < count;) {
    const uint64_t at = firstByte + done;
    const uint64_t vcn = at / m_clusterSize;
    const auto run = std::find_if(bitmap.runs.begin(), bitmap.runs.end(), [vcn](const DataRun& r) {
      return vcn >= r.vcn && vcn - r.vcn < r.length;
    });
    const size_t inCluster = static_cast<size_t>(at % m_clusterSize);
    const size_t take = std::min<size_t>(count - done, m_clusterSize - inCluster);
    if (run != bitmap.runs.end() && !run->sparse) {
      const uint64_t lcn = run->lcn + (vcn - run->vcn);
      if (lcn >= m_totalClusters) return kErrInvalidParameter;
      const Result r = m_volume->ReadAt(m_volumeStart + lcn * m_clusterSize + inCluster, bytes->data() + done, take);
      if (r != kOk) return r;
    }
    done += take;
  }
  return kOk;
}

Result CNTFSDrive::ZeroFreeDataClusters(std::span<const uint8_t> record, uint64_t recordIndex, bool withExtensions) {
  CMFTRecord parser;
  PrepareRecord(&parser, withExtensions);
  std::vector<DataRun> runs;
  std::vector<std::vector<uint8_t>> streams;  // names already gathered
  AttributeWalker walker(record, LoadU16(&record[ntfs::kRecFirstAttribute]));
  AttributeHeader header;
  while (walker.Next(&header)) {
    if (header.type != kTypeData || !header.nonResident) continue;
    const auto name = AttributeName(record, header);
    std::vector<uint8_t> key(name.begin(), name.end());
    if (std::find(streams.begin(), streams.end(), key) != streams.end()) continue;
    streams.push_back(key);
    StreamLayout layout;
    if (parser.CollectStream(record, recordIndex, kTypeData, name, &layout) != kOk || !layout.found ||
        layout.resident)
      continue;
    for (const DataRun& run : layout.runs)
      if (!run.sparse && run.length > 0) runs.push_back(run);
  }
  if (runs.empty()) return kOk;

  StreamLayout bitmap;
  if (const Result r = LoadBitmapLayout(&bitmap); r != kOk) return r;
  const std::vector<uint8_t> zeros(kZeroPiece, 0);
  std::vector<uint8_t> bits;
  for (const DataRun& run : runs) {
    if (run.lcn >= m_totalClusters) continue;  // outside the volume: never written
    const uint64_t count = std::min(run.length, m_totalClusters - run.lcn);
    const uint64_t firstByte = run.lcn / 8;
    const uint64_t lastByte = (run.lcn + count - 1) / 8;
    if (const Result r = ReadBitmapBytes(bitmap, firstByte, static_cast<size_t>(lastByte - firstByte + 1), &bits); r != kOk)
      return r;
    // Runs of free clusters, each written in pieces.
    for (uint64_t i = 0; i < count;) {
      auto isFree = [&](uint64_t k) {
        const uint64_t lcn = run.lcn + k;
        return (bits[lcn / 8 - firstByte] & (1u << (lcn % 8))) == 0;
      };
      if (!isFree(i)) {
        ++i;
        continue;
      }
      uint64_t end = i + 1;
      while (end < count && isFree(end)) ++end;
      for (uint64_t byte = (run.lcn + i) * m_clusterSize, stop = (run.lcn + end) * m_clusterSize; byte < stop;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kZeroPiece, stop - byte));
        if (const Result r = m_volume->WriteAt(m_volumeStart + byte, zeros.data(), n); r != kOk) return r;
        byte += n;
      }
      i = end;
    }
  }
  return kOk;
}

}  // namespace tovane
