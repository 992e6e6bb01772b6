#pragma once
// The folders that found entries lie in, each kept once and referred to by
// number: a scan of a million rows in a few thousand folders builds each
// folder's path once, when it is shown, never once per row. A folder is a
// name under a parent folder; two folders of one name in one parent (two
// deleted generations) are two folders, each with its own children.
//
// A folder's parent is always added before it, so every parent's number is
// below its child's and no walk up the tree can loop. A scan's worker adds
// folders while the user-interface thread reads them: every call locks.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tovane {

using FolderId = uint32_t;
// The volume's root folder.
inline constexpr FolderId kRootFolder = 0;
// A folder the scan could not name: entries found where no folder leads to
// them, and paths whose walk up to the root broke off.
inline constexpr FolderId kUnknownFolder = 1;
// Entries of a file system formerly on the volume lie below this one.
inline constexpr FolderId kFormerFolder = 2;
// Files found by their content lie below this one, a folder per kind.
inline constexpr FolderId kContentFolder = 3;
// The first folder that has a name of its own.
inline constexpr FolderId kFirstNamedFolder = 4;
// No folder: what a file names as its own folder.
inline constexpr FolderId kNoFolder = UINT32_MAX;

// The marker texts a path starts with below the drive for the folders that
// have no name of their own: what the list shows in the user's language, or
// what programs read in every language.
struct FolderMarkers {
  std::string unknown;
  std::string former;
  std::string content;
};

class FolderTable {
 public:
  FolderTable();
  FolderTable(const FolderTable&) = delete;
  FolderTable& operator=(const FolderTable&) = delete;

  // Forgets every folder but the root and the marked ones.
  void Clear();
  // A new folder `name` in `parent` (which must exist); its number.
  FolderId Add(FolderId parent, std::string_view name);
  size_t Size() const;

  FolderId Parent(FolderId id) const;
  std::string Name(FolderId id) const;
  // Whether `id` lies at or below `ancestor`.
  bool Within(FolderId id, FolderId ancestor) const;
  // The folder's path below the root, names joined by '\' and no leading
  // one: empty for the root, the marker alone or in front for the marked
  // folders and what lies below them.
  std::string Path(FolderId id, const FolderMarkers& markers) const;
  // Bytes held.
  size_t MemoryBytes() const;

 private:
  struct Node {
    FolderId parent;
    uint32_t nameAt;
    uint32_t nameLength;
  };
  static constexpr FolderId kFirstNamed = kFirstNamedFolder;
  void PathLocked(FolderId id, const FolderMarkers& markers, std::string* path) const;

  mutable std::mutex mutex_;
  std::vector<Node> nodes_;
  std::string names_;
};

}  // namespace tovane
