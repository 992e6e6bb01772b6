#include "rows/row_format.h"

#include <cinttypes>
#include <cstdio>

#include "platform/local_time.h"
#include "platform/text.h"

namespace tovane {
namespace {

struct AttributeLetter {
  uint32_t bit;
  bool fromNameFlags;
  const char* code;
};

// The order of the letters is fixed; the directory and view-index letters
// come from $FILE_NAME, the rest from the DOS attribute word.
constexpr AttributeLetter kNtfsLetters[] = {
    {0x0001, false, "R-"}, {0x0002, false, "H-"}, {0x0004, false, "S-"},
    {kNameFlagDirectory, true, "D-"}, {0x0020, false, "A-"}, {0x4000, false, "E-"},
    {0x0080, false, "N-"}, {0x0100, false, "T-"}, {0x0200, false, "Sp-"},
    {0x0400, false, "Rp-"}, {0x0800, false, "C-"}, {0x1000, false, "O-"},
    {kNameFlagViewIndex, true, "I-"},
};

constexpr AttributeLetter kFatLetters[] = {
    {0x01, false, "R-"}, {0x02, false, "H-"}, {0x04, false, "S-"}, {0x10, false, "D-"}, {0x20, false, "A-"},
};

std::string DropLastDash(std::string text) {
  if (!text.empty()) text.pop_back();
  return text;
}

std::string Format(const char* format, auto... values) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

// Digits by hand: a scan formats a date and a size for every row it lists,
// and snprintf would cost more than the rest of the row.
void PutDigits(char* at, int value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

std::string CalendarText(int year, int month, int day, int hour, int minute) {
  const auto twoDigits = [](int value) { return value >= 0 && value <= 99; };
  if (year < 1000 || year > 9999 || !twoDigits(month) || !twoDigits(day) || !twoDigits(hour) || !twoDigits(minute))
    return Format("%4d/%02d/%02d %02d:%02d", year, month, day, hour, minute);
  std::string text = "0000/00/00 00:00";
  PutDigits(&text[0], year, 4);
  PutDigits(&text[5], month, 2);
  PutDigits(&text[8], day, 2);
  PutDigits(&text[11], hour, 2);
  PutDigits(&text[14], minute, 2);
  return text;
}

// A number right-aligned in `width` characters, as "%*u" writes it.
std::string RightAligned(uint64_t value, size_t width) {
  char digits[20];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::string text(count < width ? width - count : 0, ' ');
  while (count != 0) text.push_back(digits[--count]);
  return text;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::string NtfsAttributeText(uint32_t dosAttributes, uint32_t nameFlags) {
  std::string text;
  for (const auto& letter : kNtfsLetters)
    if ((letter.fromNameFlags ? nameFlags : dosAttributes) & letter.bit) text += letter.code;
  return DropLastDash(std::move(text));
}

std::string FatAttributeText(uint8_t attribute) {
  std::string text;
  for (const auto& letter : kFatLetters)
    if (attribute & letter.bit) text += letter.code;
  return DropLastDash(std::move(text));
}

std::string SizeTextNtfs(uint64_t size) { return RightAligned(size, 11); }
std::string SizeTextFullScan(uint64_t size) { return RightAligned(size, 10); }
std::string SizeTextFat(uint32_t size) { return RightAligned(size, 10); }

std::string DateTextFromFileTime(uint64_t fileTimeUtc) {
  CalendarTime local;
  if (!FileTimeToLocal(fileTimeUtc, &local)) return CalendarText(-1, -1, -1, -1, -1);
  return CalendarText(local.year, local.month, local.day, local.hour, local.minute);
}

std::string DateTextFromDos(uint16_t date, uint16_t time) {
  int year = 1980 + (date >> 9);
  int month = (date >> 5) & 0x0F;
  int day = date & 0x1F;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) year = month = day = -1;
  int hour = time >> 11;
  int minute = (time >> 5) & 0x3F;
  const int seconds = (time & 0x1F) * 2;
  if (hour > 23 || minute > 59 || seconds > 59) hour = minute = -1;
  return CalendarText(year, month, day, hour, minute);
}

std::string FolderText(const std::string& driveRoot, const std::string& parentPath) {
  if (parentPath == ".") return driveRoot;
  return driveRoot + parentPath;
}

std::string KeyText(int64_t key) { return Format("%" PRId64, key); }

std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

NameFilter::NameFilter(const std::string& filter) : lowered_(LowerCase(filter)) {}

bool NameFilter::Matches(const std::string& name) const {
  if (lowered_.empty()) return true;
  return LowerCase(name).find(lowered_) != std::string::npos;
}

bool NtfsEntryListed(const std::string& name, bool isFolder, uint64_t size, bool normalScan,
                     const NameFilter& filter) {
  if (name.empty() || name == "bootex.log") return false;
  if (normalScan && !isFolder && size == 0) return false;
  return filter.Matches(name);
}

}  // namespace tovane
