#pragma once
// The times files keep of themselves, as found times: EXIF's "YYYY:MM:DD
// HH:MM:SS" as the camera's clock showed it (with the offset from UTC
// where the camera wrote one), ISO base media's seconds since 1904 in UTC,
// PDF's "D:YYYYMMDDHHmmSS".

#include <cstdint>
#include <string_view>

#include "found/found_time.h"

namespace tovane {

// None where the text is no date (or lies before 1980, which the stored
// form cannot hold).
FoundTime ExifTime(std::string_view text, std::string_view offset = {});
// None for 0 (no time written) and for times before 1970.
FoundTime SecondsSince1904(uint64_t seconds);

}  // namespace tovane
