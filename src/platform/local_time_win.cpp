/*
 * Converts between UTC file times and local calendar fields with the Win32 time calls. SYSTEMTIME
 * is the middle form both ways, because the zone conversion works on it and not on FILETIME.
 * Milliseconds are not carried, so a time loses its fraction of a second on a round trip.
 */
#include <windows.h>

#include "platform/local_time.h"

namespace tovane {

bool FileTimeToLocal(uint64_t fileTimeUtc, CalendarTime* local) {
  // FileTimeToSystemTime takes only values below 2^63.
  if (fileTimeUtc > 0x7FFFFFFFFFFFFFFFull) return false;
  FILETIME ft{};
  ft.dwLowDateTime = static_cast<DWORD>(fileTimeUtc);
  ft.dwHighDateTime = static_cast<DWORD>(fileTimeUtc >> 32);
  SYSTEMTIME utc{};
  SYSTEMTIME here{};
  // A null zone means the current one, with its current rules.
  if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &here)) return false;
  local->year = here.wYear;
  local->month = here.wMonth;
  local->day = here.wDay;
  local->hour = here.wHour;
  local->minute = here.wMinute;
  local->second = here.wSecond;
  return true;
}

bool LocalToFileTime(const CalendarTime& local, uint64_t* fileTimeUtc) {
  // SYSTEMTIME holds 16-bit fields: check before narrowing.
  if (local.year < 1601 || local.year > 30827 || local.month < 1 || local.month > 12 || local.day < 1 ||
      local.day > 31 || local.hour < 0 || local.hour > 23 || local.minute < 0 || local.minute > 59 ||
      local.second < 0 || local.second > 59)
    return false;
  // Milliseconds stay zero, and the weekday can too, since SystemTimeToFileTime ignores it.
  SYSTEMTIME here{};
  here.wYear = static_cast<WORD>(local.year);
  here.wMonth = static_cast<WORD>(local.month);
  here.wDay = static_cast<WORD>(local.day);
  here.wHour = static_cast<WORD>(local.hour);
  here.wMinute = static_cast<WORD>(local.minute);
  here.wSecond = static_cast<WORD>(local.second);
  // SystemTimeToFileTime also rejects a day the month does not have.
  FILETIME check{};
  // Only success matters here; the value is still local time, and the UTC result is built
  // separately in `ft`.
  if (!SystemTimeToFileTime(&here, &check)) return false;
  SYSTEMTIME utc{};
  FILETIME ft{};
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &here, &utc) || !SystemTimeToFileTime(&utc, &ft)) return false;
  *fileTimeUtc = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return true;
}

}  // namespace tovane
