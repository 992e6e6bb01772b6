#include <cstdlib>

#include "platform/byte_vector.h"

namespace tovane {

// Large pages need a privilege that a desktop program does not hold; the
// gain here is the missing zeroing pass.
void* AllocateLargeBlock(size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
void FreeLargeBlock(void* block, size_t) { std::free(block); }

}  // namespace tovane
