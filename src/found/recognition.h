#pragma once
// How an engine tells that a volume is its own, from the volume's first
// sectors, and what it says of it then: its size and its label.

#include <cstdint>
#include <span>

#include "disk/file_system.h"
#include "platform/volume.h"

namespace tovane {

// True when the volume holds this engine's file system; `info` then gets
// its kind, the bytes it says it spans and its label (read through
// `volume` where the label lies beyond `head`; a label that cannot be read
// is left empty). `head` is the volume's first kProbeBytes (fewer on a
// smaller volume).
using RecogniseFn = bool (*)(Volume& volume, std::span<const uint8_t> head, FileSystemInfo* info);

}  // namespace tovane
