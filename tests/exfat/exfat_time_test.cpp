// exFAT times: the 10 ms increment and the UTC offset.

#include <gtest/gtest.h>

#include "exfat/exfat_time.h"
#include "exfat_rig.h"

namespace tovane::test {
namespace {

// Timestamp fields as exFAT packs them.
uint32_t Pack(int y, int mo, int d, int h, int mi, int s) {
  return static_cast<uint32_t>(((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | (s / 2));
}

// A UTC calendar time as a file time.
uint64_t FileTime(int y, int mo, int d, int h, int mi, int s, uint32_t centis) {
  const auto unix = static_cast<uint64_t>(UnixSeconds(y, mo, d, h, mi, s));
  return (unix + kFileTimeUnixEpochSeconds) * kFileTimeTicksPerSecond + uint64_t{centis} * 100000;
}

TEST(ExfatTimeTest, OffsetsAndIncrementsGiveTheInstant) {
  struct Case {
    ExfatStamp stamp;
    uint64_t utc;
  };
  const Case cases[] = {
      // 2021-06-01 12:00:00 in Tokyo is 03:00 UTC.
      {{Pack(2021, 6, 1, 12, 0, 0), 0, 0x80 | 36}, FileTime(2021, 6, 1, 3, 0, 0, 0)},
      // 10 ms increments of 1.37 s and 1.99 s over an even second.
      {{Pack(2020, 2, 29, 23, 59, 58), 137, 0x80 | 36}, FileTime(2020, 2, 29, 14, 59, 59, 37)},
      {{Pack(2019, 3, 4, 5, 6, 6), 199, 0x80}, FileTime(2019, 3, 4, 5, 6, 7, 99)},
      // -05:00 crosses into the next year in UTC.
      {{Pack(2018, 12, 31, 23, 59, 58), 0, 0x80 | (0x80 - 20)}, FileTime(2019, 1, 1, 4, 59, 58, 0)},
      // The extremes: -16:00 and +15:45.
      {{Pack(1980, 1, 2, 0, 0, 0), 0, 0x80 | 0x40}, FileTime(1980, 1, 2, 16, 0, 0, 0)},
      {{Pack(2107, 12, 31, 23, 59, 58), 0, 0x80 | 0x3F}, FileTime(2107, 12, 31, 8, 14, 58, 0)},
  };
  for (const auto& c : cases) {
    uint64_t got = 0;
    ASSERT_TRUE(ExfatStampToUtc(c.stamp, &got)) << c.stamp.timestamp;
    EXPECT_EQ(got, c.utc) << c.stamp.timestamp;
    uint64_t recovered = 0;
    ASSERT_TRUE(ExfatStampToFileTime(c.stamp, &recovered));
    EXPECT_EQ(recovered, c.utc);
    ExfatShownTime shown;
    ASSERT_TRUE(ExfatStampForDisplay(c.stamp, &shown));
    EXPECT_TRUE(shown.utc);
    EXPECT_EQ(shown.fileTimeUtc, c.utc);
  }
}

TEST(ExfatTimeTest, WithoutAnOffsetTheStoredTimeIsLocal) {
  const ExfatStamp stamp{Pack(2019, 3, 4, 5, 6, 6), 189, 0x00};
  uint64_t utc = 0;
  EXPECT_FALSE(ExfatStampToUtc(stamp, &utc));
  ExfatShownTime shown;
  ASSERT_TRUE(ExfatStampForDisplay(stamp, &shown));
  EXPECT_FALSE(shown.utc);
  EXPECT_EQ(shown.stored.year, 2019);
  EXPECT_EQ(shown.stored.hour, 5);
  EXPECT_EQ(shown.stored.minute, 6);
  EXPECT_EQ(shown.stored.second, 7);
  // Recovery takes the fields as this machine's local time.
  CalendarTime fields;
  uint32_t ticks = 0;
  ASSERT_TRUE(ExfatStampFields(stamp, &fields, &ticks));
  EXPECT_EQ(ticks, 8900000u);
  uint64_t local = 0;
  ASSERT_TRUE(LocalToFileTime(fields, &local));
  ASSERT_TRUE(ExfatStampToFileTime(stamp, &utc));
  EXPECT_EQ(utc, local + ticks);
}

TEST(ExfatTimeTest, FieldsOutOfRangeAreNoTime) {
  const ExfatStamp bad[] = {
      {Pack(2021, 2, 29, 0, 0, 0), 0, 0x80},   // no leap year
      {Pack(2021, 13, 1, 0, 0, 0), 0, 0x80},   // month 13
      {Pack(2021, 1, 1, 24, 0, 0), 0, 0x80},   // hour 24
      {Pack(2021, 1, 1, 0, 60, 0), 0, 0x80},   // minute 60
      {Pack(2021, 1, 1, 0, 0, 0) | 30, 0, 0x80},  // 60 seconds
      {Pack(2021, 1, 1, 0, 0, 0), 200, 0x80},  // increment past 1.99 s
      {0, 0, 0},                                // month and day 0
  };
  for (const auto& s : bad) {
    uint64_t t = 0;
    ExfatShownTime shown;
    EXPECT_FALSE(ExfatStampToFileTime(s, &t)) << s.timestamp;
    EXPECT_FALSE(ExfatStampForDisplay(s, &shown)) << s.timestamp;
  }
}

}  // namespace
}  // namespace tovane::test
