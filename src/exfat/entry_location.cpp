// Reading an entry set again from where a scan found it: the cluster of its
// file entry and the entry's offset, nothing else. A set that runs past its
// cluster goes on in the folder's next cluster, which only the folder knew;
// the candidates are tried in a fixed order (see ReadEntrySet).

#include <algorithm>

#include "exfat/entry_set.h"
#include "exfat/exfat_layout.h"
#include "exfat/exfat_volume.h"
#include "platform/result_codes.h"

namespace tovane {

using namespace exfat;

namespace {

// Where a set that runs past its cluster goes on: the folder's next
// cluster by the FAT (or the cluster after it when the link is gone), the
// cluster after it, the next free cluster, and then, for a set whose folder
// shrank under it, free clusters further on.
enum class Continuation { FatLink, Following, NextFree, FreeFurtherOn };

// Free clusters after the set's cluster tried as the one its tail went to.
// Clusters freed after the folder grew lie between them; each try reads a
// sector or two.
constexpr uint32_t kMaxFreeTried = 1024;

}  // namespace

Result ExfatVolume::ReadEntrySet(uint32_t setCluster, uint32_t setOffset, ExfatEntry* out,
                              std::vector<uint64_t>* entryOffsets) {
  return LocateEntrySet(setCluster, setOffset, out, entryOffsets, nullptr);
}

Result ExfatVolume::LocateEntrySet(uint32_t setCluster, uint32_t setOffset, ExfatEntry* out,
                                std::vector<uint64_t>* entryOffsets, std::vector<uint8_t>* setBytes) {
  const uint32_t clusterBytes = BytesPerCluster();
  if (!m_loaded || !IsHeapCluster(setCluster) || setOffset % kEntrySize != 0 || setOffset >= clusterBytes)
    return kErrInvalidParameter;
  const uint32_t sectorBytes = BytesPerSector();

  // Whole sectors around [offset, offset + length) of a cluster.
  auto readPart = [&](uint32_t cluster, uint32_t offset, uint32_t length, std::vector<uint8_t>* bytes) {
    const uint32_t start = offset / sectorBytes * sectorBytes;
    const uint32_t end = std::min(clusterBytes, (offset + length + sectorBytes - 1) / sectorBytes * sectorBytes);
    std::vector<uint8_t> sectors(end - start);
    const Result code = ReadBytes(ClusterOffset(cluster) + start, sectors.data(), sectors.size());
    if (code == kOk) bytes->insert(bytes->end(), sectors.begin() + (offset - start), sectors.begin() + (offset - start + length));
    return code;
  };

  std::vector<uint8_t> head;
  if (const Result code = readPart(setCluster, setOffset, kEntrySize, &head); code != kOk) return code;
  const uint32_t entries = ExfatFileSetEntries(head);
  if (entries == 0) return kResultRecordUnusable;
  const uint32_t setSize = entries * static_cast<uint32_t>(kEntrySize);
  const uint32_t inFirst = std::min(setSize, clusterBytes - setOffset);

  std::vector<uint8_t> first;
  if (const Result code = readPart(setCluster, setOffset, inFirst, &first); code != kOk) return code;
  const ExfatSetLimits limits{m_boot.clusterCount, clusterBytes};

  struct Candidate {
    ExfatEntry entry;
    std::vector<uint32_t> clusters;
    std::vector<uint8_t> bytes;
    bool sane = false;
  };
  Result readError = kOk;
  // The set read with its tail from `next` on, later clusters by `way`.
  auto tryFrom = [&](uint32_t next, Continuation way) {
    Candidate cand;
    cand.clusters.push_back(setCluster);
    cand.bytes = first;
    // At most 16 more clusters: a set is 8 KiB and a cluster 512 bytes at least.
    while (cand.bytes.size() < setSize && IsHeapCluster(next)) {
      const uint32_t part = std::min<uint32_t>(clusterBytes, setSize - static_cast<uint32_t>(cand.bytes.size()));
      // A continuation that cannot be read is not the one; another may be.
      if (const Result code = readPart(next, 0, part, &cand.bytes); code != kOk) {
        readError = code;
        break;
      }
      cand.clusters.push_back(next);
      const uint32_t last = next;
      switch (way) {
        case Continuation::FatLink: next = FatNext(last); if (next == 0) next = last + 1; break;
        case Continuation::Following: next = last + 1; break;
        case Continuation::NextFree:
        case Continuation::FreeFurtherOn: next = NextFreeAfter(last); break;
      }
    }
    if (cand.bytes.size() == setSize)
      cand.sane = ParseExfatFileSet(cand.bytes, limits, &cand.entry) == ExfatSetResult::Sane;
    return cand;
  };
  const auto checks = [](const Candidate& c) { return c.sane && c.entry.checksumOk; };

  std::vector<Candidate> candidates;
  const bool crosses = inFirst < setSize;
  if (!crosses) {
    candidates.push_back(tryFrom(0, Continuation::Following));
  } else {
    const uint32_t link = FatNext(setCluster);
    candidates.push_back(tryFrom(link != 0 ? link : setCluster + 1, Continuation::FatLink));
    candidates.push_back(tryFrom(setCluster + 1, Continuation::Following));
    candidates.push_back(tryFrom(NextFreeAfter(setCluster), Continuation::NextFree));
    // A folder that shrank after a deletion left the set's tail in a cluster
    // it had taken when it grew: free now, but with clusters freed since in
    // front of it. Only a set whose own entries are sane is looked for
    // there, and only a tail under which its checksum matches is taken.
    if (std::none_of(candidates.begin(), candidates.end(), checks) && ExfatSetHeadSane(first, limits)) {
      uint32_t next = NextFreeAfter(setCluster);
      for (uint32_t tried = 0; tried < kMaxFreeTried && next != 0; ++tried) {
        next = NextFreeAfter(next);
        if (next == 0) break;
        Candidate cand = tryFrom(next, Continuation::FreeFurtherOn);
        if (checks(cand)) {
          candidates.push_back(std::move(cand));
          break;
        }
      }
    }
  }
  auto chosen = std::find_if(candidates.begin(), candidates.end(), checks);
  if (chosen == candidates.end())
    chosen = std::find_if(candidates.begin(), candidates.end(), [](const Candidate& c) { return c.sane; });
  if (chosen == candidates.end()) return readError != kOk ? readError : kResultRecordUnusable;

  chosen->entry.setCluster = setCluster;
  chosen->entry.setOffset = setOffset;
  if (entryOffsets) {
    entryOffsets->clear();
    for (uint32_t k = 0; k < entries; ++k) {
      const uint64_t at = uint64_t{setOffset} + uint64_t{k} * kEntrySize;
      const size_t index = static_cast<size_t>(at / clusterBytes);
      entryOffsets->push_back(ClusterOffset(chosen->clusters[index]) + at % clusterBytes);
    }
  }
  if (setBytes) *setBytes = std::move(chosen->bytes);
  *out = std::move(chosen->entry);
  return kOk;
}

}  // namespace tovane
