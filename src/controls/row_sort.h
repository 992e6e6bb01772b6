#pragma once
// Sorting the found-entry list by a column: every column, sizes and dates
// included, is compared as text without regard to case (sizes are padded to
// a fixed width and dates are year first, so texts of equal width order as
// their values).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The same order for rows that a column orders by number (the state), not
// by text; equal numbers keep their relative order.
std::vector<uint32_t> SortedRowOrderOfKeys(const std::vector<uint64_t>& keys, bool ascending);

// The same order for texts viewed where they are kept, for lists of
// millions of rows: only texts that lower-casing changes are copied. With
// `sharedViews`, equal texts are mostly one view (a store keeps a column's
// repeating texts once): each view is then lowered and compared once.
std::vector<uint32_t> SortedRowOrderOf(std::vector<std::string_view> texts, bool ascending, bool sharedViews = false);

}  // namespace tovane
