// The directory scan: the tree from the root, depth first, listing every
// deleted file or folder whose first cluster is still free, and descending
// into deleted folders so that what they held is found too. The three
// members differ only in the FAT type: entry width, how the root is found,
// and how much of a folder inside a deleted folder is read.

#include <algorithm>
#include <new>
#include <unordered_set>

#include "fat/dir_entry.h"
#include "fat/fat_drive.h"
#include "fat/long_name.h"
#include "fat/short_name.h"

namespace tovane {
namespace {

// No FAT directory holds more than 65536 entries; a chain longer than that
// is not a directory, and reading it whole would only cost memory.
constexpr size_t kMaxDirectoryBytes = 65536 * kSlotSize;

// Attribute bits that no directory entry has: inside a deleted folder they
// mean the cluster has been reused for data.
constexpr uint8_t kAttrNotAnEntry = 0xC0;

}  // namespace

void CFATDrive::ScanDirectories(FatEntrySink& sink, FolderTable& folders) {
  m_sink = &sink;
  m_folders = &folders;
  switch (Type()) {
    case FatType::Fat12: ScanDirectory12(0, kRootFolder, true, false); break;
    case FatType::Fat16: ScanDirectory16(0, kRootFolder, true, false); break;
    case FatType::Fat32: ScanDirectory32(RootCluster(), kRootFolder, true, false); break;
  }
  m_sink = nullptr;
  m_folders = nullptr;
}

void CFATDrive::MarkDirCluster(uint32_t cluster) {
  if (size_t{cluster} / 8 < m_dirClusters.size())
    m_dirClusters[cluster / 8] = static_cast<uint8_t>(m_dirClusters[cluster / 8] | (1u << (cluster % 8)));
}

bool CFATDrive::IsDirCluster(uint32_t cluster) const {
  return size_t{cluster} / 8 < m_dirClusters.size() && (m_dirClusters[cluster / 8] & (1u << (cluster % 8))) != 0;
}

void CFATDrive::Hand(FatEntry& entry) {
  entry.recoverability = JudgeEntry(entry.firstCluster, entry.size, entry.isDirectory);
  if (m_sink) m_sink->OnEntry(entry);
}

void CFATDrive::ScanDirectory12(uint16_t firstCluster, FolderId folder, bool isTop, bool insideDeleted) {
  ScanDirectory(firstCluster, folder, isTop, insideDeleted);
}

void CFATDrive::ScanDirectory16(uint16_t firstCluster, FolderId folder, bool isTop, bool insideDeleted) {
  ScanDirectory(firstCluster, folder, isTop, insideDeleted);
}

void CFATDrive::ScanDirectory32(uint32_t firstCluster, FolderId folder, bool isTop, bool insideDeleted) {
  ScanDirectory(firstCluster, folder, isTop, insideDeleted);
}

void CFATDrive::ScanSubdirectory(uint32_t firstCluster, FolderId folder, bool insideDeleted) {
  ++m_depth;
  switch (Type()) {
    case FatType::Fat12: ScanDirectory12(static_cast<uint16_t>(firstCluster), folder, false, insideDeleted); break;
    case FatType::Fat16: ScanDirectory16(static_cast<uint16_t>(firstCluster), folder, false, insideDeleted); break;
    case FatType::Fat32: ScanDirectory32(firstCluster, folder, false, insideDeleted); break;
  }
  --m_depth;
}

bool CFATDrive::ReadRootArea(std::vector<uint8_t>* buffer) {
  buffer->assign(size_t{m_geometry.rootDirSectors} * BytesPerSector(), 0);
  // One request normally; only a sector size far below 512 needs more.
  for (uint32_t done = 0; done < m_geometry.rootDirSectors;) {
    const uint32_t count = std::min(m_geometry.rootDirSectors - done, kMaxSectorsPerRequest);
    if (!ReadLogicalSectors16(m_geometry.firstRootSector + done, static_cast<uint16_t>(count),
                              buffer->data() + size_t{done} * BytesPerSector())) {
      return false;
    }
    done += count;
  }
  return true;
}

bool CFATDrive::ReadDirectory(uint32_t firstCluster, bool wholeChain, std::vector<uint8_t>* buffer,
                              std::vector<uint32_t>* clusters) {
  std::vector<uint32_t>& chain = *clusters;
  chain.assign(1, firstCluster);
  const size_t maxClusters = std::max<size_t>(1, kMaxDirectoryBytes / BytesPerCluster());
  if (wholeChain) {
    std::unordered_set<uint32_t> seen{firstCluster};
    uint32_t cluster = firstCluster;
    // A chain ends at a free, reserved, bad or end-of-chain entry, at a link
    // outside the volume, at a cluster it has already passed (a loop), and
    // at a cluster of a directory above it.
    while (chain.size() < maxClusters) {
      const auto next = m_fat.Next(cluster);
      if (!next || !IsDataCluster(*next) || m_openDirClusters.count(*next) || !seen.insert(*next).second) break;
      chain.push_back(*next);
      cluster = *next;
    }
  }

  try {
    buffer->assign(chain.size() * BytesPerCluster(), 0);
  } catch (const std::bad_alloc&) {
    buffer->clear();
    return false;
  }
  // Runs of consecutive clusters are read in one request each.
  const uint32_t perRequest = MaxClustersPerRequest();
  for (size_t i = 0; i < chain.size();) {
    size_t end = i + 1;
    while (end < chain.size() && chain[end] == chain[end - 1] + 1 && end - i < perRequest) ++end;
    const uint32_t count = static_cast<uint32_t>(end - i);
    uint8_t* at = buffer->data() + i * BytesPerCluster();
    const uint32_t read = ReadClusterRunQuietly(chain[i], count, at);
    if (read < count) {
      // Read the failing cluster again the normal way, so the user hears of it.
      const size_t failed = i + read;
      if (!ReadClusters(chain[failed], 1, buffer->data() + failed * BytesPerCluster())) {
        buffer->resize(failed * BytesPerCluster());
        return false;
      }
      end = failed + 1;
    }
    i = end;
  }
  return true;
}

void CFATDrive::ScanDirectory(uint32_t firstCluster, FolderId folder, bool isTop, bool insideDeleted) {
  if (Stopped()) return;
  const FatType type = Type();
  const bool fixedRoot = isTop && type != FatType::Fat32;
  if (isTop) {
    m_scannedDirs.clear();
    m_openDirClusters.clear();
    m_dirClusters.assign(size_t{m_lastCluster} / 8 + 1, 0);
    m_depth = 0;
    m_depthReported = false;
  }

  std::vector<uint8_t> buffer;
  std::vector<uint32_t> chain;
  if (fixedRoot) {
    if (!ReadRootArea(&buffer)) {
      ReportKind(m_events, EngineEventKind::RootUnreadable);
      return;
    }
  } else {
    if (!IsDataCluster(firstCluster)) {
      // A folder entry may point anywhere; only the root must be found.
      if (isTop) ReportKind(m_events, EngineEventKind::DirectoryUnreadable);
      return;
    }
    // A folder entry that leads back into a directory above it is not
    // followed; and each folder is scanned once from outside and once from
    // inside a deleted folder at most.
    if (m_openDirClusters.count(firstCluster)) return;
    if (!m_scannedDirs.insert((uint64_t{firstCluster} << 1) | (insideDeleted ? 1 : 0)).second) return;
    if (m_depth > kMaxDirectoryDepth) {
      if (!m_depthReported) ReportKind(m_events, EngineEventKind::DirectoryUnreadable);
      m_depthReported = true;
      return;
    }
    // FAT12 and FAT16 read only the first cluster of a folder inside a
    // deleted one; FAT32 follows the chain as far as it goes.
    const bool wholeChain = type == FatType::Fat32 || !insideDeleted;
    if (!ReadDirectory(firstCluster, wholeChain, &buffer, &chain)) {
      ReportKind(m_events, EngineEventKind::DirectoryUnreadable);
    }
    m_openDirClusters.insert(chain.begin(), chain.end());
    for (size_t k = 0; k < buffer.size() / BytesPerCluster(); ++k) MarkDirCluster(chain[k]);
  }
  // The clusters stay open while the subfolders below are scanned.
  struct Close {
    std::unordered_set<uint32_t>& open;
    const std::vector<uint32_t>& chain;
    ~Close() {
      for (const uint32_t c : chain) open.erase(c);
    }
  } close{m_openDirClusters, chain};

  const size_t slotCount = buffer.size() / kSlotSize;
  if (isTop && m_progressBar) {
    size_t used = slotCount;
    for (size_t i = 0; i < slotCount; ++i) {
      if (buffer[i * kSlotSize] == kSlotEnd) {
        used = i + 1;
        break;
      }
    }
    m_progressBar->SetRange(0, static_cast<int64_t>(used));
    m_progressBar->SetStep(1);
  }

  // A subfolder of this directory, in the table.
  const auto below = [&](const std::string& name) {
    return m_folders != nullptr ? m_folders->Add(folder, name) : kUnknownFolder;
  };
  // Where slot `i` lies on the volume.
  const uint32_t bytesPerCluster = BytesPerCluster();
  const auto slotOffset = [&](size_t i) -> uint64_t {
    const uint64_t at = uint64_t{i} * kSlotSize;
    if (fixedRoot) return uint64_t{m_geometry.firstRootSector} * BytesPerSector() + at;
    const size_t k = static_cast<size_t>(at / bytesPerCluster);
    const uint32_t cluster = k < chain.size() ? chain[k] : 0;
    return uint64_t{ClusterToSector(cluster)} * BytesPerSector() + at % bytesPerCluster;
  };
  LongNameCollector longName;
  const std::span<const uint8_t> bytes(buffer);
  for (size_t i = 0; i < slotCount; ++i) {  // bounded by the directory's size
    if (isTop && m_progressBar) m_progressBar->StepIt();
    const auto slot = bytes.subspan(i * kSlotSize, kSlotSize);
    if (insideDeleted && (slot[kSlotAttribute] & kAttrNotAnEntry)) break;
    if (slot[0] == kSlotEnd) break;
    if (slot[0] == kSlotDot) continue;
    if (IsLongNamePart(slot)) {
      longName.Add(slot, i);
      continue;
    }

    const ShortEntry entry = ParseShortEntry(slot, type);
    const bool isDirectory = entry.kind == ShortKind::Directory;
    std::string name;
    const bool longNamed = longName.EndsBefore(i);
    if (entry.kind != ShortKind::Label)
      name = longNamed && longName.WholeFor(slot) ? longName.Name() : ShortDisplayName(slot);
    // The slots of a name cut short hold what is left of it: the wipe
    // erases them as well.
    const int longSlots = longNamed ? longName.parts() : 0;
    longName.Clear();

    FatEntry found;
    found.name = name;
    found.parent = folder;
    found.isDirectory = isDirectory;
    found.size = entry.size;
    found.writeDate = entry.writeDate;
    found.writeTime = entry.writeTime;
    found.createDate = entry.createDate;
    found.createTime = entry.createTime;
    found.createTenths = entry.createTenths;
    found.accessDate = entry.accessDate;
    found.attribute = entry.attribute;
    found.firstCluster = entry.firstCluster;
    found.type = type;
    found.entryOffset = slotOffset(i);
    found.folderCluster = fixedRoot ? 0 : firstCluster;
    found.longSlots = static_cast<uint8_t>(longSlots);

    bool asDeleted = entry.firstByte == kSlotDeleted;
    if (!asDeleted) {
      if (isDirectory) {
        if (IsDataCluster(entry.firstCluster)) {
          // A folder that looks live but whose chain was freed under it (a
          // tree of which only the top entry was marked deleted, or none) is
          // listed, and what it holds went with it.
          const bool freed = m_fat.IsFree(entry.firstCluster);
          found.self = below(name);
          if (freed && !name.empty()) Hand(found);
          ScanSubdirectory(entry.firstCluster, found.self, insideDeleted || freed);
        }
      } else {
        // A file that still looks live inside a deleted folder went with it.
        asDeleted = insideDeleted;
      }
    }
    if (!asDeleted) continue;
    if (!isDirectory && entry.size == 0) continue;
    if (!IsDataCluster(entry.firstCluster)) continue;
    if (isDirectory) found.self = below(name);
    // A first cluster in use now belongs to another file.
    if (m_fat.IsFree(entry.firstCluster) && !name.empty()) Hand(found);
    if (isDirectory) ScanSubdirectory(entry.firstCluster, found.self, true);
  }

  if (isTop && m_progressBar) m_progressBar->SetPosition(0);
}

}  // namespace tovane
