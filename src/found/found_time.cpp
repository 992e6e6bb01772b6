/*
 * Turns stored times into UTC file times, calendar fields or ISO text. A FileTime is already an
 * instant, while a Dos form first goes through DosFields, which unpacks its bits and rejects
 * impossible dates, so the callers need no date checks of their own. FoundTimeForRestore hands
 * whatever names an instant to FoundTimeToUtc and reads the rest as local time. The results passed
 * by pointer are written only on success.
 */
#include "found/found_time.h"

#include <cstdio>

#include "platform/calendar.h"

namespace tovane {
namespace {

// UTC calendar fields of a file time (100 ns since 1601).
void UtcFields(uint64_t fileTime, CalendarTime* c, uint32_t* ticks) {
  *ticks = static_cast<uint32_t>(fileTime % kFileTimeTicksPerSecond);
  uint64_t seconds = fileTime / kFileTimeTicksPerSecond;
  int64_t days = static_cast<int64_t>(seconds / 86400);
  seconds %= 86400;
  c->hour = static_cast<int>(seconds / 3600);
  c->minute = static_cast<int>(seconds / 60 % 60);
  c->second = static_cast<int>(seconds % 60);
  // 400 years have 146097 days; the rest year by year (at most 400 steps).
  int year = 1601 + static_cast<int>(days / 146097) * 400;
  days %= 146097;
  // Fewer than 400 years of days are left here, so the walk ends; `days` becomes the day of the
  // year, from 0.
  for (;;) {
    const int length = IsLeapYear(year) ? 366 : 365;
    if (days < length) break;
    days -= length;
    ++year;
  }
  // Day 151 of 2021, counted from 0, passes 31, 28, 31, 30 and 31 days and leaves 0, which is 1
  // June.
  int month = 1;
  while (days >= DaysInMonth(year, month)) days -= DaysInMonth(year, month++);
  c->year = year;
  c->month = month;
  c->day = static_cast<int>(days) + 1;
}

std::string Stamp(const CalendarTime& c) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                c.second);
  return text;
}

// ".1234567" with the trailing zeros dropped; nothing for a whole second.
std::string Fraction(uint32_t ticks) {
  if (ticks == 0) return {};
  char text[16];
  // Padding to seven digits keeps the leading zeros: 50000 ticks print as ".0050000" and are
  // trimmed to ".005".
  std::snprintf(text, sizeof text, ".%07u", ticks);
  std::string fraction = text;
  while (fraction.back() == '0') fraction.pop_back();
  return fraction;
}

}  // namespace

int FoundTime::OffsetMinutes() const {
  // The low seven bits are a two's complement number: 0xA4 gives 36 steps, or 540 minutes, and
  // 0xFC gives 124 - 128 = -4 steps, or -60 minutes.
  int steps = offset & 0x7F;
  if (steps >= 0x40) steps -= 0x80;
  return steps * 15;
}

bool DosFields(const FoundTime& time, CalendarTime* fields, uint32_t* subSecondTicks) {
  if (time.form != FoundTime::Form::Dos) return false;
  const auto t = static_cast<uint32_t>(time.value);
  CalendarTime c;
  c.second = static_cast<int>(t & 0x1F) * 2;
  c.minute = static_cast<int>((t >> 5) & 0x3F);
  c.hour = static_cast<int>((t >> 11) & 0x1F);
  c.day = static_cast<int>((t >> 16) & 0x1F);
  c.month = static_cast<int>((t >> 21) & 0x0F);
  c.year = 1980 + static_cast<int>(t >> 25);
  // The month is tested before DaysInMonth uses it. Seconds are stored halved, so a stored 30 or
  // 31 would give 60 or 62 and is refused.
  if (c.second > 58 || c.minute > 59 || c.hour > 23 || c.month < 1 || c.month > 12 || c.day < 1 ||
      c.day > DaysInMonth(c.year, c.month) || time.centiseconds > 199)
    return false;
  // At most 58 + 1 = 59, so no carry into the minute is needed.
  c.second += time.centiseconds / 100;
  *fields = c;
  *subSecondTicks = static_cast<uint32_t>(time.centiseconds % 100) * 100000u;
  return true;
}

bool FoundTimeToUtc(const FoundTime& time, uint64_t* fileTimeUtc) {
  if (time.form == FoundTime::Form::FileTime) {
    *fileTimeUtc = time.value;
    return true;
  }
  CalendarTime c;
  uint32_t ticks = 0;
  if (!time.HasOffset() || !DosFields(time, &c, &ticks)) return false;
  // An offset east of UTC is subtracted: 21:00 at +09:00 is 12:00 UTC.
  const int64_t seconds = DaysSince1601(c.year, c.month, c.day) * 86400 + c.hour * 3600 + c.minute * 60 + c.second -
                          int64_t{time.OffsetMinutes()} * 60;
  // 1980 minus sixteen hours is still long after 1601.
  *fileTimeUtc = static_cast<uint64_t>(seconds) * kFileTimeTicksPerSecond + ticks;
  return true;
}

bool FoundTimeForRestore(const FoundTime& time, uint64_t* fileTimeUtc) {
  if (time.form == FoundTime::Form::FileTime || time.HasOffset()) return FoundTimeToUtc(time, fileTimeUtc);
  CalendarTime c;
  uint32_t ticks = 0;
  if (!DosFields(time, &c, &ticks)) return false;
  uint64_t utc = 0;
  // The calendar fields hold whole seconds, so the ticks are added after the conversion.
  if (!LocalToFileTime(c, &utc)) return false;
  *fileTimeUtc = utc + ticks;
  return true;
}

std::string FoundTimeIso(const FoundTime& time) {
  CalendarTime c;
  uint32_t ticks = 0;
  if (time.form == FoundTime::Form::FileTime) {
    UtcFields(time.value, &c, &ticks);
    return Stamp(c) + Fraction(ticks) + "Z";
  }
  if (!DosFields(time, &c, &ticks)) return {};
  std::string text = Stamp(c) + Fraction(ticks);
  if (!time.HasOffset()) return text;
  const int minutes = time.OffsetMinutes();
  // The sign is printed apart from the digits, since -30 / 60 is 0 and would lose it; -30 becomes
  // "-00:30".
  const int magnitude = minutes < 0 ? -minutes : minutes;
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text + zone;
}

}  // namespace tovane
