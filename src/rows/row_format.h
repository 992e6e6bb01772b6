#pragma once
// How a found entry's values are written as the texts of its row: attribute
// letters, sizes, dates, keys. Made where they are shown or printed.

#include <array>
#include <cstdint>
#include <string>

#include "disk/file_system.h"
#include "found/entry_key.h"
#include "found/found_time.h"

namespace tovane {

// NTFS: the DOS attribute word of $STANDARD_INFORMATION with the directory
// and view-index flags of $FILE_NAME in its high bits. "R-A" style; empty
// when nothing is set.
std::string NtfsAttributeText(uint32_t attributes);
// FAT's and exFAT's attribute byte: R, H, S, D, A (the volume-label bit has
// no letter).
std::string FatAttributeText(uint8_t attribute);
// The attributes of an entry as its kind writes them.
std::string AttributeText(EntryKind kind, uint32_t attributes);

// A size as digits; empty for a folder.
std::string SizeText(bool isFolder, uint64_t size);

// The list's date: local "YYYY/MM/DD hh:mm" of an instant; a FAT-style
// date and time as stored, a part that is no valid date or time as -1.
std::string DateText(const FoundTime& time);
std::string DateTextFromFileTime(uint64_t fileTimeUtc);
std::string DateTextFromDos(uint16_t date, uint16_t time);

// The three key columns programs have always read: NTFS, record - 16 and
// -1 (a normal scan), or the ordinal - 16, the cluster and the place in it
// (the full scan); FAT, the first cluster (a FAT16 row "0" after it; a
// free-cluster find the slot's cluster and offset); exFAT, the first
// cluster, the set's cluster and offset.
std::array<std::string, 3> KeyTexts(const EntryKey& key, FileSystemKind fileSystem);

}  // namespace tovane
