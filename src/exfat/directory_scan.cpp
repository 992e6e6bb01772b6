// The directory scan: the tree from the root, depth first, listing every
// deleted file or folder whose first cluster is free, and descending into
// deleted folders so that what they held is found too. A folder's own sets
// are handed on before its subfolders are entered, so that no folder's
// clusters are held in memory while the ones below it are read.

#include <algorithm>
#include <new>

#include "exfat/entry_set.h"
#include "exfat/exfat_layout.h"
#include "exfat/exfat_volume.h"
#include "platform/result_codes.h"
#include "found/progress.h"

namespace tovane {

using namespace exfat;

namespace {

// A folder is read in pieces of this size; a set (8 KiB at most) spans two
// pieces at most, and the two last read are kept.
constexpr uint64_t kPieceBytes = 64u << 10;

}  // namespace

struct ExfatVolume::Folder {
  uint32_t firstCluster = 0;
  uint64_t dataLength = 0;
  bool noFatChain = false;
  bool deleted = false;  // deleted itself, or inside a deleted folder
  bool isRoot = false;
  FolderId id = kRootFolder;
};

// The bytes of a folder whose clusters are known, as one run of 32-byte
// entries, read piece by piece as the entries are asked for.
class ExfatVolume::DirectoryStream {
 public:
  DirectoryStream(ExfatVolume& volume, const std::vector<uint32_t>& clusters)
      : m_volume(volume), m_clusters(clusters), m_clusterBytes(volume.BytesPerCluster()),
        m_total(uint64_t{clusters.size()} * volume.BytesPerCluster()) {}

  uint64_t EntryCount() const { return m_total / kEntrySize; }
  uint32_t ClusterOf(uint64_t entry) const { return m_clusters[static_cast<size_t>(entry * kEntrySize / m_clusterBytes)]; }
  uint32_t OffsetOf(uint64_t entry) const { return static_cast<uint32_t>(entry * kEntrySize % m_clusterBytes); }
  int Error() const { return m_error; }

  // The 32 bytes of entry `index`; null when its piece cannot be read.
  const uint8_t* Entry(uint64_t index) {
    const uint64_t at = index * kEntrySize;
    const Piece* piece = Load(at / kPieceBytes);
    return piece ? piece->bytes.data() + (at - piece->start) : nullptr;
  }

  // Entries [index, index + count) copied to `out`; false on a read error.
  bool Entries(uint64_t index, uint32_t count, std::vector<uint8_t>* out) {
    out->clear();
    for (uint32_t k = 0; k < count; ++k) {  // at most 256 entries
      const uint8_t* e = Entry(index + k);
      if (!e) return false;
      out->insert(out->end(), e, e + kEntrySize);
    }
    return true;
  }

 private:
  struct Piece {
    uint64_t number = UINT64_MAX;
    uint64_t start = 0;
    std::vector<uint8_t> bytes;
  };

  const Piece* Load(uint64_t number) {
    for (auto& p : m_pieces)
      if (p.number == number) return &p;
    Piece& p = m_pieces[m_next];
    m_next ^= 1;
    p.number = UINT64_MAX;
    p.start = number * kPieceBytes;
    const uint64_t end = std::min(m_total, p.start + kPieceBytes);
    p.bytes.resize(static_cast<size_t>(end - p.start));
    // Consecutive clusters of the piece are read in one request.
    for (uint64_t at = p.start; at < end;) {
      const size_t index = static_cast<size_t>(at / m_clusterBytes);
      const uint64_t within = at % m_clusterBytes;
      uint64_t length = std::min<uint64_t>(m_clusterBytes - within, end - at);
      size_t k = index;
      while (at + length < end && m_clusters[k + 1] == m_clusters[k] + 1) {
        ++k;
        length += std::min<uint64_t>(m_clusterBytes, end - at - length);
      }
      const Result code = m_volume.ReadBytes(m_volume.ClusterOffset(m_clusters[index]) + within,
                                          p.bytes.data() + (at - p.start), static_cast<size_t>(length));
      if (code != kOk) {
        m_error = code;
        return nullptr;
      }
      at += length;
    }
    p.number = number;
    return &p;
  }

