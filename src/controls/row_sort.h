#pragma once
// Sorting the found-entry list by a column. Names, folders, types and
// attributes are compared as text without regard to case; sizes, dates and
// states by their values (a text of digits or a date in the user's format
// would order "10" before "9" and "(9%)" after "(10%)").

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "found/found_store.h"
#include "found/found_time.h"
#include "rows/entry_texts.h"

namespace tovane {

// The sort state of the list. The first click on a column sorts it
// descending; each further click on the same column reverses the order.
class SortState {
 public:
  // Records a click on `column`; returns true for ascending.
  bool OnColumnClick(int column);
  int column() const { return column_; }
  bool ascending() const { return ascending_; }

 private:
  int column_ = -1;
  bool ascending_ = true;
};

// <0, 0, >0 as `a` sorts before, with, or after `b`: character by character
// (a character is one code point, a Japanese character counts as one),
// letters compared in lower case, full-width ones too.
int CompareRowTexts(std::string_view a, std::string_view b);

// The new order of rows whose column texts are `texts` (by current
// position): element i is the position of the row that goes to place i.
// Rows with equal texts keep their relative order.
std::vector<int> SortedRowOrder(const std::vector<std::string>& texts, bool ascending);

// The same order for rows that a column orders by number, not by text;
// equal numbers keep their relative order.
std::vector<uint32_t> SortedRowOrderOfKeys(const std::vector<uint64_t>& keys, bool ascending);

// The same order for texts viewed where they are kept, for lists of
// millions of rows: only texts that lower-casing changes are copied. With
// `sharedViews`, equal texts are mostly one view (a column's repeating
// texts kept once): each view is then lowered and compared once.
std::vector<uint32_t> SortedRowOrderOf(std::vector<std::string_view> texts, bool ascending, bool sharedViews = false);

// Numbers that order as `texts` do under CompareRowTexts, equal texts equal
// numbers: a column whose texts repeat (a few thousand folders for a
// million entries) ranks each distinct text once and sorts by the numbers.
std::vector<uint64_t> TextRanks(const std::vector<std::string_view>& texts);

// The size column's key: folders (which have no size) below every file, a
// file of 0 bytes included, so that the largest file comes first and the
// folders last when the column is sorted descending.
uint64_t SizeSortKey(bool isFolder, uint64_t size);
// The date column's key: the time's value as the file system stores it (an
// instant for NTFS, the date and time fields for FAT and exFAT, which order
// as the calendar does), never its text in the user's time zone. No time
// sorts first. One volume's entries have times of one form; were forms
// mixed, each form would sort as a block.
uint64_t TimeSortKey(const FoundTime& time);

// The entries `order` (store indices in the order shown) sorted by
// `column` of columns.h, ascending or descending, equal values keeping
// their relative order. `texts` must have been made for the reader's store
// (before the reader was taken).
std::vector<uint32_t> SortedEntries(const FoundStore::Reader& rows, EntryTexts& texts,
                                    const std::vector<uint32_t>& order, int column, bool ascending);

}  // namespace tovane
