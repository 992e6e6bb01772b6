#include "rows/row_format.h"

#include <cinttypes>
#include <cstdio>

#include "found/found_entry.h"
#include "platform/calendar.h"
#include "platform/local_time.h"

namespace tovane {
namespace {

struct AttributeLetter {
  uint32_t bit;
  const char* code;
};

// The order of the letters is fixed; the directory and view-index letters
// come from $FILE_NAME, the rest from the DOS attribute word.
constexpr AttributeLetter kNtfsLetters[] = {
    {0x0001, "R-"}, {0x0002, "H-"}, {0x0004, "S-"}, {kAttrNameDirectory, "D-"}, {0x0020, "A-"},
    {0x4000, "E-"}, {0x0080, "N-"}, {0x0100, "T-"}, {0x0200, "Sp-"}, {0x0400, "Rp-"},
    {0x0800, "C-"}, {0x1000, "O-"}, {kAttrNameViewIndex, "I-"},
};

constexpr AttributeLetter kFatLetters[] = {
    {0x01, "R-"}, {0x02, "H-"}, {0x04, "S-"}, {0x10, "D-"}, {0x20, "A-"},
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

// Digits by hand: a list formats a date for every row it shows, and
// snprintf would cost more than the rest of the row.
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

std::string Number(int64_t value) { return Format("%" PRId64, value); }

// Records 0 to 15 are the volume's own files: the first key counts from 16.
constexpr int64_t kFirstUserRecord = 16;

}  // namespace

std::string NtfsAttributeText(uint32_t attributes) {
  std::string text;
  for (const auto& letter : kNtfsLetters)
    if (attributes & letter.bit) text += letter.code;
  return DropLastDash(std::move(text));
}

std::string FatAttributeText(uint8_t attribute) {
  std::string text;
  for (const auto& letter : kFatLetters)
    if (attribute & letter.bit) text += letter.code;
  return DropLastDash(std::move(text));
}

std::string AttributeText(EntryKind kind, uint32_t attributes) {
  if (kind == EntryKind::NtfsRecord || kind == EntryKind::NtfsFoundRecord) return NtfsAttributeText(attributes);
  // The low byte holds R, H, S, D and A where FAT keeps them (exFAT too).
  return FatAttributeText(static_cast<uint8_t>(attributes & 0xFF));
}

std::string SizeText(bool isFolder, uint64_t size) { return isFolder ? std::string() : std::to_string(size); }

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

std::string DateText(const FoundTime& time) {
  switch (time.form) {
    case FoundTime::Form::None: return {};
    case FoundTime::Form::FileTime: return DateTextFromFileTime(time.value);
    case FoundTime::Form::Dos: {
      // Local time where the stamp carries its UTC offset, else as stored.
      uint64_t utc = 0;
      if (FoundTimeToUtc(time, &utc)) return DateTextFromFileTime(utc);
      return DateTextFromDos(time.DosDate(), time.DosTime());
    }
  }
  return {};
}

std::array<std::string, 3> KeyTexts(const EntryKey& key, FileSystemKind fileSystem) {
  if (const auto* k = std::get_if<NtfsRecordKey>(&key))
    return {Number(static_cast<int64_t>(k->record) - kFirstUserRecord), Number(-1), {}};
  if (const auto* k = std::get_if<NtfsFoundRecordKey>(&key))
    return {Number(int64_t{k->ordinal} - kFirstUserRecord), Number(static_cast<int64_t>(k->cluster)), Number(k->position)};
  // FAT16 rows have always carried a 0 here; FAT12 and FAT32 rows nothing.
  if (const auto* k = std::get_if<FatEntryKey>(&key))
    return {Number(k->firstCluster), fileSystem == FileSystemKind::Fat16 ? "0" : std::string(), {}};
  if (const auto* k = std::get_if<FatFreeSlotKey>(&key))
    return {Number(k->firstCluster), Number(k->slotCluster), Number(k->slotOffset)};
  if (const auto* k = std::get_if<ExfatSetKey>(&key))
    return {Number(k->firstCluster), Number(k->setCluster), Number(k->setOffset)};
  if (const auto* k = std::get_if<ContentKey>(&key))
    return {Number(static_cast<int64_t>(k->offset)), Number(static_cast<int64_t>(k->length)), {}};
  return {};
}

}  // namespace tovane
