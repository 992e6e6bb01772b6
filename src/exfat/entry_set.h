#pragma once
// One directory entry set read from bytes: the file entry, its stream
// extension and name entries, checked against each other and against the
// volume, with its SetChecksum computed as if its in-use bits were set.

#include <cstdint>
#include <span>
#include <vector>

#include "exfat/exfat_entry.h"

namespace tovane {

class ExfatUpcase;

// What a set must fit: the volume's cluster heap.
struct ExfatSetLimits {
  uint32_t clusterCount = 0;
  uint32_t bytesPerCluster = 0;
};

// The SetChecksum of `set` (its entries, 32 bytes each): the primary's
// checksum field left out, and the in-use bit of every entry counted as set,
// which is how the set was written before a deletion cleared the bits.
uint16_t ExfatSetChecksum(std::span<const uint8_t> set);

// The NameHash of a name (UTF-16 code units) after up-casing.
uint16_t ExfatNameHash(std::span<const char16_t> name, const ExfatUpcase& upcase);

// The number of entries a set starting with `primary` claims (1 + its
// secondary count), or 0 when `primary` is not a file entry, in use or not.
uint32_t ExfatFileSetEntries(std::span<const uint8_t> primary);

enum class ExfatSetResult {
  Sane,      // fields agree with each other and fit the volume
  NotAFile,  // the first entry is no file entry
  Broken,    // a file entry whose secondaries or fields do not fit
};

// Whether the file entry and stream extension at the start of `head` (64
// bytes at least) are sane as ParseExfatFileSet checks them: what can be
// told of a set whose name entries lie elsewhere.
bool ExfatSetHeadSane(std::span<const uint8_t> head, const ExfatSetLimits& limits);

// Parses a whole set (ExfatFileSetEntries(set) x 32 bytes). Fills `out`
// (name, attributes, times, stream fields, checksumOk, inUse) when Sane;
// `nameUnits` receives the name's UTF-16 units for a hash check.
ExfatSetResult ParseExfatFileSet(std::span<const uint8_t> set, const ExfatSetLimits& limits, ExfatEntry* out,
                                 std::vector<char16_t>* nameUnits = nullptr);

}  // namespace tovane
