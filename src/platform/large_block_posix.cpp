#include <sys/mman.h>

#include <cstdlib>

#include "platform/byte_vector.h"

namespace tovane {
namespace {

constexpr size_t kHugePage = 2u << 20;

}  // namespace

void* AllocateLargeBlock(size_t bytes) {
  if (bytes < 2 * kHugePage) return std::malloc(bytes == 0 ? 1 : bytes);
  void* block = nullptr;
  if (posix_memalign(&block, kHugePage, bytes) != 0) return nullptr;
  // Where transparent huge pages are on request only, ask: one fault per
  // 2 MiB instead of one per 4 KiB.
  madvise(block, bytes - bytes % kHugePage, MADV_HUGEPAGE);
  return block;
}

void FreeLargeBlock(void* block, size_t) { std::free(block); }

}  // namespace tovane
