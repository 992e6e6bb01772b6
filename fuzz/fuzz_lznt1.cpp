// LZNT1. Input: two bytes that choose an output size, then the stream. The
// output buffers are exactly as large as asked, so AddressSanitizer sees
// any write past them; and whatever fits a small buffer must come out the
// same in a large one (more room never changes the bytes).

#include <vector>

#include "fuzz_support.h"
#include "ntfs/lznt1.h"
#include "platform/le_reader.h"

using namespace tovane;
using namespace tovane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // A compression unit is 16 clusters: 64 KiB at 4 KiB clusters.
  constexpr size_t kLarge = 65536;
  const size_t small = LoadU16(data) % (kLarge + 1);
  const std::span<const uint8_t> in(data + 2, size - 2);

  std::vector<uint8_t> large(kLarge);
  size_t producedLarge = 0;
  const bool okLarge = Lznt1Decompress(in, large, &producedLarge);
  FUZZ_CHECK(producedLarge <= large.size());

  std::vector<uint8_t> little(small);
  size_t producedSmall = 0;
  const bool okSmall = Lznt1Decompress(in, little, &producedSmall);
  FUZZ_CHECK(producedSmall <= little.size());
  if (okSmall) {
    FUZZ_CHECK(okLarge);
    FUZZ_CHECK(producedLarge == producedSmall);
    FUZZ_CHECK(std::equal(little.begin(), little.begin() + static_cast<ptrdiff_t>(producedSmall), large.begin()));
  }
  // Nothing in, nothing out.
  if (in.size() < 2) FUZZ_CHECK(okLarge && producedLarge == 0);
  return 0;
}
