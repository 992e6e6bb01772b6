#include "ntfs/folder_index.h"

#include <algorithm>
#include <new>

#include "ntfs/name_text.h"
#include "ntfs/ntfs_layout.h"

namespace tovane {

using ntfs::RecordNumber;

void FolderIndex::Clear() {
  std::vector<Entry>().swap(entries_);
  std::string().swap(names_);
  std::vector<int32_t>().swap(cachedAt_);
  std::vector<std::string>().swap(cached_);
  Forget();
}

void FolderIndex::Forget() {
  std::vector<FolderId>().swap(direct_);
  std::vector<FolderId>().swap(node_);
  std::vector<uint16_t>().swap(depth_);
}

FolderId FolderIndex::FolderOf(uint64_t parentReference, FolderTable& table) {
  const Entry* first = Find(RecordNumber(parentReference));
  if (first == nullptr) return kUnknownFolder;
  if (direct_.size() != entries_.size()) {
    direct_.assign(entries_.size(), kNoFolder);
    node_.assign(entries_.size(), kNoFolder);
    depth_.assign(entries_.size(), 0);
  }
  const auto placeOf = [this](const Entry* e) { return static_cast<size_t>(e - entries_.data()); };
  const auto nameOf = [this](const Entry* e) { return std::string_view(names_).substr(e->nameAt, e->nameLength); };
  if (direct_[placeOf(first)] != kNoFolder) return direct_[placeOf(first)];

  // The walk of BuildPath, up to the root, to a folder already placed, or
  // to where it breaks off. Folders placed on a walk that reached the root
  // are kept for every later walk; a walk that broke off depends on where
  // it started (a cycle is found where it comes round), so only its answer
  // for the folder asked is kept.
  std::vector<const Entry*> chain;
  std::vector<uint64_t> seen;
  FolderId base = kUnknownFolder;
  size_t baseDepth = 0;
  bool complete = false;
  uint64_t reference = parentReference;
  for (;;) {
    const uint64_t index = RecordNumber(reference);
    const Entry* folder = Find(index);
    if (folder == nullptr || chain.size() == kMaxPathDepth || std::find(seen.begin(), seen.end(), index) != seen.end())
      break;
    // A folder placed before stands for the rest of the walk, unless the
    // walk would have broken off on its way up: then it goes on by itself.
    if (node_[placeOf(folder)] != kNoFolder && depth_[placeOf(folder)] + chain.size() <= kMaxPathDepth) {
      base = node_[placeOf(folder)];
      baseDepth = depth_[placeOf(folder)];
      complete = true;
      break;
    }
    if (RecordNumber(folder->parent) == index) {
      if (chain.empty()) {
        // Asked for a root itself: what lies in it lies in the root, or in
        // a folder of that name where the root-like record has another.
        const FolderId id = nameOf(folder) == "." ? kRootFolder : table.Add(kRootFolder, nameOf(folder));
        direct_[placeOf(folder)] = id;
        return id;
      }
      base = kRootFolder;
      complete = true;
      break;
    }
    chain.push_back(folder);
    seen.push_back(index);
    reference = folder->parent;
  }
  FolderId id = base;
  size_t depth = baseDepth;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    id = table.Add(id, nameOf(*it));
    ++depth;
    if (complete) {
      node_[placeOf(*it)] = id;
      depth_[placeOf(*it)] = static_cast<uint16_t>(depth);
    }
  }
  direct_[placeOf(first)] = id;
  return id;
}

bool FolderIndex::Add(uint64_t record, uint64_t parentReference, uint16_t sequence, std::span<const uint8_t> name) {
  try {
    const size_t at = names_.size();
    AppendUtf16LeAsUtf8(name, &names_);
    // A name is at most 255 UTF-16 units: 765 UTF-8 bytes.
    const size_t length = std::min<size_t>(names_.size() - at, UINT16_MAX);
    if (at > UINT32_MAX) return false;
    entries_.push_back({record, parentReference, static_cast<uint32_t>(at), static_cast<uint16_t>(length), sequence});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

const FolderIndex::Entry* FolderIndex::Find(uint64_t record) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), record,
                                   [](const Entry& e, uint64_t r) { return e.record < r; });
  return it != entries_.end() && it->record == record ? &*it : nullptr;
}

void FolderIndex::CachedPath(uint64_t parentReference, const std::string& unknown, std::string* path) {
  const Entry* folder = Find(RecordNumber(parentReference));
  if (folder == nullptr) {
    BuildPath(parentReference, unknown, path);
    return;
  }
  const size_t at = static_cast<size_t>(folder - entries_.data());
  if (cachedAt_.size() != entries_.size()) cachedAt_.assign(entries_.size(), -1);
  if (cachedAt_[at] < 0) {
    cachedAt_[at] = static_cast<int32_t>(cached_.size());
    cached_.emplace_back();
    BuildPath(parentReference, unknown, &cached_.back());
  }
  *path = cached_[static_cast<size_t>(cachedAt_[at])];
}

void FolderIndex::BuildPath(uint64_t parentReference, const std::string& unknown, std::string* path) const {
  path->clear();
  std::vector<uint64_t> chain;
  bool lost = false;
  uint64_t reference = parentReference;
  // Ends at the root, at a record that is no folder of the index, at a
  // folder seen before (a cycle), or after kMaxPathDepth folders.
  for (;;) {
    const uint64_t index = RecordNumber(reference);
    const Entry* folder = Find(index);
    if (folder == nullptr || chain.size() == kMaxPathDepth ||
        std::find(chain.begin(), chain.end(), index) != chain.end()) {
      lost = true;
      break;
    }
    const bool root = RecordNumber(folder->parent) == index;
    // The root's own name (".") shows only for what sits in the root.
    if (root && !chain.empty()) break;
    path->insert(0, names_, folder->nameAt, folder->nameLength);
    path->insert(0, 1, '\\');
    if (root) break;
    chain.push_back(index);
    reference = folder->parent;
  }
  if (lost) path->insert(0, unknown);
  const size_t lead = path->find_first_not_of('\\');
  path->erase(0, lead == std::string::npos ? path->size() : lead);
}

}  // namespace tovane
