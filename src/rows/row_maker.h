#pragma once
// How what an engine found becomes a row of the found-entry list: the texts
// of the ten columns, the icon, the keys and the state of its data. One RowMaker per scan.

#include <string>

#include "exfat/exfat_entry.h"
#include "fat/fat_entry.h"
#include "ntfs/file_detail.h"
#include "rows/row_keys.h"
#include "rows/type_lookup.h"
#include "ui/found_list.h"

namespace tovane {

class RowMaker {
 public:
  // `driveRoot` begins every folder text ("C:\").
  explicit RowMaker(std::string driveRoot) : driveRoot_(std::move(driveRoot)) {}

  // An NTFS record: the folder is the drive root and the engine's parent
  // path, or for a full-scan row the root and "<不明>"; sizes of full-scan
  // rows are at least 10 wide, those of normal-scan rows 11.
  FoundRow Ntfs(const FileDetail& detail, const NtfsRowKeys& keys);
  // A FAT directory entry; found in a free cluster its folder is "<不明>".
  FoundRow Fat(const FatEntry& entry);
  // An exFAT entry set of either scan; found in a free cluster its folder is
  // "<不明>". `dataGuessed`: the file's data will be read by the next-free-
  // clusters rule, which may take the wrong clusters; the type column says
  // so, as it says when the set's checksum failed.
  FoundRow Exfat(const ExfatEntry& entry, bool dataGuessed);

 private:
  const FileTypeInfo& TypeOf(const std::string& name, bool isFolder);
  // A row with its name, icon and type; the rest is each engine's.
  FoundRow Begin(const std::string& name, bool isFolder);

  std::string driveRoot_;
  // When the desktop has no answer for an extension, a row keeps what the
  // last answer of this scan gave.
  TypeLookup types_;
};

// The drive root of a FAT volume's rows, from its drive number (1 is A); a
// number that names no letter shows "?".
std::string FatDriveRoot(uint8_t driveNumber);

}  // namespace tovane
