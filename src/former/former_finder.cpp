#include "former/former_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "exfat/exfat_layout.h"
#include "fat/dir_entry.h"
#include "former/former_fat_folder.h"
#include "platform/le_reader.h"
#include "platform/read_ahead.h"

namespace tovane {
namespace {

constexpr size_t kReadPiece = 4u << 20;
// FAT folders hold at most 65536 entries.
constexpr size_t kMaxFolderBytes = 65536 * kSlotSize;
// Former file systems of different geometries listed at most, and the
// geometries each is chosen among.
constexpr size_t kMaxGeometries = 4;
constexpr size_t kCandidatesTried = 8;
// Files whose data is checked for each geometry tried.
constexpr size_t kEvidenceFiles = 16;
// Folders below this depth are placed at the former volume's top.
constexpr size_t kMaxDepth = 256;
// The largest exFAT entry set: 256 entries.
constexpr size_t kMaxSetBytes = exfat::kMaxSetEntries * exfat::kEntrySize;
// A folder index that stands for the former volume's top folder.
constexpr size_t kTop = static_cast<size_t>(-1);

// How a file of a kind begins, by its name's extension.
struct Magic {
  const char* extension;
  size_t at;
  std::string_view bytes;
};
constexpr Magic kMagics[] = {
    {"jpg", 0, "\xFF\xD8\xFF"}, {"jpeg", 0, "\xFF\xD8\xFF"}, {"png", 0, "\x89PNG"},    {"gif", 0, "GIF8"},
    {"pdf", 0, "%PDF"},         {"zip", 0, "PK\x03\x04"},    {"docx", 0, "PK\x03\x04"}, {"xlsx", 0, "PK\x03\x04"},
    {"pptx", 0, "PK\x03\x04"},  {"mp4", 4, "ftyp"},          {"mov", 4, "ftyp"},        {"m4a", 4, "ftyp"},
    {"3gp", 4, "ftyp"},         {"avi", 0, "RIFF"},          {"wav", 0, "RIFF"},        {"mp3", 0, "ID3"},
    {"bmp", 0, "BM"},           {"tif", 0, "II*"},           {"cr2", 0, "II*"},         {"nef", 0, "MM"},
};

const Magic* MagicOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return nullptr;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (const Magic& m : kMagics)
    if (extension == m.extension) return &m;
  return nullptr;
}

bool IsFormerFat(uint8_t fs) {
  return fs == static_cast<uint8_t>(FormerFileSystem::Fat12) || fs == static_cast<uint8_t>(FormerFileSystem::Fat16) ||
         fs == static_cast<uint8_t>(FormerFileSystem::Fat32);
}

FatType FatTypeFor(uint8_t fs) {
  if (fs == static_cast<uint8_t>(FormerFileSystem::Fat12)) return FatType::Fat12;
  if (fs == static_cast<uint8_t>(FormerFileSystem::Fat16)) return FatType::Fat16;
  return FatType::Fat32;
}

FoundTime ExfatTime(const ExfatStamp& stamp) {
  return FoundTime::FromDos(static_cast<uint16_t>(stamp.timestamp >> 16), static_cast<uint16_t>(stamp.timestamp & 0xFFFF),
                            stamp.tenMs, stamp.utcOffset);
}

void SetFatTimes(const ShortEntry& s, EntryTimes* times) {
  times->modified = FoundTime::FromDos(s.writeDate, s.writeTime);
  // A writer that keeps no creation or access date leaves zeros.
  if (s.createDate != 0) times->created = FoundTime::FromDos(s.createDate, s.createTime, s.createTenths);
  if (s.accessDate != 0) times->accessed = FoundTime::FromDos(s.accessDate, 0);
}

// The name of a folder whose own entry is gone: its cluster, as the disk
// checkers name what they find without a name.
std::string LostFolderName(uint64_t cluster) {
  std::string digits = std::to_string(cluster);
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  return "DIR" + digits;
}

}  // namespace

// A folder of the former tree: its row and where it hangs.
struct FormerVolumeFinder::Folder {
  FoundEntry row;
  size_t parent = kTop;
  FolderId id = kRootFolder;
};

// A file of the former tree.
struct FormerVolumeFinder::Entry {
  FoundEntry row;
  size_t folder = kTop;
  uint64_t dataOffset = 0;
};

struct FormerVolumeFinder::Listing {
  std::vector<Folder> folders;
  std::vector<Entry> files;
};

FormerVolumeFinder::FormerVolumeFinder(VolumeHandle volume, FileSystemEngine* engine, EventSink* events)
    : volume_(std::move(volume)), engine_(engine), events_(events) {}

Result FormerVolumeFinder::Open(VolumeHandle volume, FileSystemEngine* engine, EventSink* events,
                                std::unique_ptr<EntryFinder>* out) {
  out->reset();
  if (!volume || engine == nullptr) return kOk;
  out->reset(new FormerVolumeFinder(std::move(volume), engine, events));
  return kOk;
}

bool FormerVolumeFinder::Owns(const FoundEntry& entry) const {
  const auto* key = std::get_if<FormerEntryKey>(&entry.key);
  return key != nullptr && (IsFormerFat(key->fileSystem) || key->fileSystem == static_cast<uint8_t>(FormerFileSystem::Exfat));
}

bool FormerVolumeFinder::EntryOffset(const FoundEntry& entry, uint64_t* offset) const {
  const auto* key = std::get_if<FormerEntryKey>(&entry.key);
  if (key == nullptr || !Owns(entry) || (key->extra & FormerEntryKey::kNoEntryOfItsOwn) != 0) return false;
  *offset = key->entryOffset;
  return true;
}

