#pragma once
// Reading a listed row back: the texts of its visible columns that recovery
// and the wipe use besides its keys (row_keys.h).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/local_time.h"
#include "ui/found_list.h"

namespace tovane {

// A number as a row shows it: leading blanks skipped, stops at the first
// non-digit; an empty text reads as 0.
int64_t ParseRowNumber(const std::string& text);

// The size column: the file's size; nothing for a folder (whose column is
// empty).
std::optional<uint64_t> RowSize(const RowCells& cells);

// The folder text that the rows inside a listed folder carry: its column 1
// (without the trailing backslash of a bare drive root) + "\" + its name.
std::string ChildFolderText(const std::string& folderText, const std::string& name);

// The date column of a FAT row, "YYYY/MM/DD hh:mm", as the local time the
// volume stored; false when it holds no such text.
bool RowLocalTime(const RowCells& cells, CalendarTime* local);

}  // namespace tovane
