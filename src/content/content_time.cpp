/*
 * Turns date text or seconds since 1904 into a FoundTime, a default one when the input is out of
 * range. Text is packed into DOS date and time words, seconds are rebased to 1601 and scaled to
 * 100 ns ticks.
 */
#include "content/content_time.h"

namespace tovane {
namespace {

bool Digits(std::string_view text, size_t at, size_t count, int* value) {
  if (at + count > text.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = v;
  return true;
}

// 100 ns ticks from 1601 to 1904 and to 1970.
constexpr uint64_t kSeconds1601To1904 = 9561628800ull;
constexpr uint64_t kSeconds1904To1970 = 11644473600ull - kSeconds1601To1904;

}  // namespace

FoundTime ExifTime(std::string_view text, std::string_view offset) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Digits are read at fixed positions; the separators between them are not compared.
  if (!Digits(text, 0, 4, &year) || !Digits(text, 5, 2, &month) || !Digits(text, 8, 2, &day) ||
      !Digits(text, 11, 2, &hour) || !Digits(text, 14, 2, &minute) || !Digits(text, 17, 2, &second))
    return {};
  if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 59)
    return {};
  const auto date = static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
  const auto time = static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
  uint8_t stored = 0;
  int oh = 0, om = 0;
  if (offset.size() >= 6 && (offset[0] == '+' || offset[0] == '-') && Digits(offset, 1, 2, &oh) &&
      Digits(offset, 4, 2, &om) && oh <= 14 && om < 60 && om % 15 == 0) {
    int steps = (oh * 60 + om) / 15;
    if (offset[0] == '-') steps = -steps;
    // Quarter hours in seven-bit two's complement; the top bit tells UTC (0x80) from no offset
    // (0). "-03:30" gives -14, stored as 0xF2.
    stored = static_cast<uint8_t>(0x80 | (static_cast<unsigned>(steps) & 0x7F));
  }
  // DOS time counts two-second steps: 37 s is stored as 18, with 100 hundredths for the odd
  // second.
  return FoundTime::FromDos(date, time, static_cast<uint8_t>(second % 2 * 100), stored);
}

FoundTime SecondsSince1904(uint64_t seconds) {
  // The upper bound keeps the sum and product below from overflowing 64 bits.
  if (seconds < kSeconds1904To1970 || seconds > (UINT64_MAX / 10000000) - kSeconds1601To1904) return {};
  return FoundTime::FromFileTime((seconds + kSeconds1601To1904) * 10000000);
}

}  // namespace tovane