bool FormerVolumeFinder::LoadArea() {
  areaKnown_ = engine_->GetDataArea(&area_) == kOk && area_.map != nullptr && area_.clusterBytes != 0;
  return areaKnown_;
}

bool FormerVolumeFinder::FreeAt(uint64_t offset, uint64_t* span) const {
  *span = 1;
  if (!areaKnown_) return false;
  if (offset < area_.lowOffset) {
    *span = area_.lowOffset - offset;
    if (!area_.usedBeforeKnown) return false;
    for (const DataArea::Range& r : area_.usedBefore) {
      if (offset >= r.offset && offset - r.offset < r.length) {
        *span = r.length - (offset - r.offset);
        return false;
      }
      if (r.offset > offset) *span = std::min(*span, r.offset - offset);
    }
    return true;
  }
  const uint64_t index = (offset - area_.lowOffset) / area_.clusterBytes;
  const uint64_t cluster = area_.map->Low() + index;
  *span = area_.clusterBytes - (offset - area_.lowOffset) % area_.clusterBytes;
  if (cluster > area_.map->High()) {
    *span = UINT64_MAX / 2;
    return false;
  }
  return area_.map->IsFree(cluster);
}

void FormerVolumeFinder::ExamineFree(uint64_t offset, std::span<const uint8_t> bytes) {
  // Only what is free now: what the present file system holds is its own.
  size_t at = 0;
  while (at < bytes.size()) {  // every turn moves on by at least one byte
    uint64_t span = 0;
    const bool free = FreeAt(offset + at, &span);
    size_t run = static_cast<size_t>(std::min<uint64_t>(span, bytes.size() - at));
    if (!free) {
      at += run;
      continue;
    }
    // Consecutive free clusters are examined as one piece, so that an entry
    // set across two of them is seen whole.
    size_t end = at + run;
    while (end < bytes.size()) {
      uint64_t more = 0;
      if (!FreeAt(offset + end, &more)) break;
      end += static_cast<size_t>(std::min<uint64_t>(more, bytes.size() - end));
    }
    traces_.Examine(offset + at, bytes.subspan(at, end - at));
    at = end;
  }
}

void FormerVolumeFinder::OnVolumeBytes(uint64_t offset, std::span<const uint8_t> bytes) {
  if (!tracesFresh_) {
    traces_.Clear();
    tracesFresh_ = true;
    LoadArea();
  }
  if (offset % 512 != 0) return;
  ExamineFree(offset, bytes);
}

Result FormerVolumeFinder::ReadFreeSpace(ScanContext& context, bool clustersShown) {
  std::vector<ByteRange> ranges;
  const uint64_t volumeBytes = volume_->Size();
  // The bytes before the data area that the present file system leaves
  // alone: the engine's scan does not read them.
  if (area_.usedBeforeKnown) {
    for (uint64_t at = 0; at < area_.lowOffset;) {  // every turn moves on
      uint64_t span = 0;
      const bool free = FreeAt(at, &span);
      span = std::min(span, area_.lowOffset - at);
      if (free) ranges.push_back({at, span});
      at += span;
    }
  }
  if (!clustersShown) {
    const ClusterMap& map = *area_.map;
    uint64_t runStart = 0;
    uint64_t runLength = 0;
    for (uint64_t c = map.Low(); c <= map.High(); ++c) {  // bounded by the present file system's clusters
      if (context.Stopped()) return kOk;
      const uint64_t at = area_.lowOffset + (c - map.Low()) * area_.clusterBytes;
      if (volumeBytes != 0 && at >= volumeBytes) break;
      if (!map.IsFree(c)) continue;
      if (runLength != 0 && runStart + runLength == at) {
        runLength += area_.clusterBytes;
      } else {
        if (runLength != 0) ranges.push_back({runStart, runLength});
        runStart = at;
        runLength = area_.clusterBytes;
      }
    }
    if (runLength != 0) ranges.push_back({runStart, runLength});
  }
  for (ByteRange& r : ranges)
    if (volumeBytes != 0) r.length = std::min(r.length, volumeBytes > r.offset ? volumeBytes - r.offset : 0);
  std::erase_if(ranges, [](const ByteRange& r) { return r.length == 0; });
  if (ranges.empty()) return kOk;
  ReadAhead reader(*volume_, std::move(ranges), kReadPiece, 2, 512);
  ReadPiece piece;
  while (reader.Next(&piece)) {  // bounded by the ranges
    if (context.Stopped()) break;
    if (piece.result == kOk) traces_.Examine(piece.volumeOffset, std::span<const uint8_t>(piece.bytes.data(), piece.length));
    // A piece that cannot be read holds nothing to find; the engine's own
    // scan has told of bad areas.
    reader.Recycle(std::move(piece));
  }
  return kOk;
}

Result FormerVolumeFinder::ReadBytes(uint64_t offset, size_t length, std::vector<uint8_t>* out) const {
  // Raw volumes read whole sectors at sector offsets.
  const uint64_t sector = std::max<uint32_t>(512, volume_->SectorSize());
  const uint64_t from = offset - offset % sector;
  const uint64_t end = offset + length;
  uint64_t to = (end + sector - 1) / sector * sector;
  const uint64_t size = volume_->Size();
  if (size != 0 && to > size) to = size - size % sector;
  out->clear();
  if (to <= offset) return kErrHandleEof;
  std::vector<uint8_t> whole(static_cast<size_t>(to - from));
  if (const Result r = volume_->ReadAt(from, whole.data(), whole.size()); r != kOk) return r;
  const size_t skip = static_cast<size_t>(offset - from);
  const size_t have = std::min<size_t>(length, whole.size() - skip);
  out->assign(whole.begin() + static_cast<ptrdiff_t>(skip), whole.begin() + static_cast<ptrdiff_t>(skip + have));
  return have == length ? kOk : kErrHandleEof;
}

