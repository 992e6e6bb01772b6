#pragma once
// The slots of a former FAT folder, read from its clusters without the FAT
// that chained them: which of them a folder could hold (a slot that no
// folder holds ends the folder, as random data or another file's bytes
// would), and its live files and folders with their long names.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fat/boot_sector.h"
#include "fat/dir_entry.h"

namespace tovane {

// One live entry of a former folder.
struct FormerFatSlot {
  std::string name;  // the long name, or the 8.3 name as stored (UTF-8)
  ShortEntry entry;
  size_t offset = 0;  // of its short entry in the bytes read
  uint8_t longSlots = 0;
};

enum class FolderSlots {
  Ended,  // an end-of-folder slot: nothing of the folder lies further on
  More,   // every slot is one a folder holds: the folder may go on
  Foreign,  // a slot no folder holds: these bytes are not the folder's
};

// Whether every slot of `bytes` (a multiple of 32) is one a folder holds,
// up to an end-of-folder slot. `first`: the bytes open the folder, with
// its "." and ".." entries. `sane` gets the bytes before the first slot no
// folder holds (all of them when there is none).
FolderSlots CheckFolderSlots(std::span<const uint8_t> bytes, bool first, size_t* sane = nullptr);

// The live entries of a folder's slots (checked by CheckFolderSlots): files
// and folders, no label, no "." or "..", none deleted. The first cluster
// takes both halves when `type` is FAT32.
std::vector<FormerFatSlot> ReadFolderSlots(std::span<const uint8_t> bytes, FatType type);

}  // namespace tovane
