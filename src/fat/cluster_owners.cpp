// Which live entries hold given clusters now: the live tree is walked and
// each entry's chain followed; only the asked clusters are remembered.

#include <map>
#include <unordered_set>
#include <utility>

#include "fat/fat_drive.h"
#include "fat/short_name.h"
#include "platform/le_reader.h"

namespace tovane {
namespace {

constexpr size_t kSlotBytes = 32;
constexpr uint8_t kAttrLongName = 0x0F;
constexpr uint8_t kAttrVolumeLabel = 0x08;
constexpr uint8_t kAttrDirectoryBit = 0x10;
// Folders nested deeper than this are not entered.
constexpr size_t kMostDepth = 256;
// Asked clusters remembered at most (a file of 4 GiB in 4 KiB clusters).
constexpr uint64_t kMostAsked = uint64_t{1} << 20;

}  // namespace

Result CFATDrive::FindClusterOwners(const std::vector<ClusterRun>& asked, std::vector<ClusterOwner>* owners) {
  owners->clear();
  std::unordered_set<uint32_t> wanted;
  for (const ClusterRun& run : asked)
    for (uint64_t k = 0; k < run.count && wanted.size() < kMostAsked; ++k)
      if (IsDataCluster(static_cast<uint32_t>(run.first + k)) && run.first + k <= UINT32_MAX)
        wanted.insert(static_cast<uint32_t>(run.first + k));
  std::map<uint32_t, std::string> found;
  // Follows a chain from `first`, noting the asked clusters it holds.
  // Bounded by the volume's clusters (a looping chain ends there).
  const auto follow = [&](uint32_t first, const std::string& path) {
    uint32_t cluster = first;
    for (uint32_t steps = 0; IsDataCluster(cluster) && steps <= m_lastCluster; ++steps) {
      if (wanted.count(cluster)) found.emplace(cluster, path);
      const auto next = m_fat.Next(cluster);
      if (!next) break;
      cluster = *next;
    }
  };

  // The directory scan's open folders are its own: kept aside while this
  // walk reads folders.
  std::unordered_set<uint32_t> scanOpen;
  scanOpen.swap(m_openDirClusters);
  struct Folder {
    uint32_t first;  // 0: the FAT12/16 root area
    std::string path;
    size_t depth;
  };
  std::vector<Folder> pending;
  std::unordered_set<uint32_t> entered;
  Result result = kOk;
  if (IsFat32()) {
    pending.push_back({RootCluster(), "", 0});
    entered.insert(RootCluster());
    follow(RootCluster(), "\\");
  } else {
    pending.push_back({0, "", 0});
  }
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> chain;
  // Bounded by the folders of the volume: each is entered once.
  while (!pending.empty()) {
    const Folder folder = std::move(pending.back());
    pending.pop_back();
    const bool read = folder.first == 0 ? ReadRootArea(&bytes) : ReadDirectory(folder.first, true, &bytes, &chain);
    if (!read && folder.first == 0) {
      result = m_lastError != kOk ? m_lastError : kErrReadFault;
      break;
    }
    // Bounded by the folder's bytes; an empty slot ends it.
    for (size_t at = 0; at + kSlotBytes <= bytes.size(); at += kSlotBytes) {
      const std::span<const uint8_t> slot(bytes.data() + at, kSlotBytes);
      if (slot[0] == 0x00) break;
      const uint8_t attributes = slot[11];
      if (slot[0] == 0xE5 || attributes == kAttrLongName || (attributes & kAttrVolumeLabel)) continue;
      const std::string name = ShortDisplayName(slot);
      if (name == "." || name == "..") continue;
      uint32_t first = LoadU16(&slot[26]);
      if (IsFat32()) first |= uint32_t{LoadU16(&slot[20])} << 16;
      const std::string path = folder.path + "\\" + name;
      follow(first, path);
      if ((attributes & kAttrDirectoryBit) && IsDataCluster(first) && folder.depth < kMostDepth &&
          entered.insert(first).second)
        pending.push_back({first, path, folder.depth + 1});
    }
  }
  m_openDirClusters.swap(scanOpen);
  // Consecutive clusters of one owner make one run.
  for (const auto& [cluster, path] : found) {
    if (!owners->empty() && owners->back().path == path && owners->back().first + owners->back().count == cluster)
      ++owners->back().count;
    else
      owners->push_back({cluster, 1, path});
  }
  return result;
}

}  // namespace tovane