Result FormerVolumeFinder::WriteZeros(uint64_t offset, uint64_t length) {
  const uint64_t sector = std::max<uint32_t>(512, volume_->SectorSize());
  // Bounded by the length: every turn writes at least one sector.
  while (length > 0) {
    const uint64_t from = offset - offset % sector;
    const uint64_t piece = std::min<uint64_t>(length, std::max<uint64_t>(sector, kReadPiece) - (offset - from));
    const uint64_t to = (offset + piece + sector - 1) / sector * sector;
    std::vector<uint8_t> bytes(static_cast<size_t>(to - from));
    // The sectors at either end keep what lies outside the range.
    if (from != offset || to != offset + piece) {
      if (const Result r = volume_->ReadAt(from, bytes.data(), bytes.size()); r != kOk) return r;
    }
    std::fill_n(bytes.begin() + static_cast<ptrdiff_t>(offset - from), static_cast<ptrdiff_t>(piece), uint8_t{0});
    if (const Result r = volume_->WriteAt(from, bytes.data(), bytes.size()); r != kOk) return r;
    offset += piece;
    length -= piece;
  }
  return kOk;
}

Recoverability FormerVolumeFinder::Judge(uint64_t offset, uint64_t bytes) const {
  Recoverability r;
  if (!areaKnown_) {
    r.state = RecoverState::Unknown;
    return r;
  }
  const uint64_t volumeBytes = volume_->Size();
  ClusterTally tally;
  uint64_t past = 0;
  // Bounded by the bytes: every turn moves on by a piece of them.
  for (uint64_t at = offset, left = bytes; left > 0;) {
    if (volumeBytes != 0 && at >= volumeBytes) {
      past = left;
      break;
    }
    uint64_t span = 0;
    const bool free = FreeAt(at, &span);
    const uint64_t piece = std::min(span, left);
    tally.Add(1, free ? 0 : 1, free ? 0 : piece, piece);
    at += piece;
    left -= piece;
  }
  r = tally.Judge();
  if (past > 0) {
    r.ranOffEnd = true;
    r.overwrittenBytes += past;
    r.dataBytes += past;
    if (r.state == RecoverState::Intact) r.state = tally.Clusters() == 0 ? RecoverState::Overwritten : RecoverState::Partial;
  }
  return r;
}

std::vector<uint8_t> FormerVolumeFinder::ReadFatFolder(const FormerGeometry& geometry, uint64_t offset, bool first) {
  std::vector<uint8_t> folder;
  std::vector<uint8_t> cluster;
  const uint64_t size = geometry.ClusterBytes();
  // Without the old FAT a folder is taken to go on in the clusters after
  // its first while they are free now and hold a folder's slots.
  for (uint64_t at = offset; folder.size() + size <= kMaxFolderBytes; at += size) {
    uint64_t span = 0;
    if (at != offset && !FreeAt(at, &span)) break;
    if (ReadBytes(at, static_cast<size_t>(size), &cluster) != kOk) break;
    size_t sane = 0;
    const FolderSlots slots = CheckFolderSlots(cluster, first && at == offset, &sane);
    // What comes before a slot no folder holds is kept; the folder ends there.
    folder.insert(folder.end(), cluster.begin(), cluster.begin() + static_cast<ptrdiff_t>(sane));
    if (slots != FolderSlots::More) break;
  }
  return folder;
}

int64_t FormerVolumeFinder::Evidence(const FormerGeometry& geometry, const std::vector<Entry>& files) {
  int64_t score = 0;
  const uint64_t volumeBytes = volume_->Size();
  size_t checked = 0;
  std::vector<uint8_t> head;
  for (const Entry& f : files) {
    if (checked == kEvidenceFiles) break;
    const auto* key = std::get_if<FormerEntryKey>(&f.row.key);
    if (key == nullptr || key->firstCluster < 2 || f.row.size == 0) continue;
    const uint64_t at = geometry.ClusterOffset(key->firstCluster);
    // Data past the volume's end: the geometry cannot be.
    if (volumeBytes != 0 && (at >= volumeBytes || f.row.size > volumeBytes - at)) {
      score -= 4;
      ++checked;
      continue;
    }
    const Magic* magic = MagicOf(f.row.name);
    if (magic == nullptr) continue;
    ++checked;
    if (ReadBytes(at, 16, &head) != kOk) continue;
    const bool match = head.size() >= magic->at + magic->bytes.size() &&
                       std::memcmp(head.data() + magic->at, magic->bytes.data(), magic->bytes.size()) == 0;
    score += match ? 3 : -1;
  }
  return score;
}