  ExfatVolume& m_volume;
  const std::vector<uint32_t>& m_clusters;
  uint64_t m_clusterBytes;
  uint64_t m_total;
  Piece m_pieces[2];
  int m_next = 0;
  int m_error = kOk;
};

Result ExfatVolume::ScanDirectories(ExfatEntrySink& sink, FolderTable& folders, Progress* progress) {
  if (!m_loaded) return kResultNotThisFs;
  try {
    m_dirClusters.assign(static_cast<size_t>((uint64_t{m_boot.clusterCount} + 7) / 8), 0);
  } catch (const std::bad_alloc&) {
    return kErrOutOfMemory;
  }
  m_depthReported = false;
  Folder root;
  root.firstCluster = m_boot.rootCluster;
  root.isRoot = true;
  const Result code = ScanFolder(root, 0, sink, folders, progress);
  if (progress) progress->SetPosition(0);
  return code;
}

Result ExfatVolume::ScanFolder(const Folder& folder, int depth, ExfatEntrySink& sink, FolderTable& folders,
                               Progress* progress) {
  if (Stopped()) return kOk;
  if (depth > kMaxDirectoryDepth) {
    if (!m_depthReported) ReportKind(m_events, EngineEventKind::DirectoryUnreadable);
    m_depthReported = true;
    return kOk;
  }

  // The folder's clusters. The root and live folders follow their chain or
  // run; a deleted folder takes the clusters recovery would read, where
  // they are free (a cluster in use holds another file's data now). Each
  // cluster is read as a folder's once per scan: a chain that comes back
  // to one ends there, so loops and cross-links end.
  const uint64_t maxClusters = std::max<uint64_t>(1, kMaxDirectoryBytes / BytesPerCluster());
  const uint64_t wanted =
      folder.isRoot ? maxClusters : std::min(maxClusters, (folder.dataLength + BytesPerCluster() - 1) / BytesPerCluster());
  std::vector<uint32_t> clusters;
  {
    const ExfatDataRule rule = folder.isRoot ? ExfatDataRule::FatChain
                               : folder.noFatChain ? ExfatDataRule::Contiguous
                               : folder.deleted ? RuleFor(folder.firstCluster, wanted, false)
                                                : ExfatDataRule::FatChain;
    std::vector<uint32_t> planned;
    PlanClusters(folder.firstCluster, wanted, rule, &planned);
    for (const uint32_t c : planned) {
      if (IsDirCluster(c)) break;
      if (folder.deleted && !IsFree(c)) continue;
      clusters.push_back(c);
      MarkDirCluster(c);
    }
  }
  if (clusters.empty()) {
    if (folder.isRoot) ReportKind(m_events, EngineEventKind::RootUnreadable);
    return kOk;
  }

  std::vector<Folder> subfolders;
  int failure = kOk;
  {
    DirectoryStream stream(*this, clusters);
    const uint64_t count = stream.EntryCount();
    const ExfatSetLimits limits{m_boot.clusterCount, BytesPerCluster()};
    if (folder.isRoot && progress) {
      progress->SetRange(0, static_cast<int64_t>(count));
      progress->SetStep(1);
    }
    std::vector<uint8_t> set;
    // Bounded by the folder's 256 MiB at most; `i` may pass `count` only
    // by the last set.
    for (uint64_t i = 0; i < count; ++i) {
      if (folder.isRoot && progress) progress->StepIt();
      const uint8_t* e = stream.Entry(i);
      if (!e) {
        failure = stream.Error();
        break;
      }
      if (e[0] == kTypeEndOfDirectory) break;
      const uint32_t entries = ExfatFileSetEntries(std::span<const uint8_t>(e, kEntrySize));
      if (entries == 0) continue;
      ExfatEntry entry;
      if (entries > count - i) {
        // The set runs past the folder's last cluster. A writer that shrank
        // the folder after a deletion left the set's tail in a cluster that
        // was the folder's: it is read where the folder would have gone on,
        // as a re-read of the set finds it. A set whose checksum fails under
        // every guess but whose fields are sane is listed all the same (its
        // row says the entry is damaged).
        if (LocateEntrySet(stream.ClusterOf(i), stream.OffsetOf(i), &entry, nullptr, nullptr) != kOk) continue;
      } else {
        if (!stream.Entries(i, entries, &set)) {
          failure = stream.Error();
          break;
        }
        if (ParseExfatFileSet(set, limits, &entry) != ExfatSetResult::Sane) continue;
        entry.setCluster = stream.ClusterOf(i);
        entry.setOffset = stream.OffsetOf(i);
      }
      i += entries - 1;

      if (!folder.deleted && entry.inUse) {
        if (entry.isDirectory)
          subfolders.push_back({entry.firstCluster, entry.dataLength, entry.noFatChain, false, false,
                                folders.Add(folder.id, entry.name)});
        continue;
      }
      // Deleted, or inside a deleted folder. A first cluster in use belongs
      // to another file now; a file without data has nothing to recover.
      if (!IsFree(entry.firstCluster) || (!entry.isDirectory && entry.dataLength == 0)) continue;
      entry.parent = folder.id;
      if (entry.isDirectory) entry.self = folders.Add(folder.id, entry.name);
      entry.recoverability = JudgeEntry(entry);
      sink.OnEntry(entry);
      if (entry.isDirectory)
        subfolders.push_back({entry.firstCluster, entry.dataLength, entry.noFatChain, true, false, entry.self});
    }
  }
  if (failure != kOk)
    ReportKind(m_events, folder.isRoot ? EngineEventKind::RootUnreadable : EngineEventKind::DirectoryUnreadable);
  // Only the subfolders' list is kept while they are scanned.
  clusters.clear();
  clusters.shrink_to_fit();
  for (const Folder& sub : subfolders) {
    if (Stopped()) break;
    ScanFolder(sub, depth + 1, sink, folders, progress);
  }
  return kOk;
}

}  // namespace tovane
