// Which live files hold given clusters now: the records in use stream past
// once and only their run lists are read.

#include <algorithm>
#include <cstring>

#include "ntfs/attribute.h"
#include "ntfs/file_record.h"
#include "ntfs/fixups.h"
#include "ntfs/ntfs_drive.h"
#include "ntfs/ntfs_layout.h"
#include "ntfs/run_list.h"
#include "platform/le_reader.h"

namespace tovane {

using namespace ntfs;

namespace {

// A record reference's record number: its low 48 bits.
constexpr uint64_t kRecordNumberMask = 0x0000FFFFFFFFFFFFull;
// What one pass keeps at most: a sound volume has one owner a cluster, so
// more pieces than this mean a damaged volume, not more to tell.
constexpr size_t kMostOwners = 1u << 16;

}  // namespace

Result CNTFSDrive::FindClusterOwners(std::vector<ClusterRun> asked, std::vector<ClusterOwner>* owners,
                                     const std::atomic<bool>* stop) {
  owners->clear();
  if (!m_mftLoaded) return kResultNoMft;
  std::sort(asked.begin(), asked.end(), [](const ClusterRun& a, const ClusterRun& b) { return a.first < b.first; });
  asked.erase(std::remove_if(asked.begin(), asked.end(), [](const ClusterRun& r) { return r.count == 0; }), asked.end());
  if (asked.empty()) return kOk;
  const uint64_t rs = m_recordSize;
  std::vector<uint8_t> record(rs);

  // The asked clusters that [lcn, lcn + length) covers, as owners of `owner`.
  const auto match = [&](uint64_t lcn, uint64_t length, uint64_t owner) {
    const uint64_t end = length > UINT64_MAX - lcn ? UINT64_MAX : lcn + length;
    // The first asked range that ends after lcn; ranges ascend.
    auto it = std::partition_point(asked.begin(), asked.end(),
                                   [lcn](const ClusterRun& r) { return r.first + r.count <= lcn; });
    // Bounded by the asked ranges.
    for (; it != asked.end() && it->first < end && owners->size() < kMostOwners; ++it) {
      const uint64_t from = std::max(it->first, lcn);
      const uint64_t to = std::min(it->first + it->count, end);
      if (from < to) owners->push_back({from, to - from, owner});
    }
  };

  const auto take = [&](uint64_t index, const uint8_t* bytes) {
    const auto onDisk = std::span<const uint8_t>(bytes, static_cast<size_t>(rs));
    RecordHeader header;
    if (!HasFileSignature(onDisk) || !ReadRecordHeader(onDisk, &header) || !header.InUse()) return true;
    std::memcpy(record.data(), bytes, rs);
    ApplyFixups(record);
    const uint64_t owner = header.IsExtension() ? header.baseReference & kRecordNumberMask : index;
    AttributeWalker walk(record, LoadU16(&record[kRecFirstAttribute]));
    AttributeHeader h;
    // Bounded by the record's attributes and each run list's bytes.
    while (walk.Next(&h)) {
      if (!h.nonResident) continue;
      RunListDecoder decoder(RunListBytes(record, h), h.lowestVcn);
      DataRun run;
      while (decoder.Next(&run) == RunListDecoder::kRun)
        if (!run.sparse) match(run.lcn, run.length, owner);
    }
    return owners->size() < kMostOwners;
  };
  uint64_t seen = 0, unreadable = 0;
  PassOverMft(take, stop, nullptr, &seen, &unreadable);
  std::sort(owners->begin(), owners->end(), [](const ClusterOwner& a, const ClusterOwner& b) { return a.first < b.first; });
  return kOk;
}

}  // namespace tovane
