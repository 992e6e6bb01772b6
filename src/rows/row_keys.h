#pragma once
// The hidden key columns 6 to 8 of a row: what recovery and the wipe need to
// find an entry on the volume again, written by the scan that listed it.
// Every row's keys are written and read here, and only here.
//
//   row of                    column 6            column 7           column 8
//   NTFS normal scan          record index - 16   -1                 (empty)
//   NTFS full scan            record index - 16   cluster found in   record's place in the cluster
//   FAT directory scan        first cluster       FAT16: 0, else (empty)   (empty)
//   FAT free-cluster scan     first cluster       slot's cluster     slot's byte offset
//   exFAT (both scans)        first cluster       set's cluster      set's byte offset

#include <cstdint>

#include "fat/boot_sector.h"
#include "ntfs/record_place.h"
#include "ui/found_list.h"

namespace tovane {

// Records 0 to 15 are the volume's own files: column 6 counts from 16.
inline constexpr uint32_t kFirstUserRecord = 16;

// An NTFS row: the record it shows, as the engine's record index (the
// record number after a normal scan; after a full scan the position in the
// full scan's buffer of found records, found in `cluster` as record
// `position` of that cluster's unit).
struct NtfsRowKeys {
  uint32_t recordIndex = 0;
  bool fullScan = false;
  uint64_t cluster = 0;
  uint32_t position = 0;

  bool operator==(const NtfsRowKeys&) const = default;
  // Where recovery and the wipe read the record: a normal-scan row's by its
  // number, a full-scan row's where it was found (the index then only
  // counts the records found).
  RecordPlace Place() const { return RecordPlace{recordIndex, fullScan, cluster, position}; }
};

// A FAT row: the entry's first cluster; for an entry the free-cluster scan
// found, the cluster holding its 32-byte slot and the slot's byte offset.
struct FatRowKeys {
  uint32_t firstCluster = 0;
  bool inFreeCluster = false;
  uint32_t slotCluster = 0;
  uint32_t slotOffset = 0;

  bool operator==(const FatRowKeys&) const = default;
};

// An exFAT row, of either scan: the entry set's first cluster and where the
// set lies, the cluster holding its file entry and that entry's byte offset
// in the cluster. A free-cluster-scan row is told apart by its folder
// (<不明>), not by its keys: recovery and the wipe find both kinds alike.
struct ExfatRowKeys {
  uint32_t firstCluster = 0;
  uint32_t setCluster = 0;
  uint32_t setOffset = 0;

  bool operator==(const ExfatRowKeys&) const = default;
};

void EncodeKeys(const NtfsRowKeys& keys, RowCells* cells);
void EncodeKeys(const FatRowKeys& keys, FatType type, RowCells* cells);
void EncodeKeys(const ExfatRowKeys& keys, RowCells* cells);
// False when the columns do not hold the keys of such a row (nothing a
// scan wrote); `keys` is then left as it was.
bool DecodeKeys(const RowCells& cells, NtfsRowKeys* keys);
bool DecodeKeys(const RowCells& cells, FatRowKeys* keys);
bool DecodeKeys(const RowCells& cells, ExfatRowKeys* keys);

}  // namespace tovane