std::vector<GeometryCandidate> FormerVolumeFinder::ChooseFatGeometries() {
  std::vector<GeometryCandidate> chosen;
  const std::vector<FatDotTrace>& dots = traces_.Dots();
  std::vector<size_t> left(dots.size());
  for (size_t i = 0; i < left.size(); ++i) left[i] = i;
  std::optional<FormerGeometry> preferred;
  if (areaKnown_ && area_.clusterBytes >= 512 && (area_.clusterBytes & (area_.clusterBytes - 1)) == 0 &&
      area_.map->Low() == 2) {
    FormerGeometry g;
    g.dataStart = area_.lowOffset;
    g.clusterShift = static_cast<uint8_t>(std::countr_zero(area_.clusterBytes));
    preferred = g;
  }
  // Bounded: every turn takes at least one folder out of those left.
  while (!left.empty() && chosen.size() < kMaxGeometries) {
    std::vector<GeometryCandidate> candidates = FatGeometryCandidates(dots, left, preferred, kCandidatesTried);
    if (candidates.empty()) break;
    // The data each candidate places: the files of a few of its folders.
    for (GeometryCandidate& c : candidates) {
      std::vector<Entry> files;
      for (size_t k = 0; k < c.members.size() && k < 4; ++k) {
        std::vector<uint8_t> bytes;
        if (ReadBytes(dots[c.members[k]].offset, static_cast<size_t>(std::min<uint64_t>(c.geometry.ClusterBytes(), 4096)),
                      &bytes) != kOk)
          continue;
        for (const FormerFatSlot& s : ReadFolderSlots(bytes, dots[c.members[k]].highWords ? FatType::Fat32 : FatType::Fat16)) {
          if (s.entry.kind != ShortKind::File) continue;
          Entry e;
          e.row.name = s.name;
          e.row.size = s.entry.size;
          e.row.key = FormerEntryKey{0, 0, 0, 0, 0, s.entry.firstCluster};
          files.push_back(std::move(e));
        }
      }
      c.score = c.score * 4 + Evidence(c.geometry, files);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const GeometryCandidate& a, const GeometryCandidate& b) { return a.score > b.score; });
    GeometryCandidate best = std::move(candidates.front());
    // A second file system must show itself in more than one folder.
    if (!chosen.empty() && best.members.size() < 2) break;
    std::unordered_set<size_t> taken(best.members.begin(), best.members.end());
    std::erase_if(left, [&taken](size_t i) { return taken.count(i) != 0; });
    chosen.push_back(std::move(best));
  }
  return chosen;
}

std::optional<GeometryCandidate> FormerVolumeFinder::ChooseExfatGeometry() {
  const std::vector<ExfatSetTrace>& sets = traces_.Sets();
  if (sets.empty()) return std::nullopt;
  std::optional<FormerGeometry> preferred;
  if (areaKnown_ && area_.clusterBytes >= 512 && (area_.clusterBytes & (area_.clusterBytes - 1)) == 0 &&
      area_.map->Low() == 2)
    preferred = FormerGeometry{FormerFileSystem::Exfat, area_.lowOffset,
                               static_cast<uint8_t>(std::countr_zero(area_.clusterBytes))};
  std::vector<GeometryCandidate> candidates = ExfatGeometryCandidates(sets, preferred, kCandidatesTried);
  if (candidates.empty()) return std::nullopt;
  std::vector<Entry> files;
  for (size_t i = 0; i < sets.size() && files.size() < 4 * kEvidenceFiles; ++i) {
    const ExfatEntry& x = sets[i].entry;
    if (x.isDirectory || x.dataLength == 0 || MagicOf(x.name) == nullptr) continue;
    Entry e;
    e.row.name = x.name;
    e.row.size = x.dataLength;
    e.row.key = FormerEntryKey{0, 0, 0, 0, 0, x.firstCluster};
    files.push_back(std::move(e));
  }
  for (GeometryCandidate& c : candidates) c.score = c.score * 4 + Evidence(c.geometry, files);
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const GeometryCandidate& a, const GeometryCandidate& b) { return a.score > b.score; });
  // Sets whose data no geometry places where it begins are no former volume's.
  if (candidates.front().score <= 0) return std::nullopt;
  return std::move(candidates.front());
}

