#pragma once
// What the command's outputs share: TSV and JSON escapes, and columns
// aligned by display width for the table formats.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tovane::cli {

// Tab, line feed and carriage return written as \t, \n and \r, so that a
// line stays one row.
std::string TsvEscape(std::string_view text);
// A JSON string literal; text that is not UTF-8 is made so first (U+FFFD).
std::string JsonString(std::string_view text);

// Terminal columns a UTF-8 text takes (East Asian wide characters take two).
size_t DisplayWidth(std::string_view text);

// Writes `lines` (the first one the heading) as columns two blanks apart,
// padded by display width: on the left, or on the right where `right[c]`.
// Trailing blanks are dropped.
void WriteColumns(std::ostream& out, const std::vector<std::vector<std::string>>& lines,
                  const std::vector<bool>& right);

// The same one line at a time, for lines too many to hold: `widths` are
// the display widths of the widest text of each column, every line's
// counted before the first is written.
void WidenColumns(const std::vector<std::string_view>& line, std::vector<size_t>* widths);
void WriteColumnLine(std::ostream& out, const std::vector<std::string_view>& line, const std::vector<size_t>& widths,
                     const std::vector<bool>& right);

}  // namespace tovane::cli
