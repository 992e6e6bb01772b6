#pragma once
// The texts of a found entry's row, made where it is shown or printed: in
// the user's language for people (the list, the table), or as programs
// read them in every language (tsv, json, the manifest: the folder markers
// and the notes after a type in Japanese).

#include <string>
#include <string_view>
#include <vector>

#include "found/found_store.h"
#include "rows/columns.h"
#include "ui/string_table.h"

namespace tovane {

// The folder markers as the user reads them, and as programs do.
FolderMarkers DisplayMarkers();
FolderMarkers MachineMarkers();

// A type with the notes of an entry after it ("%s (entry damaged)"), in
// `language`.
std::string TypeText(std::string_view typeName, uint8_t notes, UiLanguage language);

// Made before a reader of the store is taken; used with readers after.
class EntryTexts {
 public:
  enum class For { People, Programs };
  EntryTexts(const FoundStore& store, For audience);

  // The text of a column: name, folder ("X:\..."), type with its notes,
  // size (digits; empty for a folder), date, attributes, the three keys,
  // and the state (shown in the user's language for people, in words for
  // programs).
  std::string Cell(const FoundStore::Reader& rows, size_t index, int column);
  // A folder's text, made once per folder (and again after the store was
  // cleared).
  const std::string& Folder(const FoundStore::Reader& rows, FolderId folder);
  // The path of an entry: its folder's text and its name.
  std::string Path(const FoundStore::Reader& rows, size_t index);
  // Where the entry lies on the volume when it is listed elsewhere (a file
  // of the Recycle Bin), as a path; empty when it lies where it is listed.
  std::string StoredPath(const FoundStore::Reader& rows, size_t index);

 private:
  const FoundStore& store_;
  For audience_;
  FolderMarkers markers_;
  UiLanguage language_;
  uint64_t generation_ = UINT64_MAX;
  std::vector<std::string> folders_;
  std::vector<bool> made_;
};

}  // namespace tovane