void FormerVolumeFinder::ListFat(const GeometryCandidate& chosen, Listing* listing) {
  const FormerGeometry& g = chosen.geometry;
  const std::vector<FatDotTrace>& dots = traces_.Dots();
  bool highWords = false;
  for (const size_t i : chosen.members) highWords = highWords || dots[i].highWords;
  const FormerFileSystem fs = FatTypeOf(g, volume_->Size(), highWords);
  const FatType type = FatTypeFor(static_cast<uint8_t>(fs));
  const size_t base = listing->folders.size();

  auto keyOf = [&](uint64_t entryOffset, uint8_t extra, uint32_t firstCluster) {
    return FormerEntryKey{static_cast<uint8_t>(fs), entryOffset, g.dataStart, g.clusterShift, extra, firstCluster};
  };
  // The slots of each folder, and of the top folder where it survives.
  struct Slot {
    FormerFatSlot slot;
    size_t holder;  // folder index, or kTop
    uint64_t offset;
  };
  std::vector<Slot> slots;
  std::unordered_map<uint32_t, size_t> folderOf;  // first cluster -> folder index
  for (const size_t i : chosen.members) {
    const FatDotTrace& d = dots[i];
    if (folderOf.count(d.self) != 0) continue;  // the same folder twice: a copy of a cluster
    const size_t index = listing->folders.size();
    folderOf[d.self] = index;
    Folder folder;
    std::vector<uint8_t> bytes = ReadFatFolder(g, d.offset, true);
    folder.row.key = keyOf(d.offset, FormerEntryKey::kNoEntryOfItsOwn, d.self);
    folder.row.name = LostFolderName(d.self);
    folder.row.isFolder = true;
    folder.row.attributes = kAttrDirectory;
    if (bytes.size() >= kSlotSize) SetFatTimes(ParseShortEntry(bytes, type), &folder.row.times);
    folder.row.state = Judge(d.offset, g.ClusterBytes());
    listing->folders.push_back(std::move(folder));
    for (FormerFatSlot& s : ReadFolderSlots(bytes, type)) {
      const uint64_t at = d.offset + s.offset;
      slots.push_back({std::move(s), index, at});
    }
  }
  // The top folder: FAT32's first cluster, FAT12's and FAT16's fixed area
  // before the data. Taken only where a folder found names it as parent.
  {
    std::vector<uint8_t> bytes;
    uint64_t at = 0;
    if (type == FatType::Fat32) {
      if (folderOf.count(2) == 0) {
        at = g.dataStart;
        bytes = ReadFatFolder(g, at, false);
      }
    } else if (g.dataStart >= 512 * kSlotSize) {
      at = g.dataStart - 512 * kSlotSize;
      if (ReadBytes(at, 512 * kSlotSize, &bytes) != kOk || CheckFolderSlots(bytes, false) == FolderSlots::Foreign)
        bytes.clear();
    }
    std::vector<Slot> top;
    bool named = false;
    for (FormerFatSlot& s : ReadFolderSlots(bytes, type)) {
      if (s.entry.kind == ShortKind::Directory)
        named = named || std::any_of(chosen.members.begin(), chosen.members.end(), [&](size_t i) {
                  return dots[i].self == s.entry.firstCluster && dots[i].parent == 0;
                });
      const uint64_t offset = at + s.offset;
      top.push_back({std::move(s), kTop, offset});
    }
    // A FAT32 top folder must be free now too: the present file system's
    // own may lie just there.
    uint64_t span = 0;
    if (named && (type != FatType::Fat32 || FreeAt(at, &span)))
      slots.insert(slots.end(), std::make_move_iterator(top.begin()), std::make_move_iterator(top.end()));
  }

  // Folders take their names from the entries that name their clusters.
  std::unordered_set<uint32_t> named;
  for (Slot& s : slots) {
    const ShortEntry& e = s.slot.entry;
    Entry file;
    file.row.name = s.slot.name;
    file.row.attributes = e.attribute;
    SetFatTimes(e, &file.row.times);
    file.row.key = keyOf(s.offset, s.slot.longSlots, e.firstCluster);
    if (e.kind == ShortKind::Directory) {
      const auto it = folderOf.find(e.firstCluster);
      if (it != folderOf.end() && it->second != s.holder && named.insert(e.firstCluster).second) {
        Folder& folder = listing->folders[it->second];
        folder.row.key = file.row.key;
        folder.row.name = file.row.name;
        folder.row.attributes = file.row.attributes;
        folder.row.times = file.row.times;
        folder.parent = s.holder;
        continue;
      }
      if (it != folderOf.end()) continue;
      // A folder whose clusters are gone: listed, with nothing in it.
      Folder folder;
      folder.row = std::move(file.row);
      folder.row.isFolder = true;
      folder.row.state = e.firstCluster >= 2 ? Judge(g.ClusterOffset(e.firstCluster), g.ClusterBytes()) : Recoverability{};
      folder.parent = s.holder;
      listing->folders.push_back(std::move(folder));
      continue;
    }
    file.row.size = e.size;
    file.folder = s.holder;
    if (e.firstCluster >= 2) {
      file.dataOffset = g.ClusterOffset(e.firstCluster);
      file.row.state = Judge(file.dataOffset, e.size);
      // Without the old FAT the data is taken to lie in one piece.
      if (e.size > g.ClusterBytes()) file.row.notes |= kNoteDataGuessed;
    }
    listing->files.push_back(std::move(file));
  }
  // Folders whose entry is gone hang where their ".." leads.
  for (const size_t i : chosen.members) {
    const FatDotTrace& d = dots[i];
    const auto it = folderOf.find(d.self);
    if (it == folderOf.end() || named.count(d.self) != 0 || it->second < base) continue;
    const auto parent = folderOf.find(d.parent);
    listing->folders[it->second].parent = parent == folderOf.end() ? kTop : parent->second;
  }
}

