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

enum class Continuation { FatLink, Following, NextFree };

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
  std::vector<Candidate> candidates;
  Result readError = kOk;
  const bool crosses = inFirst < setSize;
  for (const Continuation way : {Continuation::FatLink, Continuation::Following, Continuation::NextFree}) {
    Candidate cand;
    cand.clusters.push_back(setCluster);
    std::vector<uint8_t> bytes = first;
    // At most 16 more clusters: a set is 8 KiB and a cluster 512 bytes at least.
    while (bytes.size() < setSize) {
      const uint32_t last = cand.clusters.back();
      uint32_t next = 0;
      switch (way) {
        case Continuation::FatLink: next = FatNext(last); if (next == 0) next = last + 1; break;
        case Continuation::Following: next = last + 1; break;
        case Continuation::NextFree: next = NextFreeAfter(last); break;
      }
      if (!IsHeapCluster(next)) break;
      const uint32_t part = std::min<uint32_t>(clusterBytes, setSize - static_cast<uint32_t>(bytes.size()));
      // A continuation that cannot be read is not the one; another may be.
      if (const Result code = readPart(next, 0, part, &bytes); code != kOk) {
        readError = code;
        break;
      }
      cand.clusters.push_back(next);
    }
    if (bytes.size() == setSize)
      cand.sane = ParseExfatFileSet(bytes, limits, &cand.entry) == ExfatSetResult::Sane;
    cand.bytes = std::move(bytes);
    candidates.push_back(std::move(cand));
    if (!crosses) break;
  }
  auto chosen = std::find_if(candidates.begin(), candidates.end(),
                             [](const Candidate& c) { return c.sane && c.entry.checksumOk; });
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
