/*
 * Turns the content search's raw numbers into display text; the progress line reuses the byte
 * count format for size and speed alike.
 */
#include "ui/content_texts.h"

#include <cstdio>

#include "ui/string_table.h"

namespace tovane {

std::string ByteCountText(uint64_t bytes) {
  constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) / 1024;
  size_t unit = 0;
  // Stops at the last unit, so huge counts stay in PB; 1536 bytes gives "1.5 KB".
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string AboutText(uint64_t seconds) {
  if (seconds < 90) return UiFormat(kStrAboutSeconds, {std::to_string(std::max<uint64_t>(seconds, 1))});
  // Rounds to the nearest minute: 90 seconds gives 2, and 7170 gives 120, shown as 2 hours 0
  // minutes.
  const uint64_t minutes = (seconds + 30) / 60;
  if (minutes < 120) return UiFormat(kStrAboutMinutes, {std::to_string(minutes)});
  return UiFormat(kStrAboutHours, {std::to_string(minutes / 60), std::to_string(minutes % 60)});
}

std::string BytesProgressText(uint64_t done, uint64_t total, uint64_t bytesPerSecond, uint64_t secondsLeft) {
  char left[32];
  // Minutes are not split into hours: 3725 seconds reads 62:05.
  std::snprintf(left, sizeof left, "%llu:%02llu", static_cast<unsigned long long>(secondsLeft / 60),
                static_cast<unsigned long long>(secondsLeft % 60));
  return UiFormat(kStrBytesProgress, {ByteCountText(done), ByteCountText(total), ByteCountText(bytesPerSecond), left});
}

}  // namespace tovane
