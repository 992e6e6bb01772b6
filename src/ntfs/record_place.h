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

  // A record of a former file system: at byte `offset` of the volume, with
  // that file system's record and cluster sizes.
  static RecordPlace Former(uint64_t recordNumber, uint64_t offset, uint32_t recordSize, uint32_t clusterSize) {
    RecordPlace p(recordNumber);
    p.former = true;
    p.offset = offset;
    p.formerRecordSize = recordSize;
    p.formerClusterSize = clusterSize;
    return p;
  }

  uint64_t index = 0;
  bool found = false;
  uint64_t cluster = 0;
  uint32_t position = 0;
  bool former = false;
  uint64_t offset = 0;
  uint32_t formerRecordSize = 0;
  uint32_t formerClusterSize = 0;
};

}  // namespace tovane
