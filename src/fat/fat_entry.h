#pragma once
// What the FAT scans hand back: one deleted file or folder as its directory
// entry describes it, and where the entry was found.

#include <cstdint>
#include <string>

#include "fat/boot_sector.h"
#include "found/folder_table.h"
#include "platform/recoverability.h"

namespace tovane {

struct FatEntry {
  std::string name;    // the long name, or the 8.3 name as stored (UTF-8)
  // The folder it lies in (kUnknownFolder for the free-cluster scan's
  // finds), and for a folder the one its entries lie in.
  FolderId parent = kRootFolder;
  FolderId self = kNoFolder;
  bool inFreeCluster = false;  // found by the free-cluster scan: its folder is unknown
  bool isDirectory = false;
  uint32_t size = 0;
  uint16_t writeDate = 0;  // local, as stored
  uint16_t writeTime = 0;
  uint16_t createDate = 0;  // 0 where the writer kept none
  uint16_t createTime = 0;
  uint8_t createTenths = 0;  // 10 ms steps, 0 .. 199
  uint16_t accessDate = 0;
  uint8_t attribute = 0;
  uint32_t firstCluster = 0;
  FatType type = FatType::Fat16;
  // Directory-scan finds: the byte offset of the 32-byte entry on the
  // volume, and the first cluster of its folder (0: the fixed root area).
  uint64_t entryOffset = 0;
  uint32_t folderCluster = 0;
  // Free-cluster finds: the cluster holding the 32-byte slot, and its byte
  // offset in that cluster (the wipe clears the slot).
  uint32_t slotCluster = 0;
  uint32_t slotOffset = 0;
  // The long-name slots that stand directly before the entry.
  uint8_t longSlots = 0;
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
