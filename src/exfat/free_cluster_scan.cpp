// The free-cluster scan: every cluster the allocation bitmap marks free,
// and that the directory scan did not read as a folder's, is searched for
// file entry sets, which finds files whose folder is gone. Random data
// starts with 0x85 often enough, so only sets that pass their SetChecksum
// and NameHash and fit the volume are listed. Runs of consecutive free
// clusters are read a piece at a time (kScanReadBytes); a set that runs over
// the end of a piece is read again where it lies.

#include <algorithm>
#include <span>
#include <vector>

#include "exfat/entry_set.h"
#include "exfat/exfat_layout.h"
#include "exfat/exfat_volume.h"
#include "found/file_system_engine.h"
#include "platform/le_reader.h"
#include "platform/result_codes.h"
#include "found/progress.h"

namespace tovane {

using namespace exfat;

namespace {

// Runs of free clusters are read in pieces of this size: small enough that
// the piece is still in the processor's cache when its slots are searched
// (read in 4 MiB pieces, the search reads every byte a second time from
// memory and the scan runs at half the speed of the copy), large enough
// for a device to deliver it in one request.
constexpr uint64_t kScanReadBytes = 512u << 10;

}  // namespace

bool ExfatVolume::NameHashMatches(std::span<const uint8_t> set, const std::vector<char16_t>& name) const {
  if (!m_upcase.Loaded()) return true;  // without the table the hash cannot be checked
  return ExfatNameHash(name, m_upcase) == LoadU16(set.data() + kEntrySize + kStreamNameHash);
}

Result ExfatVolume::ScanFreeClusters(ExfatEntrySink& sink, Progress* progress) {
  if (!m_loaded) return kResultNotThisFs;
  const uint64_t clusterBytes = BytesPerCluster();
  const uint64_t last = uint64_t{m_boot.clusterCount} + 1;
  const uint64_t maxRun = std::max<uint64_t>(1, kScanReadBytes / clusterBytes);
  const ExfatSetLimits limits{m_boot.clusterCount, BytesPerCluster()};
  constexpr int64_t kProgressStep = 256;
  if (progress) {
    progress->SetPosition(0);
    progress->SetRange(0, static_cast<int64_t>(m_boot.clusterCount));
    progress->SetStep(kProgressStep);
  }
  auto candidate = [&](uint64_t c) { return IsFree(c) && !IsDirCluster(static_cast<uint32_t>(c)); };

  // One buffer for every run, never resized: a resize that grows it would
  // zero what it adds, a cost the size of the read.
  std::vector<uint8_t> buffer(static_cast<size_t>(maxRun * clusterBytes));
  std::span<uint8_t> run;
  std::vector<char16_t> name;
  Result result = kOk;
  uint64_t stepped = 2;
  // Bounded by the heap: every step moves past at least one cluster.
  for (uint64_t c = 2; c <= last;) {
    if (Stopped()) break;
    while (progress && c - stepped >= kProgressStep) {
      progress->StepIt();
      stepped += kProgressStep;
    }
    if (!candidate(c)) {
      ++c;
      continue;
    }
    uint64_t count = 1;
    while (count < maxRun && c + count <= last && candidate(c + count)) ++count;
    run = std::span<uint8_t>(buffer).first(static_cast<size_t>(count * clusterBytes));
    Result code = ReadBytes(ClusterOffset(static_cast<uint32_t>(c)), run.data(), run.size());
    if (code != kOk) {
      // Somewhere in the run a read fails: keep the clusters in front of it.
      uint64_t read = 0;
      while (read < count && ReadBytes(ClusterOffset(static_cast<uint32_t>(c + read)), run.data() + read * clusterBytes,
                                       static_cast<size_t>(clusterBytes)) == kOk)
        ++read;
      if (read == 0) {
        // This very cluster cannot be read: the user is told and the scan ends.
        ShowError(code);
        result = code;
        break;
      }
      count = read;
      run = run.first(static_cast<size_t>(count * clusterBytes));
    }

    const std::span<const uint8_t> bytes(run);
    if (m_observer != nullptr) m_observer->OnVolumeBytes(ClusterOffset(static_cast<uint32_t>(c)), bytes);
    const size_t slots = bytes.size() / kEntrySize;
    for (size_t i = 0; i < slots; ++i) {  // bounded by the run's size
      // Most slots of random data end at the first two tests: a file entry
      // type, then a stream entry after it.
      const uint8_t* p = bytes.data() + i * kEntrySize;
      if ((p[0] & ~kTypeInUse) != (kTypeFile & ~kTypeInUse)) continue;
      if (i + 1 < slots && (p[kEntrySize] & ~kTypeInUse) != (kTypeStream & ~kTypeInUse)) continue;
      const uint32_t entries = ExfatFileSetEntries(bytes.subspan(i * kEntrySize, kEntrySize));
      if (entries < 1 + kMinFileSecondaries) continue;
      const uint32_t cluster = static_cast<uint32_t>(c + i * kEntrySize / clusterBytes);
      const uint32_t offset = static_cast<uint32_t>(i * kEntrySize % clusterBytes);
      ExfatEntry entry;
      bool found = false;
      if (i + entries <= slots) {
        const auto set = bytes.subspan(i * kEntrySize, size_t{entries} * kEntrySize);
        found = ExfatSetChecksum(set) == LoadU16(set.data() + kEntrySetChecksum) &&
                ParseExfatFileSet(set, limits, &entry, &name) == ExfatSetResult::Sane && NameHashMatches(set, name);
      }
      const bool crosses = offset + uint64_t{entries} * kEntrySize > clusterBytes;
      if (!found && crosses) {
        // The set goes on in a cluster outside this run, or not in the
        // following one: read it where its folder would have gone on.
        std::vector<uint8_t> set;
        if (LocateEntrySet(cluster, offset, &entry, nullptr, &set) == kOk && entry.checksumOk) {
          // The hash needs the name's units: the chosen bytes parsed once more.
          ExfatEntry again;
          found = ParseExfatFileSet(set, limits, &again, &name) == ExfatSetResult::Sane && NameHashMatches(set, name);
        }
      }
      if (!found) continue;
      // A first cluster in use belongs to another file now; a file without
      // data has nothing to recover.
      if (!IsFree(entry.firstCluster) || (!entry.isDirectory && entry.dataLength == 0)) continue;
      entry.folderUnknown = true;
      entry.parent = kUnknownFolder;
      entry.setCluster = cluster;
      entry.setOffset = offset;
      entry.recoverability = JudgeEntry(entry);
      sink.OnEntry(entry);
      i += entries - 1;
    }
    c += count;
  }
  if (progress) progress->SetPosition(0);
  return result;
}

}  // namespace tovane
