/*
 * Turns traces of old folders into ranked guesses at where clusters lay and how large they were.
 * For FAT, each folder yields one start per cluster size, and folders that yield the same start
 * form a candidate. For exFAT, a sample of folders votes for starts, and only the leading ones are
 * checked against a larger sample. Both paths end in SortAndCut, which orders by score and trims.
 * FatTypeOf then tells the FAT kinds apart, since FAT candidates keep the default type. No state
 * is kept between calls.
 */
#include "former/former_geometry.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tovane {
namespace {

// Folders sampled for the exFAT vote, and the set offsets they are tried
// against: the vote costs their product for every cluster size.
constexpr size_t kVoteFolders = 16;
// Bounds the work: 16 folders times 16384 offsets is at most 262144 votes for each of the 17
// cluster sizes.
constexpr size_t kVoteOffsets = 16384;
// Folders an exFAT geometry is checked with.
constexpr size_t kCheckFolders = 4096;

void SortAndCut(std::vector<GeometryCandidate>* candidates, const std::optional<FormerGeometry>& preferred,
                size_t limit) {
  // Both callers build even scores, so one extra point settles a tie but never lifts a candidate
  // over a better one.
  for (GeometryCandidate& c : *candidates)
    if (preferred && c.geometry.dataStart == preferred->dataStart && c.geometry.clusterShift == preferred->clusterShift)
      c.score += 1;
  std::stable_sort(candidates->begin(), candidates->end(),
                   [](const GeometryCandidate& a, const GeometryCandidate& b) { return a.score > b.score; });
  if (candidates->size() > limit) candidates->resize(limit);
}

// Up to `count` indices spread evenly over `total`.
std::vector<size_t> Spread(size_t total, size_t count) {
  std::vector<size_t> picked;
  if (total == 0) return picked;
  // Rounds down, so the tail may go unpicked: 40 items with a count of 16 give step 2 and indices
  // 0 to 30. `count` must not be 0.
  const size_t step = std::max<size_t>(1, total / count);
  for (size_t i = 0; i < total && picked.size() < count; i += step) picked.push_back(i);
  return picked;
}

}  // namespace

std::vector<GeometryCandidate> FatGeometryCandidates(const std::vector<FatDotTrace>& dots,
                                                     const std::vector<size_t>& among,
                                                     const std::optional<FormerGeometry>& preferred, size_t limit) {
  std::vector<GeometryCandidate> out;
  for (uint8_t shift = kMinClusterShift; shift <= kMaxFatClusterShift; ++shift) {
    std::unordered_map<uint64_t, std::vector<size_t>> byStart;
    for (const size_t i : among) {
      const FatDotTrace& d = dots[i];
      // Cluster 5 at shift 12 lies 3 x 4096 = 12288 bytes past the start, so a folder found at
      // 1060864 puts the start at 1048576.
      const uint64_t before = uint64_t{d.self - 2} << shift;
      // The start would fall before the volume, and the unsigned subtraction below would wrap.
      if (before > d.offset) continue;
      byStart[d.offset - before].push_back(i);
    }
    for (auto& [start, members] : byStart) {
      GeometryCandidate c;
      c.geometry.dataStart = start;
      c.geometry.clusterShift = shift;
      // A folder whose ".." names another folder of the same geometry is a
      // link of one tree: what a chance agreement does not have.
      std::unordered_set<uint32_t> selves;
      for (const size_t i : members) selves.insert(dots[i].self);
      int64_t links = 0;
      // A parent of 0 stands for the root, which has no "." entry to match, so it is no link.
      for (const size_t i : members) links += dots[i].parent != 0 && selves.count(dots[i].parent) != 0 ? 1 : 0;
      c.score = 4 * static_cast<int64_t>(members.size()) + 2 * links;
      // Moved only after the score has read its size; the map is dropped with this cluster size.
      c.members = std::move(members);
      out.push_back(std::move(c));
    }
  }
  SortAndCut(&out, preferred, limit);
  return out;
}

