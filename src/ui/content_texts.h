#pragma once
// Texts of the content search in the user's language: byte counts ("3.2
// GB"), how long it will take ("about 4 minutes"), and the line its
// progress shows (bytes read of all, speed, time left).

#include <cstdint>
#include <string>

namespace tovane {

// "512 bytes", "4.0 KB", "1.2 GB" (binary multiples).
std::string ByteCountText(uint64_t bytes);
// "about 40 seconds", "about 4 minutes", "about 2 hours 5 minutes".
std::string AboutText(uint64_t seconds);
// "1.2 GB of 8.0 GB  95.0 MB/s  1:23 left".
std::string BytesProgressText(uint64_t done, uint64_t total, uint64_t bytesPerSecond, uint64_t secondsLeft);

}  // namespace tovane
