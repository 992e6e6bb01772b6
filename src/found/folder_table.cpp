#include "found/folder_table.h"

#include <algorithm>

namespace tovane {

FolderTable::FolderTable() { Clear(); }

void FolderTable::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  nodes_.assign(kFirstNamed, Node{kNoFolder, 0, 0});
  std::string().swap(names_);
}

FolderId FolderTable::Add(FolderId parent, std::string_view name) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A parent that is no folder yet would break the order that keeps walks
  // finite: such a folder hangs below the unknown one.
  if (parent >= nodes_.size()) parent = kUnknownFolder;
  const auto at = static_cast<uint32_t>(std::min<size_t>(names_.size(), UINT32_MAX));
  names_.append(name);
  nodes_.push_back(Node{parent, at, static_cast<uint32_t>(name.size())});
  return static_cast<FolderId>(nodes_.size() - 1);
}

size_t FolderTable::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return nodes_.size();
}

FolderId FolderTable::Parent(FolderId id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return id < nodes_.size() ? nodes_[id].parent : kNoFolder;
}

std::string FolderTable::Name(FolderId id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (id < kFirstNamed || id >= nodes_.size()) return {};
  return names_.substr(nodes_[id].nameAt, nodes_[id].nameLength);
}

bool FolderTable::Within(FolderId id, FolderId ancestor) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Parents are numbered below their children: the walk ends.
  while (id < nodes_.size()) {
    if (id == ancestor) return true;
    id = nodes_[id].parent;
  }
  return false;
}

std::string FolderTable::Path(FolderId id, const FolderMarkers& markers) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string path;
  PathLocked(id, markers, &path);
  return path;
}

void FolderTable::PathLocked(FolderId id, const FolderMarkers& markers, std::string* path) const {
  // The names from the folder up, then reversed into place: each parent's
  // number is below its child's, so the walk ends.
  std::vector<FolderId> chain;
  while (id >= kFirstNamed && id < nodes_.size()) {
    chain.push_back(id);
    id = nodes_[id].parent;
  }
  if (id == kUnknownFolder) path->append(markers.unknown);
  else if (id == kFormerFolder) path->append(markers.former);
  else if (id == kContentFolder) path->append(markers.content);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path->empty()) path->push_back('\\');
    path->append(names_, nodes_[*it].nameAt, nodes_[*it].nameLength);
  }
}

size_t FolderTable::MemoryBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return nodes_.capacity() * sizeof(Node) + names_.capacity();
}

}  // namespace tovane