void FormerVolumeFinder::ListExfat(const GeometryCandidate& chosen, Listing* listing) {
  const FormerGeometry& g = chosen.geometry;
  const std::vector<ExfatSetTrace>& sets = traces_.Sets();
  auto keyOf = [&](uint64_t entryOffset, uint8_t extra, uint32_t firstCluster) {
    return FormerEntryKey{static_cast<uint8_t>(FormerFileSystem::Exfat), entryOffset, g.dataStart, g.clusterShift,
                          extra, firstCluster};
  };
  // Each folder's clusters, in one piece from its first (without the old
  // FAT), as byte ranges sorted by their start.
  struct Range {
    uint64_t from, to;
    size_t folder;
  };
  std::vector<Range> ranges;
  std::vector<size_t> folderOfSet(sets.size(), kTop);
  for (size_t i = 0; i < sets.size(); ++i) {
    const ExfatEntry& x = sets[i].entry;
    if (!x.isDirectory) continue;
    Folder folder;
    folder.row.key = keyOf(sets[i].offset, 0, x.firstCluster);
    folder.row.name = x.name;
    folder.row.isFolder = true;
    folder.row.attributes = x.attributes;
    folder.row.times.created = ExfatTime(x.created);
    folder.row.times.modified = ExfatTime(x.modified);
    folder.row.times.accessed = ExfatTime(x.accessed);
    if (x.firstCluster >= 2) {
      const uint64_t from = g.ClusterOffset(x.firstCluster);
      const uint64_t bytes = std::max<uint64_t>(g.ClusterBytes(), std::min<uint64_t>(x.dataLength, exfat::kMaxDirectoryBytes));
      folder.row.state = Judge(from, g.ClusterBytes());
      ranges.push_back({from, from + (bytes + g.ClusterBytes() - 1) / g.ClusterBytes() * g.ClusterBytes(),
                        listing->folders.size()});
    }
    folderOfSet[i] = listing->folders.size();
    listing->folders.push_back(std::move(folder));
  }
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.from < b.from; });
  auto holderOf = [&](uint64_t offset) -> size_t {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), offset, [](uint64_t o, const Range& r) { return o < r.from; });
    // Overlapping ranges (a damaged folder's length): the nearest start wins.
    if (it == ranges.begin()) return kTop;
    --it;
    return offset < it->to ? it->folder : kTop;
  };
  std::unordered_set<uint64_t> rootClusters;
  for (const uint64_t mark : traces_.RootMarks()) rootClusters.insert(g.ClusterAt(mark));
  std::map<uint64_t, size_t> lost;  // cluster -> folder made for its sets
  auto placeOf = [&](uint64_t offset, size_t self) -> size_t {
    size_t holder = holderOf(offset);
    if (holder == self) holder = kTop;
    if (holder != kTop) return holder;
    const uint64_t cluster = g.ClusterAt(offset);
    if (cluster < 2 || rootClusters.count(cluster) != 0) return kTop;
    auto [it, added] = lost.try_emplace(cluster, listing->folders.size());
    if (added) {
      Folder folder;
      folder.row.key = keyOf(g.ClusterOffset(cluster), FormerEntryKey::kNoEntryOfItsOwn, static_cast<uint32_t>(cluster));
      folder.row.name = LostFolderName(cluster);
      folder.row.isFolder = true;
      folder.row.attributes = exfat::kAttrDirectory;
      folder.row.state = Judge(g.ClusterOffset(cluster), g.ClusterBytes());
      listing->folders.push_back(std::move(folder));
    }
    return it->second;
  };
  for (size_t i = 0; i < sets.size(); ++i) {
    const ExfatEntry& x = sets[i].entry;
    if (x.isDirectory) {
      const size_t place = placeOf(sets[i].offset, folderOfSet[i]);
      listing->folders[folderOfSet[i]].parent = place;
      continue;
    }
    Entry file;
    file.row.key = keyOf(sets[i].offset, 0, x.firstCluster);
    file.row.name = x.name;
    file.row.attributes = x.attributes;
    file.row.size = x.dataLength;
    file.row.times.created = ExfatTime(x.created);
    file.row.times.modified = ExfatTime(x.modified);
    file.row.times.accessed = ExfatTime(x.accessed);
    if (x.firstCluster >= 2) {
      file.dataOffset = g.ClusterOffset(x.firstCluster);
      file.row.state = Judge(file.dataOffset, std::min(x.validDataLength, x.dataLength));
      if (!x.noFatChain && std::min(x.validDataLength, x.dataLength) > g.ClusterBytes()) file.row.notes |= kNoteDataGuessed;
    }
    file.folder = placeOf(sets[i].offset, kTop);
    listing->files.push_back(std::move(file));
  }
}

void FormerVolumeFinder::Emit(Listing& listing, ScanContext& context) {
  std::vector<Folder>& folders = listing.folders;
  // Parents first; a folder in a loop of parents, or deeper than the limit,
  // hangs at the top. Each folder's depth is found once.
  std::vector<size_t> depth(folders.size(), 0);
  std::vector<uint8_t> state(folders.size(), 0);  // 0 new, 1 on the walk, 2 placed
  for (size_t i = 0; i < folders.size(); ++i) {
    std::vector<size_t> walk;
    size_t at = i;
    // Bounded: each folder goes on the walk once.
    while (at != kTop && state[at] == 0) {
      state[at] = 1;
      walk.push_back(at);
      at = folders[at].parent;
    }
    if (at != kTop && state[at] == 1) {
      folders[at].parent = kTop;  // a loop: broken where it closed
      at = kTop;
    }
    size_t d = at == kTop ? 0 : depth[at] + 1;
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
      if (folders[*it].parent == kTop || d >= kMaxDepth) {
        folders[*it].parent = kTop;
        d = 0;
      }
      depth[*it] = d++;
      state[*it] = 2;
    }
  }
  std::vector<size_t> order(folders.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&depth](size_t a, size_t b) { return depth[a] < depth[b]; });
  for (const size_t i : order) {
    if (context.Stopped()) return;
    Folder& f = folders[i];
    const FolderId parent = f.parent == kTop ? kFormerFolder : folders[f.parent].id;
    f.id = context.folders.Add(parent, f.row.name);
    FoundEntry row = f.row;
    row.parent = parent;
    row.self = f.id;
    context.found.OnFound(row);
  }
  for (Entry& e : listing.files) {
    if (context.Stopped()) return;
    e.row.parent = e.folder == kTop ? kFormerFolder : folders[e.folder].id;
    context.found.OnFound(e.row);
  }
}

Result FormerVolumeFinder::Scan(ScanDepth depth, ScanContext& context) {
  if (depth != ScanDepth::Deep) return kOk;
  const bool shown = context.bytesShown && tracesFresh_;
  if (!shown) traces_.Clear();
  tracesFresh_ = false;
  if (!LoadArea()) return kOk;  // nothing to tell free from used by
  if (const Result r = ReadFreeSpace(context, shown); r != kOk) return r;
  if (context.Stopped()) return kOk;
  Listing listing;
  for (const GeometryCandidate& chosen : ChooseFatGeometries()) ListFat(chosen, &listing);
  if (const auto chosen = ChooseExfatGeometry()) ListExfat(*chosen, &listing);
  Emit(listing, context);
  return kOk;
}