std::vector<GeometryCandidate> ExfatGeometryCandidates(const std::vector<ExfatSetTrace>& sets,
                                                       const std::optional<FormerGeometry>& preferred, size_t limit) {
  std::vector<size_t> folders;
  for (size_t i = 0; i < sets.size(); ++i)
    if (sets[i].entry.isDirectory && sets[i].entry.firstCluster >= 2) folders.push_back(i);
  std::vector<uint64_t> starts;  // every set's offset, sorted
  for (const ExfatSetTrace& s : sets) starts.push_back(s.offset);
  std::sort(starts.begin(), starts.end());
  std::vector<uint64_t> aligned;  // where a folder's cluster can begin
  // The offsets are sorted, so the cap keeps the lowest ones; setAt still searches them all.
  for (const uint64_t o : starts)
    if (o % 512 == 0 && aligned.size() < kVoteOffsets) aligned.push_back(o);
  auto setAt = [&starts](uint64_t offset) { return std::binary_search(starts.begin(), starts.end(), offset); };

  std::vector<GeometryCandidate> out;
  const std::vector<size_t> voters = Spread(folders.size(), kVoteFolders);
  const std::vector<size_t> checked = Spread(folders.size(), kCheckFolders);
  for (uint8_t shift = kMinClusterShift; shift <= kMaxExfatClusterShift; ++shift) {
    std::unordered_map<uint64_t, uint32_t> votes;
    for (const size_t v : voters) {
      const uint64_t before = uint64_t{sets[folders[v]].entry.firstCluster - 2} << shift;
      for (const uint64_t g : aligned)
        if (g >= before) ++votes[g - before];
    }
    // The most voted starts of this size, checked with every folder.
    std::vector<std::pair<uint32_t, uint64_t>> ranked;
    for (const auto& [start, n] : votes) ranked.push_back({n, start});
    // Equal votes go to the lower start, so the unordered map's order cannot change which four are
    // kept.
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<ptrdiff_t>(std::min<size_t>(4, ranked.size())),
                      ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
    ranked.resize(std::min<size_t>(4, ranked.size()));
    // Checked even without votes; if it is already among the four, the none_of test below drops
    // the repeat.
    if (preferred && preferred->clusterShift == shift) ranked.push_back({0, preferred->dataStart});
    for (const auto& [n, start] : ranked) {
      GeometryCandidate c;
      c.geometry = {FormerFileSystem::Exfat, start, shift};
      for (const size_t k : checked) {
        const size_t i = folders[k];
        if (setAt(c.geometry.ClusterOffset(sets[i].entry.firstCluster))) c.members.push_back(i);
      }
      // A start that no folder confirms stays in the list with score 0.
      c.score = 4 * static_cast<int64_t>(c.members.size());
      if (std::none_of(out.begin(), out.end(), [&](const GeometryCandidate& o) { return o.geometry == c.geometry; }))
        out.push_back(std::move(c));
    }
  }
  SortAndCut(&out, preferred, limit);
  return out;
}

FormerFileSystem FatTypeOf(const FormerGeometry& geometry, uint64_t volumeBytes, bool highWords) {
  if (highWords) return FormerFileSystem::Fat32;
  // A 64 MiB data area at shift 12 holds 16384 clusters, hence FAT16. A start at or past the
  // volume's end counts as 0 clusters.
  const uint64_t clusters = volumeBytes > geometry.dataStart ? (volumeBytes - geometry.dataStart) >> geometry.clusterShift : 0;
  // FAT's own rule: fewer than 4085 clusters is FAT12, fewer than 65525 FAT16.
  if (clusters < 4085) return FormerFileSystem::Fat12;
  if (clusters < 65525) return FormerFileSystem::Fat16;
  return FormerFileSystem::Fat32;
}

}  // namespace tovane
