#pragma once
// What the parent walk needs of every folder record of the MFT, in use or
// not, kept compactly while the MFT streams past: its parent reference,
// sequence number and the name the list gives it. Paths are built from it
// with no further read.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "found/folder_table.h"

namespace tovane {

class FolderIndex {
 public:
  // The parent walk gives up after this many folders (a cycle of deleted
  // records ends earlier, when it comes back to a folder it has seen).
  static constexpr uint32_t kMaxPathDepth = 1024;

  void Clear();
  // A folder record; records are added in ascending order of number.
  // `name` is UTF-16LE. False when memory runs out.
  bool Add(uint64_t record, uint64_t parentReference, uint16_t sequence, std::span<const uint8_t> name);
  size_t size() const { return entries_.size(); }
  // Bytes held, for the scan's accounting.
  size_t Bytes() const { return entries_.capacity() * sizeof(Entry) + names_.capacity(); }

  // The path of the folder `parentReference` names, as the parent walk
  // gives it: folder names from the root joined by '\' (no leading one);
  // "." for the root itself; `unknown` in front where the walk could not
  // finish (a record that is no folder, past the MFT, a cycle, too deep).
  void BuildPath(uint64_t parentReference, const std::string& unknown, std::string* path) const;
  // The same, remembering each folder's path: the scan asks once per
  // deleted record, and many share a folder.
  void CachedPath(uint64_t parentReference, const std::string& unknown, std::string* path);
  // The folder of `table` whose path is the one BuildPath gives, made the
  // first time a folder is asked for and remembered: the scan asks once per
  // deleted record, and a path is built as text only where it is shown.
  // Call Forget when the table is cleared.
  FolderId FolderOf(uint64_t parentReference, FolderTable& table);
  void Forget();

 private:
  struct Entry {
    uint64_t record;
    uint64_t parent;
    uint32_t nameAt;
    uint16_t nameLength;  // UTF-8 bytes
    uint16_t sequence;
  };
  const Entry* Find(uint64_t record) const;

  std::vector<Entry> entries_;
  std::string names_;  // UTF-8, one after the other
  // Paths already built, by the folder's place in entries_ (the reference's
  // sequence number plays no part in the walk).
  std::vector<int32_t> cachedAt_;
  std::vector<std::string> cached_;
  // Folders of the table by the folder's place in entries_: the folder a
  // record names as its parent (`direct_`), and the folder as a walk up
  // that reached the root passes it (`node_`).
  std::vector<FolderId> direct_;
  std::vector<FolderId> node_;
  // The names from the root to each folder of node_: a path never takes
  // more than kMaxPathDepth of them, as the walk it stands for.
  std::vector<uint16_t> depth_;
};

}  // namespace tovane
