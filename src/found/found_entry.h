#pragma once
// A found entry: a deleted file or folder (or, later, bytes found by their
// content) as a value. Recovery, the wipe, sorting, filters and the machine
// formats read its fields; texts are made from it only where it is shown or
// printed.

#include <cstdint>
#include <string>

#include "found/content_facts.h"
#include "found/entry_key.h"
#include "found/folder_table.h"
#include "found/found_time.h"
#include "platform/recoverability.h"

namespace tovane {

// What a user should doubt about an entry, said beside its type.
enum EntryNote : uint8_t {
  kNoteEntryDamaged = 1,  // the entry failed its checksum: its name, size or clusters may be wrong
  kNoteDataGuessed = 2,   // the data will be read from clusters that are a guess
  // The folder's name came from a trace the volume keeps (the change
  // journal), not from the folder's own entry, which is gone.
  kNoteFolderFromTrace = 4,
  kNoteDataBroken = 8,  // found by content: its structure breaks part-way, the rest is not known to be its
};

// Where an entry lies on the volume when it is listed elsewhere: a file in
// the Recycle Bin is listed under the name and folder it had before it was
// put there.
struct StoredPlace {
  FolderId folder = kNoFolder;
  std::string name;
  bool Present() const { return folder != kNoFolder; }
  bool operator==(const StoredPlace&) const = default;
};

// NTFS's $FILE_NAME flags, kept in the high bits of the attribute word
// beside the DOS attributes (which never use them).
inline constexpr uint32_t kAttrNameDirectory = 0x10000000;
inline constexpr uint32_t kAttrNameViewIndex = 0x20000000;

// A type a scan gave its entries: the desktop's name for the extension and
// its icon, kept once per store and referred to by number.
using TypeId = uint32_t;

struct FoundEntry {
  EntryKey key;
  // The folder the entry lies in.
  FolderId parent = kRootFolder;
  // A folder entry: the folder its children name as their parent.
  FolderId self = kNoFolder;
  std::string name;  // UTF-8, as the volume has it (or as the user renamed it)
  bool isFolder = false;
  uint64_t size = 0;  // bytes of data; 0 for a folder
  EntryTimes times;
  // The DOS attribute word (FAT's attribute byte, exFAT's, NTFS's
  // $STANDARD_INFORMATION word with its directory and view-index flags).
  uint32_t attributes = 0;
  uint8_t notes = 0;  // EntryNote bits
  Recoverability state;
  TypeId type = 0;
  StoredPlace stored;
  // What the entry's own bytes say it is (files found by content; None
  // where nobody looked).
  ContentFacts content;

  // The time the list's date column shows: when the file was last written.
  const FoundTime& ListTime() const { return times.modified; }
};

}  // namespace tovane