Result FormerVolumeFinder::Reread(const FormerEntryKey& key, bool isFolder, EntryData* data, uint64_t* validBytes,
                                  uint32_t* entryBytes) {
  *data = EntryData{};
  data->isFolder = isFolder;
  *validBytes = 0;
  *entryBytes = 0;
  if (key.clusterShift < kMinClusterShift || key.clusterShift > kMaxExfatClusterShift || key.dataStart % 512 != 0)
    return kErrInvalidParameter;
  std::vector<uint8_t> bytes;
  if (IsFormerFat(key.fileSystem)) {
    if (const Result r = ReadBytes(key.entryOffset, kSlotSize, &bytes); r != kOk) return r;
    if ((key.extra & FormerEntryKey::kNoEntryOfItsOwn) != 0) {
      std::vector<uint8_t> two;
      FatDotTrace dot;
      if (ReadBytes(key.entryOffset, 2 * kSlotSize, &two) != kOk || !ReadFatDotEntries(two, &dot) ||
          dot.self != key.firstCluster || !isFolder)
        return kResultVolumeChanged;
      *entryBytes = 0;
      return kOk;
    }
    const ShortEntry e = ParseShortEntry(bytes, FatTypeFor(key.fileSystem));
    if (bytes[0] == kSlotEnd || bytes[0] == kSlotDeleted || e.firstCluster != key.firstCluster ||
        (e.kind == ShortKind::Directory) != isFolder)
      return kResultVolumeChanged;
    data->size = isFolder ? 0 : e.size;
    *validBytes = data->size;
    *entryBytes = static_cast<uint32_t>(kSlotSize * (1u + (key.extra & 0x1F)));
    uint64_t written = 0;
    if (FoundTimeForRestore(FoundTime::FromDos(e.writeDate, e.writeTime), &written)) data->times.lastWrite = written;
    data->createAttributes = e.attribute & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive);
    if (data->createAttributes == 0) data->createAttributes = 0x80;
    data->dataGuessed = !isFolder && data->size > (uint64_t{1} << key.clusterShift);
    return kOk;
  }
  if (key.fileSystem != static_cast<uint8_t>(FormerFileSystem::Exfat)) return kErrInvalidParameter;
  if ((key.extra & FormerEntryKey::kNoEntryOfItsOwn) != 0) return isFolder ? kOk : kResultVolumeChanged;
  if (const Result r = ReadBytes(key.entryOffset, kMaxSetBytes, &bytes); r != kOk && r != kErrHandleEof) return r;
  ExfatEntry x;
  if (!ReadExfatSetTrace(bytes, &x) || x.firstCluster != key.firstCluster || x.isDirectory != isFolder)
    return kResultVolumeChanged;
  data->size = isFolder ? 0 : x.dataLength;
  *validBytes = std::min(x.validDataLength, x.dataLength);
  *entryBytes = x.setEntries * static_cast<uint32_t>(exfat::kEntrySize);
  FileTimes times;
  uint64_t t = 0;
  if (FoundTimeForRestore(ExfatTime(x.created), &t)) times.creation = t;
  if (FoundTimeForRestore(ExfatTime(x.modified), &t)) times.lastWrite = t;
  if (FoundTimeForRestore(ExfatTime(x.accessed), &t)) times.lastAccess = t;
  data->times = times;
  data->dataGuessed = !isFolder && !x.noFatChain && *validBytes > (uint64_t{1} << key.clusterShift);
  return kOk;
}

Result FormerVolumeFinder::ReadEntry(const FoundEntry& entry, EntryData* data) {
  const auto* key = std::get_if<FormerEntryKey>(&entry.key);
  if (key == nullptr) return kErrInvalidParameter;
  uint64_t valid = 0;
  uint32_t entryBytes = 0;
  return Reread(*key, entry.isFolder, data, &valid, &entryBytes);
}

Result FormerVolumeFinder::CopyData(const FoundEntry& entry, const EntryData&, DataSink& out, Progress* progress) {
  const auto* key = std::get_if<FormerEntryKey>(&entry.key);
  if (key == nullptr) return kErrInvalidParameter;
  EntryData data;
  uint64_t valid = 0;
  uint32_t entryBytes = 0;
  if (const Result r = Reread(*key, entry.isFolder, &data, &valid, &entryBytes); r != kOk) return r;
  if (data.isFolder || data.size == 0) return kOk;
  if (key->firstCluster < 2) return kErrInvalidParameter;
  const FormerGeometry g{FormerFileSystem::Fat32, key->dataStart, key->clusterShift};
  const uint64_t start = g.ClusterOffset(key->firstCluster);
  if (progress != nullptr) progress->SetPosition(0);
  std::vector<uint8_t> piece;
  uint64_t done = 0;
  // Bounded by the valid bytes: every turn writes a piece of them, or ends.
  while (done < valid) {
    const size_t length = static_cast<size_t>(std::min<uint64_t>(valid - done, kReadPiece));
    const Result r = ReadBytes(start + done, length, &piece);
    if (!piece.empty()) {
      if (const Result w = out.Write(piece.data(), piece.size()); w != kOk) return w;
      done += piece.size();
    }
    // The data runs into the volume's end: what there was is written, and
    // the entry's state says so.
    if (r == kErrHandleEof) return kOk;
    if (r != kOk) return r;
    if (progress != nullptr) progress->SetPosition(static_cast<int64_t>(std::min<uint64_t>(done, INT32_MAX)));
  }
  // exFAT: nothing past the valid data length was written; it reads as zeros.
  const std::vector<uint8_t> zeros(static_cast<size_t>(std::min<uint64_t>(data.size - valid, kReadPiece)), 0);
  for (uint64_t left = data.size - valid; left > 0;) {  // bounded by the size
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
    if (const Result w = out.Write(zeros.data(), n); w != kOk) return w;
    left -= n;
  }
  return kOk;
}

Result FormerVolumeFinder::CopyStream(const FoundEntry&, const std::string&, DataSink&) { return kErrNotSupported; }

