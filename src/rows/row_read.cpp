/*
 * Turns the text cells of a listed row back into a size, a child's folder path and a calendar
 * time. ParseRowNumber reads the digits for both size and date and has no failure result, so
 * RowSize and RowLocalTime first test for a blank or short cell themselves.
 */
#include "rows/row_read.h"

#include <cctype>

namespace tovane {

int64_t ParseRowNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    // Tested before multiplying, so value stays within INT64_MAX and the negation below cannot
    // overflow; a longer number sticks at its sign's limit.
    if (value > (static_cast<uint64_t>(INT64_MAX) - digit) / 10) return negative ? INT64_MIN : INT64_MAX;
    value = value * 10 + digit;
  }
  return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

std::optional<uint64_t> RowSize(const RowCells& cells) {
  const std::string& size = cells[kColSize];
  if (size.find_first_not_of(' ') == std::string::npos) return std::nullopt;
  const int64_t value = ParseRowNumber(size);
  return value < 0 ? 0 : static_cast<uint64_t>(value);
}

std::string ChildFolderText(const std::string& folderText, const std::string& name) {
  std::string base = folderText;
  if (base.size() == 3 && base[1] == ':' && base[2] == '\\') base.pop_back();
  return base + "\\" + name;
}

bool RowLocalTime(const RowCells& cells, CalendarTime* local) {
  const std::string& text = cells[kColDate];
  // The fields sit at fixed positions, the last ending at character 16, so shorter text is refused
  // before local is touched.
  if (text.size() < 16) return false;
  local->year = static_cast<int>(ParseRowNumber(text.substr(0, 4)));
  local->month = static_cast<int>(ParseRowNumber(text.substr(5, 2)));
  local->day = static_cast<int>(ParseRowNumber(text.substr(8, 2)));
  local->hour = static_cast<int>(ParseRowNumber(text.substr(11, 2)));
  local->minute = static_cast<int>(ParseRowNumber(text.substr(14, 2)));
  return true;
}

}  // namespace tovane
