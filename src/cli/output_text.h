#pragma once
// What the command's outputs share: TSV and JSON escapes, and columns
// aligned by display width for the table formats.

#include <ostream>
#include <string>
#include <vector>

namespace tovane::cli {

// Tab, line feed and carriage return written as \t, \n and \r, so that a
// line stays one row.
std::string TsvEscape(const std::string& text);
// A JSON string literal; text that is not UTF-8 is made so first (U+FFFD).
std::string JsonString(const std::string& text);

// Terminal columns a UTF-8 text takes (East Asian wide characters take two).
size_t DisplayWidth(const std::string& text);

// Writes `lines` (the first one the heading) as columns two blanks apart,
// padded by display width: on the left, or on the right where `right[c]`.
// Trailing blanks are dropped.
void WriteColumns(std::ostream& out, const std::vector<std::vector<std::string>>& lines,
                  const std::vector<bool>& right);

}  // namespace tovane::cli
