#pragma once
// The identity of a volume from its boot sector: the engines say where the
// serial lies and which bytes change as the volume is used.

#include <initializer_list>
#include <utility>

#include "found/file_system_engine.h"

namespace tovane {

// Reads the first 512 bytes of `volume`: the serial is the `serialBytes`
// little-endian bytes at `serialAt`; the ranges in `changing` (offset,
// length) are zeroed before the sector is hashed. 0 or the read error.
Result BootSectorIdentity(Volume& volume, size_t serialAt, size_t serialBytes,
                          std::initializer_list<std::pair<size_t, size_t>> changing, VolumeIdentity* out);

}  // namespace tovane
