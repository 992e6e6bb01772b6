#pragma once
// Each file kind's head test and detector (one file per family under
// src/content/); Detectors() lists them in the order they are tried.

#include "content/detection.h"

namespace tovane {

#define TOVANE_DETECTOR(Name)                                  \
  bool Looks##Name(std::span<const uint8_t, kHeadBytes> head); \
  bool Detect##Name(ContentCursor& in, Detection* out);

TOVANE_DETECTOR(Jpeg)
TOVANE_DETECTOR(Png)
TOVANE_DETECTOR(Gif)
TOVANE_DETECTOR(Bmp)
TOVANE_DETECTOR(Riff)
TOVANE_DETECTOR(Tiff)
TOVANE_DETECTOR(IsoMedia)
TOVANE_DETECTOR(Mp3)
TOVANE_DETECTOR(Flac)
TOVANE_DETECTOR(Ogg)
TOVANE_DETECTOR(Pdf)
TOVANE_DETECTOR(Zip)
TOVANE_DETECTOR(Ole)
TOVANE_DETECTOR(Rtf)
TOVANE_DETECTOR(Html)
TOVANE_DETECTOR(Sqlite)
TOVANE_DETECTOR(SevenZip)
TOVANE_DETECTOR(Rar)

#undef TOVANE_DETECTOR

}  // namespace tovane
