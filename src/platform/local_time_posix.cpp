/*
 * Converts between UTC file times and local calendar fields by way of time_t and tm. Both
 * directions load the zone rules before they call the C library. Both work in whole seconds, so a
 * fraction of a second is lost on the way to calendar fields.
 */
#include <ctime>
#include <mutex>

#include "platform/local_time.h"

namespace tovane {
namespace {

// The zone rules are read once: tzset() looks at the zone file every time,
// and a scan converts a time for every row.
void LoadZoneRules() {
  static std::once_flag once;
  std::call_once(once, [] { tzset(); });
}

}  // namespace

bool FileTimeToLocal(uint64_t fileTimeUtc, CalendarTime* local) {
  if (fileTimeUtc > 0x7FFFFFFFFFFFFFFFull) return false;
  // The subtraction is signed so that times before 1970 come out negative: file time 0 gives
  // -11644473600 seconds.
  const int64_t seconds = static_cast<int64_t>(fileTimeUtc / kFileTimeTicksPerSecond) -
                          static_cast<int64_t>(kFileTimeUnixEpochSeconds);
  const time_t t = static_cast<time_t>(seconds);
  // localtime_r, unlike localtime, is not required to load the zone rules itself.
  LoadZoneRules();
  tm fields{};
  if (!localtime_r(&t, &fields)) return false;
  local->year = fields.tm_year + 1900;
  local->month = fields.tm_mon + 1;
  local->day = fields.tm_mday;
  local->hour = fields.tm_hour;
  local->minute = fields.tm_min;
  local->second = fields.tm_sec;
  return true;
}

bool LocalToFileTime(const CalendarTime& local, uint64_t* fileTimeUtc) {
  if (local.year < 1601 || local.month < 1 || local.month > 12 || local.day < 1 || local.day > 31 ||
      local.hour < 0 || local.hour > 23 || local.minute < 0 || local.minute > 59 || local.second < 0 ||
      local.second > 59)
    return false;
  tm fields{};
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hour;
  fields.tm_min = local.minute;
  fields.tm_sec = local.second;
  // A negative value makes mktime work out from the zone rules whether daylight time applies on
  // that date.
  fields.tm_isdst = -1;
  LoadZoneRules();
  const time_t t = mktime(&fields);
  if (t == static_cast<time_t>(-1) && !(fields.tm_year == 69 && fields.tm_mon == 11 && fields.tm_mday == 31))
    return false;
  const int64_t ticks = (static_cast<int64_t>(t) + static_cast<int64_t>(kFileTimeUnixEpochSeconds)) *
                        static_cast<int64_t>(kFileTimeTicksPerSecond);
  // Early on 1601-01-01 in a zone ahead of UTC, the UTC time falls before the file-time epoch and
  // comes out negative.
  if (ticks < 0) return false;
  *fileTimeUtc = static_cast<uint64_t>(ticks);
  return true;
}

}  // namespace tovane
