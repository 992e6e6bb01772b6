#pragma once
// What a detector makes of the bytes at a candidate start: the kind of file
// they begin, where the file ends by its own structure, whether that
// structure broke part-way, and the facts it holds.

#include <cstdint>
#include <span>
#include <string_view>

#include "content/content_cursor.h"
#include "found/content_facts.h"
#include "found/found_time.h"

namespace tovane {

struct Detection {
  ContentFacts facts;
  // Bytes from the start: the whole file, or where it broke.
  uint64_t length = 0;
  // The structure breaks at `length` (an entropy-coded segment that does
  // not decode, a chunk whose CRC fails): what came before is the file's,
  // what comes after is not known to be.
  bool broken = false;
  // When the content says it was made (a photo taken, a film recorded).
  FoundTime made;
};

// Bytes every head test is given (zeros past the source's end).
inline constexpr size_t kHeadBytes = 64;

struct Detector {
  const char* name;
  // A cheap test of the first bytes: whether `detect` is worth running.
  bool (*looks)(std::span<const uint8_t, kHeadBytes> head);
  // Reads the candidate through the cursor (at 0) and validates it from
  // its structure. True with `out` filled; false when it is not this kind.
  bool (*detect)(ContentCursor& in, Detection* out);
  // The most bytes a file of the kind is read for.
  uint64_t maxBytes;
};

// Every detector, in the order they are tried.
std::span<const Detector> Detectors();

// Tries the detectors whose head test passes on the candidate at `start`;
// true with the first detection.
bool DetectAt(ByteSource& source, uint64_t start, std::span<const uint8_t, kHeadBytes> head, Detection* out);

// Big-endian helpers on a head.
inline uint32_t HeadU32Be(std::span<const uint8_t, kHeadBytes> h, size_t at) {
  return uint32_t{h[at]} << 24 | uint32_t{h[at + 1]} << 16 | uint32_t{h[at + 2]} << 8 | h[at + 3];
}
inline bool HeadIs(std::span<const uint8_t, kHeadBytes> h, size_t at, std::string_view text) {
  if (at + text.size() > kHeadBytes) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (h[at + i] != static_cast<uint8_t>(text[i])) return false;
  return true;
}

}  // namespace tovane
