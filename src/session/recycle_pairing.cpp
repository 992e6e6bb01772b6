#include "session/recycle_pairing.h"

#include <algorithm>
#include <map>

#include "found/recycle_bin.h"
#include "platform/data_sink.h"
#include "platform/text.h"

namespace tovane {
namespace {

// Bounds on what an index may be: an $I is a few hundred bytes, an INFO2
// 800 bytes a file.
constexpr size_t kIndexMostBytes = 64 * 1024;
constexpr size_t kInfo2MostBytes = 8 * 1024 * 1024;

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool SameText(std::string_view a, std::string_view b) { return Lowered(a) == Lowered(b); }

// An index file's bytes, read through the engine; false when it cannot be
// read or is larger than `most`.
bool ReadIndex(FileSystemEngine& engine, const FoundEntry& entry, size_t most, std::vector<uint8_t>* bytes) {
  if (entry.isFolder || entry.size == 0 || entry.size > most) return false;
  EntryData data;
  if (engine.ReadEntry(entry, &data) != kOk || data.isFolder || data.size > most) return false;
  MemorySink sink;
  sink.LimitTo(most);
  if (engine.CopyData(entry, data, sink, nullptr) != kOk) return false;
  *bytes = sink.bytes();
  return true;
}

}  // namespace

bool RecycleBinPairing::InBin(FolderId folder) {
  // Each folder's answer once; a parent's number is below its child's, so
  // the chain of unknown answers ends.
  std::vector<FolderId> chain;
  uint8_t answer = 2;
  for (FolderId id = folder;; id = folders_.Parent(id)) {
    if (id == kNoFolder || id < 3) break;
    if (id < inBin_.size() && inBin_[id] != 0) {
      answer = inBin_[id];
      break;
    }
    if (IsRecycleBinFolderName(folders_.Name(id))) {
      answer = 1;
      chain.push_back(id);
      break;
    }
    chain.push_back(id);
  }
  for (const FolderId id : chain) {
    if (id >= inBin_.size()) inBin_.resize(id + size_t{1}, 0);
    inBin_[id] = answer;
  }
  return answer == 1;
}

bool RecycleBinPairing::Holds(const FoundEntry& entry) {
  bool index = false;
  if (!RecyclePairPart(entry.name, &index).empty()) return true;
  return InBin(entry.parent);
}

FolderId RecycleBinPairing::OriginalFolder(const std::string& path, std::string* name) {
  // "C:\Users\me\Pictures\name.jpg": below the drive, the folders and the
  // name. A path without a drive (a network share's) is taken as it is.
  std::string rest = path;
  if (rest.size() >= 2 && rest[1] == ':') rest.erase(0, 2);
  while (!rest.empty() && rest.front() == '\\') rest.erase(0, 1);
  const size_t slash = rest.rfind('\\');
  *name = slash == std::string::npos ? rest : rest.substr(slash + 1);
  const std::string folders = slash == std::string::npos ? std::string() : rest.substr(0, slash);
  FolderId at = kRootFolder;
  size_t start = 0;
  while (start < folders.size()) {
    const size_t end = std::min(folders.find('\\', start), folders.size());
    const std::string prefix = folders.substr(0, end);
    const auto known = std::find_if(made_.begin(), made_.end(), [&](const auto& m) { return SameText(m.first, prefix); });
    if (end > start) {
      if (known != made_.end()) {
        at = known->second;
      } else {
        at = folders_.Add(at, std::string_view(folders).substr(start, end - start));
        made_.emplace_back(prefix, at);
      }
    }
    start = end + 1;
  }
  return at;
}

void RecycleBinPairing::Move(size_t at, FolderId folder, const std::string& name, uint64_t deleted) {
  FoundEntry& e = held_[at];
  e.stored = {e.parent, e.name};
  e.parent = folder;
  e.name = name;
  if (deleted != 0) e.times.deleted = FoundTime::FromFileTime(deleted);
  if (!e.isFolder || e.self == kNoFolder) return;
  // A folder in the bin: its tree moves along, each folder made again
  // below its new parent (the table numbers parents before children).
  const FolderId old = e.self;
  std::map<FolderId, FolderId> moved;
  moved[old] = folders_.Add(folder, name);
  const size_t count = folders_.Size();
  for (FolderId id = old + 1; id < count; ++id) {
    const auto parent = moved.find(folders_.Parent(id));
    if (parent != moved.end()) moved[id] = folders_.Add(parent->second, folders_.Name(id));
  }
  for (FoundEntry& other : held_) {
    if (const auto p = moved.find(other.parent); p != moved.end() && &other != &e) other.parent = p->second;
    if (const auto s = moved.find(other.self); s != moved.end()) other.self = s->second;
  }
}

void RecycleBinPairing::Release(FileSystemEngine& engine, const std::function<void(FoundEntry&)>& give) {
  std::vector<bool> dropped(held_.size(), false);
  // $I with $R: by folder and the part after the two letters.
  std::map<std::pair<FolderId, std::string>, size_t> indexes;
  for (size_t i = 0; i < held_.size(); ++i) {
    bool isIndex = false;
    const std::string_view part = RecyclePairPart(held_[i].name, &isIndex);
    if (!part.empty() && isIndex && !held_[i].isFolder) indexes.emplace(std::make_pair(held_[i].parent, Lowered(part)), i);
  }
  // INFO2: the records of each folder's index, by number.
  std::map<std::pair<FolderId, uint32_t>, Info2Record> info2;
  std::vector<size_t> info2Files;
  for (size_t i = 0; i < held_.size(); ++i) {
    if (!IsInfo2Name(held_[i].name)) continue;
    std::vector<uint8_t> bytes;
    std::vector<Info2Record> records;
    if (!ReadIndex(engine, held_[i], kInfo2MostBytes, &bytes) || !ParseInfo2(bytes, Cp932ToUtf8, &records)) continue;
    for (Info2Record& r : records) info2[{held_[i].parent, r.number}] = std::move(r);
    info2Files.push_back(i);
  }
  bool info2Used = false;
  for (size_t i = 0; i < held_.size(); ++i) {
    const FoundEntry& e = held_[i];
    bool isIndex = false;
    const std::string_view part = RecyclePairPart(e.name, &isIndex);
    if (!part.empty() && !isIndex) {
      const auto found = indexes.find({e.parent, Lowered(part)});
      std::vector<uint8_t> bytes;
      RecycleIndex index;
      if (found == indexes.end() || !ReadIndex(engine, held_[found->second], kIndexMostBytes, &bytes) ||
          !ParseRecycleIndex(bytes, &index))
        continue;
      std::string name;
      const FolderId folder = OriginalFolder(index.path, &name);
      if (name.empty()) continue;
      dropped[found->second] = true;
      Move(i, folder, name, index.deleted);
      continue;
    }
    const int64_t number = Info2DataNumber(e.name);
    if (number < 0) continue;
    const auto record = info2.find({e.parent, static_cast<uint32_t>(number)});
    if (record == info2.end()) continue;
    std::string name;
    const FolderId folder = OriginalFolder(record->second.path, &name);
    if (name.empty()) continue;
    Move(i, folder, name, record->second.deleted);
    info2Used = true;
  }
  if (info2Used)
    for (const size_t i : info2Files) dropped[i] = true;
  for (size_t i = 0; i < held_.size(); ++i)
    if (!dropped[i]) give(held_[i]);
  held_.clear();
}

}  // namespace tovane
