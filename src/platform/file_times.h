#pragma once
#include <cstdint>

namespace tovane {

// The times given to a file written: UTC file times (100 ns since 1601);
// 0 leaves a time as the system set it.
struct FileTimes {
  uint64_t creation = 0;
  uint64_t lastWrite = 0;
  uint64_t lastAccess = 0;
};

}  // namespace tovane
