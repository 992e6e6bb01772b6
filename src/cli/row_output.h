#pragma once
// Printing the found entries: a table for people, TSV and JSON for
// programs. The entries are the store's live ones in its order, read where
// they are (a scan may list millions), numbered from 1 as recover, wipe and
// show take them.
//
// TSV keeps the list's ten columns (the three keys and the state in words
// after the six shown) under a header that is the same in every language;
// sizes are plain digits. JSON gives each entry's values as values: the
// size and counts as numbers, the times as ISO 8601 with their zone where
// the file system keeps one ("created", "modified", "accessed", "changed")
// beside the list's local "date", and the key as an object that names its
// kind. Folder markers and the notes after a type are the Japanese ones in
// every language, so that programs read the same words. Tab, line feed and
// carriage return inside a TSV text are written as \t, \n and \r.
//
// `recoverableOnly` leaves out the entries whose data is wholly
// overwritten; the others keep their numbers, so `recover --rows` names the
// row shown.

#include <memory>
#include <ostream>
#include <string>

#include "found/found_store.h"
#include "rows/entry_texts.h"

namespace tovane::cli {

// A key as a JSON object: {"kind": "fat_entry", "first_cluster": 5, ...}.
std::string KeyJson(const EntryKey& key);
// What the content says of itself: {"kind": "jpg", "width": 4000,
// "height": 3000, "duration_ms": null, "camera": "..."} (null where it says
// nothing; the whole object null where nobody looked).
std::string ContentJson(const ContentFacts& facts);

// TSV or JSON a part at a time: the entries that came since the last call,
// so that a scan's entries can be printed while it lists them.
class RowWriter {
 public:
  enum class Kind { Tsv, Json };
  // The TSV header or JSON's opening bracket is written with the first
  // entries (or by Finish): a scan that never listed writes nothing.
  RowWriter(std::ostream& out, const FoundStore& store, Kind kind, bool recoverableOnly = false);
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;
  // Writes at most `most` of the entries not written yet, under one lock of
  // the store; answers whether entries are left.
  bool WriteNew(size_t most = static_cast<size_t>(-1));
  // Closes JSON's array.
  void Finish();

 private:
  void Flush();
  void Begin();

  std::ostream& out_;
  const FoundStore& store_;
  Kind kind_;
  bool recoverableOnly_;
  EntryTexts texts_;
  std::string buffer_;
  size_t next_ = 0;     // the store's index of the next entry
  size_t number_ = 0;   // live entries passed: the number of the last one
  size_t written_ = 0;  // entries written
  bool begun_ = false;
};

void WriteTsv(std::ostream& out, const FoundStore& store, bool recoverableOnly = false);
void WriteJson(std::ostream& out, const FoundStore& store, bool recoverableOnly = false);
// Aligned columns by display width, keys hidden, the state in words of the
// user's language.
void WriteTable(std::ostream& out, const FoundStore& store, bool recoverableOnly = false);

}  // namespace tovane::cli
