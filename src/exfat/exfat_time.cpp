/*
 * Decodes packed exFAT timestamps and converts them to UTC file times or to fields for display.
 * The conversions all unpack and range-check through ExfatStampFields, and callers' outputs are
 * written only on success.
 */
#include "exfat/exfat_time.h"

#include "platform/calendar.h"

namespace tovane {

bool ExfatStampFields(const ExfatStamp& stamp, CalendarTime* fields, uint32_t* subSecondTicks) {
  const uint32_t t = stamp.timestamp;
  CalendarTime c;
  c.second = static_cast<int>(t & 0x1F) * 2;
  c.minute = static_cast<int>((t >> 5) & 0x3F);
  c.hour = static_cast<int>((t >> 11) & 0x1F);
  c.day = static_cast<int>((t >> 16) & 0x1F);
  c.month = static_cast<int>((t >> 21) & 0x0F);
  c.year = 1980 + static_cast<int>(t >> 25);
  // The month is tested before DaysInMonth is called, so that never gets month 0 or 13 to 15.
  if (c.second > 58 || c.minute > 59 || c.hour > 23 || c.month < 1 || c.month > 12 || c.day < 1 ||
      c.day > DaysInMonth(c.year, c.month) || stamp.tenMs > 199)
    return false;
  // Seconds are even and at most 58 here, so the added 0 or 1 never carries into the minute; tenMs
  // 150 adds one second and leaves 5,000,000 ticks.
  c.second += stamp.tenMs / 100;
  *fields = c;
  *subSecondTicks = static_cast<uint32_t>(stamp.tenMs % 100) * 100000u;
  return true;
}

int ExfatOffsetMinutes(const ExfatStamp& stamp) {
  // Bits 0..6 are a signed count of 15-minute steps.
  int steps = stamp.utcOffset & 0x7F;
  // Sign-extends seven bits: 0x7F becomes -1, or -15 minutes.
  if (steps >= 0x40) steps -= 0x80;
  return steps * 15;
}

bool ExfatStampToUtc(const ExfatStamp& stamp, uint64_t* fileTimeUtc) {
  CalendarTime c;
  uint32_t ticks = 0;
  if (!ExfatOffsetValid(stamp) || !ExfatStampFields(stamp, &c, &ticks)) return false;
  const int64_t seconds = DaysSince1601(c.year, c.month, c.day) * 86400 + c.hour * 3600 + c.minute * 60 + c.second -
                          int64_t{ExfatOffsetMinutes(stamp)} * 60;
  // 1980 minus sixteen hours is still long after 1601.
  *fileTimeUtc = static_cast<uint64_t>(seconds) * kFileTimeTicksPerSecond + ticks;
  return true;
}

bool ExfatStampToFileTime(const ExfatStamp& stamp, uint64_t* fileTimeUtc) {
  // A set offset decides the result; bad fields fail without trying local time.
  if (ExfatOffsetValid(stamp)) return ExfatStampToUtc(stamp, fileTimeUtc);
  CalendarTime c;
  uint32_t ticks = 0;
  if (!ExfatStampFields(stamp, &c, &ticks)) return false;
  uint64_t utc = 0;
  if (!LocalToFileTime(c, &utc)) return false;
  *fileTimeUtc = utc + ticks;
  return true;
}

bool ExfatStampForDisplay(const ExfatStamp& stamp, ExfatShownTime* out) {
  ExfatShownTime shown;
  uint32_t ticks = 0;
  if (!ExfatStampFields(stamp, &shown.stored, &ticks)) return false;
  // The fields already passed, so false here means only that the offset is unset.
  shown.utc = ExfatStampToUtc(stamp, &shown.fileTimeUtc);
  *out = shown;
  return true;
}

}  // namespace tovane
