#pragma once
// exFAT times: a local date and time in two-second steps, a 10 ms increment
// that adds 0 to 1.99 s, and an offset from UTC that the writer may leave
// unset. With the offset the instant is known; without it only the local
// time of a place unknown, which Tovane shows and restores as stored.

#include <cstdint>

#include "exfat/exfat_entry.h"
#include "platform/local_time.h"

namespace tovane {

// The stamp's fields as stored, the whole second of the 10 ms increment
// folded in (58 s and 1.5 s read as 59 s). `subSecondTicks` gets the rest
// in 100 ns ticks. False when the fields are no date: a month, day, hour,
// minute or two-second count out of range, or an increment above 199.
bool ExfatStampFields(const ExfatStamp& stamp, CalendarTime* fields, uint32_t* subSecondTicks);

// The offset is set: the stamp names one instant.
inline bool ExfatOffsetValid(const ExfatStamp& stamp) { return (stamp.utcOffset & 0x80) != 0; }
// The offset in minutes east of UTC (-960 .. 945).
int ExfatOffsetMinutes(const ExfatStamp& stamp);

// The instant as a UTC file time (100 ns since 1601). False when the offset
// is not set or the fields are no date.
bool ExfatStampToUtc(const ExfatStamp& stamp, uint64_t* fileTimeUtc);

// What recovery sets on a file: the instant when the offset is set; else
// the stored fields taken as this machine's local time (LocalToFileTime),
// as FAT times are. False when the fields are no date.
bool ExfatStampToFileTime(const ExfatStamp& stamp, uint64_t* fileTimeUtc);

// What the date column shows: a UTC file time to show in local time when
// `utc`, else the stored fields as they are.
struct ExfatShownTime {
  bool utc = false;
  uint64_t fileTimeUtc = 0;
  CalendarTime stored;
};
bool ExfatStampForDisplay(const ExfatStamp& stamp, ExfatShownTime* out);

}  // namespace tovane
