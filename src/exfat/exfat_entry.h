#pragma once
// What the exFAT engine hands back: one file or folder entry set found by a
// scan or read again from where it lies, and the sink the scans hand each
// listed set to. Nothing here formats a row; the row module does.

#include <cstdint>
#include <string>

#include "found/folder_table.h"
#include "platform/recoverability.h"

namespace tovane {

// A time as a file entry stores it: the DOS-style 32-bit timestamp (local
// time of the writer, two-second steps), the 10 ms increment (0..199) and
// the UTC offset byte (bit 7: valid; bits 0..6: signed 15-minute steps).
struct ExfatStamp {
  uint32_t timestamp = 0;
  uint8_t tenMs = 0;  // 0 for the access time, which has none
  uint8_t utcOffset = 0;
  bool operator==(const ExfatStamp&) const = default;
};

struct ExfatEntry {
  std::string name;           // UTF-8, every character of the stored name
  // The folder it lies in: kUnknownFolder for a free-cluster scan's find
  // (folderUnknown); unset by ReadEntrySet, which knows only the set. A
  // folder's `self` is the folder its entries lie in.
  FolderId parent = kRootFolder;
  FolderId self = kNoFolder;
  bool folderUnknown = false;
  bool isDirectory = false;
  bool inUse = false;         // the set's in-use bits are set (a set inside a deleted folder)
  uint16_t attributes = 0;
  uint32_t firstCluster = 0;
  uint64_t dataLength = 0;
  uint64_t validDataLength = 0;
  bool noFatChain = false;    // the data is one run of clusters from firstCluster
  ExfatStamp created, modified, accessed;
  bool checksumOk = false;    // SetChecksum matches, the in-use bits put back
  // Where the set lies: the cluster holding its file entry and that entry's
  // byte offset in the cluster. With firstCluster these are the row's keys.
  uint32_t setCluster = 0;
  uint32_t setOffset = 0;
  uint32_t setEntries = 0;    // the file entry and its secondaries
  // Whether the volume still holds the data, by the rule recovery reads it
  // with and the allocation bitmap as the scan read it (set by the scans).
  Recoverability recoverability;
};

// Receives every entry set a scan lists, in the order found.
class ExfatEntrySink {
 public:
  virtual ~ExfatEntrySink() = default;
  virtual void OnEntry(const ExfatEntry& entry) = 0;
};

}  // namespace tovane
