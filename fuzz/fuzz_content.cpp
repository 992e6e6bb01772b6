// Every content detector on the same bytes. Input: a byte that picks the
// detector (past the last: every one whose head test passes, as the search
// runs them), then the bytes of a candidate. A detection never reaches past
// the bytes, a broken one never claims the whole, and the search over the
// bytes as a volume lists files that lie inside it, in order, apart.

#include <array>
#include <cstring>

#include "content/content_search.h"
#include "content/detectors.h"
#include "content/raw_volume.h"
#include "fuzz_support.h"

using namespace tovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  SpanSource source(bytes);
  std::array<uint8_t, kHeadBytes> head{};
  std::memcpy(head.data(), bytes.data(), std::min(bytes.size(), head.size()));
  const auto detectors = Detectors();
  if (data[0] < detectors.size()) {
    const Detector& d = detectors[data[0]];
    ContentCursor in(source, 0, d.maxBytes);
    Detection found;
    if (d.detect(in, &found)) FUZZ_CHECK(found.length <= bytes.size());
  } else {
    Detection found;
    if (DetectAt(source, 0, head, &found)) FUZZ_CHECK(found.length > 0 && found.length <= bytes.size());
  }

  // The bytes as a volume of whole sectors, searched through.
  const size_t sectors = bytes.size() / 512;
  if (sectors == 0) return 0;
  MemoryVolume volume(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(sectors * 512)));
  WholeVolumeMap map(sectors);
  DataArea area;
  area.clusterBytes = 512;
  area.map = &map;
  ContentSearch search(volume, area, 512);
  uint64_t end = 0;
  search.Run(
      [&](uint64_t offset, Detection& d) {
        FUZZ_CHECK(offset % 512 == 0 && offset >= end && d.length > 0 && offset + d.length <= volume.Size());
        end = offset + d.length;
      },
      [](uint64_t done, uint64_t total) { FUZZ_CHECK(done <= total); }, [](Result) {}, nullptr);
  return 0;
}
