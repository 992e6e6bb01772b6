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
