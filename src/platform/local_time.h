#pragma once
#include <cstdint>

namespace tovane {

struct CalendarTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

inline constexpr uint64_t kFileTimeTicksPerSecond = 10000000ull;
// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr uint64_t kFileTimeUnixEpochSeconds = 11644473600ull;

// A UTC file time (100 ns since 1601) as local calendar fields, with the
// system's current time-zone rules. False when it cannot be converted.
bool FileTimeToLocal(uint64_t fileTimeUtc, CalendarTime* local);
// Local calendar fields to a UTC file time. False when they are not a time.
bool LocalToFileTime(const CalendarTime& local, uint64_t* fileTimeUtc);

}  // namespace tovane
