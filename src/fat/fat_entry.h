#pragma once
// What the FAT scans hand back: one deleted file or folder as its directory
// entry describes it, and where the entry was found.

#include <cstdint>
#include <string>

#include "fat/boot_sector.h"
#include "platform/recoverability.h"

namespace tovane {

struct FatEntry {
  std::string name;    // the long name, or the 8.3 name as stored (UTF-8)
  // The folders above it from the root, joined by '\' (empty in the root);
  // unused when the entry was found in a free cluster.
  std::string folder;
  bool inFreeCluster = false;  // found by the free-cluster scan: its folder is unknown
  bool isDirectory = false;
  uint32_t size = 0;
  uint16_t writeDate = 0;  // local, as stored
  uint16_t writeTime = 0;
  uint8_t attribute = 0;
  uint32_t firstCluster = 0;
  FatType type = FatType::Fat16;
  // Free-cluster finds: the cluster holding the 32-byte slot, and its byte
  // offset in that cluster (the wipe clears the slot).
  uint32_t slotCluster = 0;
  uint32_t slotOffset = 0;
  // Whether the volume still holds the data, by the deleted-data rule over
  // the FAT as the scan read it.
  Recoverability recoverability;
};

// Receives the entries a scan finds, in the order it finds them.
class FatEntrySink {
 public:
  virtual ~FatEntrySink() = default;
  virtual void OnEntry(const FatEntry& entry) = 0;
};

}  // namespace tovane
