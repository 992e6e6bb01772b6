#pragma once
// A walk through the image file directories of a TIFF structure: a TIFF
// file, a camera's RAW file built on TIFF, or the EXIF block of a JPEG.
// It follows the chain of IFDs and the sub-IFDs (EXIF, GPS, SubIFDs) and
// notes how far anything they point at reaches: the IFDs, their values,
// every strip, tile and embedded JPEG. That furthest byte is where a RAW
// file ends, so a RAW is never cut to its preview.

#include <cstdint>
#include <functional>
#include <string>

#include "found/found_time.h"

namespace tovane {

// Reads `n` bytes at `at` (from the TIFF header) into `out`; false past
// what may be read.
using TiffRead = std::function<bool(uint64_t at, size_t n, uint8_t* out)>;

struct TiffWalk {
  bool bigEndian = false;
  // The furthest byte that an IFD, a value, a strip, a tile or an embedded
  // JPEG reaches, from the header.
  uint64_t end = 0;
  // Image data was named (a strip, tile or JPEG with its length).
  bool hasImageData = false;
  // A strip or tile without a byte count: where the data ends is not said.
  bool dataLengthUnknown = false;
  uint32_t ifds = 0;
  uint32_t width = 0;  // of the largest image
  uint32_t height = 0;
  bool dng = false;
  std::string make;
  std::string model;
  FoundTime taken;
};

// Walks the TIFF structure whose header is at 0 (byte order mark, 42, the
// first IFD's offset). False when the bytes are no TIFF structure: a bad
// header or IFD, an offset past `limit`, a loop of IFDs. `withData`: count
// strips and tiles (a file); without, only the IFDs and their values (EXIF
// inside a JPEG, whose thumbnail lies inside its segment).
bool WalkTiff(const TiffRead& read, uint64_t limit, bool withData, TiffWalk* out);

}  // namespace tovane
