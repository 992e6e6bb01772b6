#pragma once
// What Windows' Recycle Bin keeps of a file it takes: since Vista a pair in
// the user's folder of $Recycle.Bin, the data renamed "$R" + six characters
// + the extension, and beside it "$I" + the same, which records the
// original path, size and the time of deletion (two layouts: version 1 up
// to Windows 8.1, version 2 since Windows 10). Before Vista one INFO2 file
// in RECYCLER\<SID> (RECYCLED on FAT) records every file, renamed
// "D" + drive letter + number + the extension.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovane {

// What an $I file records.
struct RecycleIndex {
  uint32_t version = 0;
  uint64_t size = 0;
  uint64_t deleted = 0;  // FILETIME, UTC
  std::string path;      // UTF-8, as Windows wrote it ("C:\Users\...\name.jpg")
};

// Reads an $I file's bytes. False when they are no $I of either version:
// a version other than 1 or 2, a path that is empty, not terminated where
// its layout says, or longer than the bytes.
bool ParseRecycleIndex(std::span<const uint8_t> bytes, RecycleIndex* out);

// One record of an INFO2 file.
struct Info2Record {
  uint32_t number = 0;  // the N of "Dc" + N
  uint32_t drive = 0;   // 0 A:, 2 C:, ...
  uint64_t deleted = 0;
  uint32_t size = 0;    // bytes on disk, whole clusters
  std::string path;     // UTF-8: the Unicode path where the record has one
  // The file has left the bin since (restored or purged one by one):
  // Windows clears the first byte of the record's ANSI path.
  bool gone = false;
};

// Reads an INFO2 file's records (280 bytes each before Windows 2000, 800
// with the Unicode path since); `ansi` turns the ANSI paths of the first
// layout into UTF-8. False when the header is no INFO2 header.
bool ParseInfo2(std::span<const uint8_t> bytes, std::string (*ansi)(std::string_view), std::vector<Info2Record>* out);

// "$R" or "$I" (either case) + six characters + anything: the part after
// the two characters, which pairs the data with its index; empty when the
// name is none of these. `index`: whether it is the $I.
std::string_view RecyclePairPart(std::string_view name, bool* index);

// "D" + a drive letter + a number + anything (the extension): the number;
// -1 when the name is no INFO2 data name. A first letter lost with a FAT
// short name ('$') counts as the "D".
int64_t Info2DataNumber(std::string_view name);

// "INFO2", also as a deleted FAT short name whose first letter is lost
// ("$NFO2").
bool IsInfo2Name(std::string_view name);

// Folder names of the bins: $Recycle.Bin, RECYCLER, RECYCLED (any case).
bool IsRecycleBinFolderName(std::string_view name);

}  // namespace tovane