Result FormerVolumeFinder::BeginWipe(VolumeHandle writable) {
  volume_ = std::move(writable);
  // The engine has read its allocation again: what is free is judged anew.
  return LoadArea() ? kOk : kResultVolumeDamaged;
}

Result FormerVolumeFinder::WipeEntry(const FoundEntry& entry, Progress*) {
  const auto* key = std::get_if<FormerEntryKey>(&entry.key);
  if (key == nullptr) return kErrInvalidParameter;
  EntryData data;
  uint64_t valid = 0;
  uint32_t entryBytes = 0;
  if (const Result r = Reread(*key, entry.isFolder, &data, &valid, &entryBytes); r != kOk)
    return r == kResultVolumeChanged ? kResultRecordUnusable : r;
  const FormerGeometry g{FormerFileSystem::Fat32, key->dataStart, key->clusterShift};
  // Zeros only where the present file system leaves the bytes free: what it
  // holds now is a live file's.
  auto zeroFree = [&](uint64_t offset, uint64_t length) -> Result {
    const uint64_t volumeBytes = volume_->Size();
    // Bounded by the length: every turn moves on by a piece of it.
    for (uint64_t at = offset, end = offset + length; at < end;) {
      if (volumeBytes != 0 && at >= volumeBytes) break;
      uint64_t span = 0;
      const bool free = FreeAt(at, &span);
      const uint64_t piece = std::min(span, end - at);
      if (free) {
        if (const Result r = WriteZeros(at, piece); r != kOk) return r;
      }
      at += piece;
    }
    return kOk;
  };
  // The data: a file's clusters, a folder's first (which lists what it held).
  if (key->firstCluster >= 2) {
    const uint64_t clusters = entry.isFolder ? 1 : (data.size + g.ClusterBytes() - 1) >> key->clusterShift;
    if (const Result r = zeroFree(g.ClusterOffset(key->firstCluster), clusters << key->clusterShift); r != kOk) return r;
  }
  // The entry: FAT's slot with its long-name slots before it, exFAT's set.
  if (entryBytes == 0) return kOk;
  const uint64_t from = IsFormerFat(key->fileSystem) ? key->entryOffset + kSlotSize - entryBytes : key->entryOffset;
  if (IsFormerFat(key->fileSystem) && key->entryOffset + kSlotSize < entryBytes) return kErrInvalidParameter;
  return zeroFree(from, entryBytes);
}

void FormerVolumeFinder::EndWipe(VolumeHandle readable) { volume_ = std::move(readable); }

Result FormerVolumeFinder::Describe(const FoundEntry& entry, const FolderMarkers&, EntryDescription* out) {
  *out = EntryDescription{};
  const auto* key = std::get_if<FormerEntryKey>(&entry.key);
  if (key == nullptr) return kErrInvalidParameter;
  EntryData data;
  uint64_t valid = 0;
  uint32_t entryBytes = 0;
  if (const Result r = Reread(*key, entry.isFolder, &data, &valid, &entryBytes); r != kOk) return r;
  if (!areaKnown_ && !LoadArea()) return kResultVolumeDamaged;
  const FormerGeometry g{FormerFileSystem::Fat32, key->dataStart, key->clusterShift};
  out->places.push_back({"former_entry_offset", key->entryOffset});
  out->places.push_back({"former_first_cluster", key->firstCluster});
  out->places.push_back({"former_cluster_bytes", g.ClusterBytes()});
  out->places.push_back({"former_data_start", key->dataStart});
  DescribedStream stream;
  stream.bytes = entry.isFolder ? g.ClusterBytes() : valid;
  // The bytes it takes, as the present file system's clusters (those
  // before its data area are left out: they hold its own structures).
  if (key->firstCluster >= 2 && stream.bytes > 0) {
    const uint64_t from = std::max(g.ClusterOffset(key->firstCluster), area_.lowOffset);
    const uint64_t to = g.ClusterOffset(key->firstCluster) + stream.bytes;
    if (to > from) {
      const uint64_t first = area_.map->Low() + (from - area_.lowOffset) / area_.clusterBytes;
      const uint64_t last = std::min<uint64_t>(area_.map->Low() + (to - 1 - area_.lowOffset) / area_.clusterBytes,
                                               area_.map->High());
      if (last >= first) {
        const ClusterMap& map = *area_.map;
        stream.ranges = RangesOf({{first, last - first + 1}}, [&map](uint64_t f, uint64_t n) {
          uint64_t used = 0;
          for (uint64_t c = f; c < f + n; ++c) used += map.IsFree(c) ? 0 : 1;
          return used;
        });
        // Runs of clusters all free or all in use, as the other engines show them.
        std::vector<DescribedRange> split;
        for (const DescribedRange& r : stream.ranges) {
          uint64_t c = r.first;
          while (c < r.first + r.count) {  // bounded by the range
            const bool used = !map.IsFree(c);
            uint64_t n = 1;
            while (c + n < r.first + r.count && !map.IsFree(c + n) == used) ++n;
            split.push_back({c, n, used ? n : 0, {}});
            c += n;
          }
        }
        stream.ranges = std::move(split);
      }
    }
  }
  out->streams.push_back(std::move(stream));
  const std::vector<ClusterRun> asked = RangesInUse(*out);
  if (asked.empty()) return kOk;
  std::vector<OwnerPiece> owners;
  // An engine that cannot tell who holds its clusters leaves them unnamed.
  if (engine_->OwnersOf(asked, &owners) == kOk) PlaceOwners(owners, out);
  else PlaceOwners({}, out);
  return kOk;
}

}  // namespace tovane
