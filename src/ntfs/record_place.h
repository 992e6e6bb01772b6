#pragma once
// Where an NTFS record is: record `index` of the MFT, or (a record the full
// scan found) record `position` of the unit that begins in `cluster`.

#include <cstdint>

namespace tovane {

struct RecordPlace {
  // A record of the MFT by its number.
  RecordPlace(uint64_t recordIndex = 0) : index(recordIndex) {}  // NOLINT: a number names a record
  RecordPlace(uint64_t recordIndex, bool foundByFullScan, uint64_t foundCluster, uint32_t foundPosition)
      : index(recordIndex), found(foundByFullScan), cluster(foundCluster), position(foundPosition) {}

  uint64_t index = 0;
  bool found = false;
  uint64_t cluster = 0;
  uint32_t position = 0;
};

}  // namespace tovane
