#pragma once
// A scan kept in a file, to be taken up later without scanning again: the
// found entries with their folders and types, the source they were found
// on and the volume's identity. All integers little-endian; a string is a
// u32 byte count and that many bytes of UTF-8.
//
//   magic     8 bytes "TVSCAN\x1A\n"
//   version   u32 (3; still read: version 2, without the content facts, and
//             version 1, without the deleted time and the stored place; both
//             number their named folders from 3)
//   source    str device path, str drive letter, u64 offset, u64 size, u8 system drive
//   identity  u64 volume size, u64 serial, 32 bytes SHA-256 of the boot sector
//   volume    u8 file-system kind, str drive root ("X:\")
//   folders   u32 count; each (numbered from 4): u32 parent, str name
//   types     u32 count; each: str name, i32 icon
//   entries   u64 count; each: u8 key kind, u64 a, u64 b, u32 c, u32 d (the key),
//             u32 parent, u32 self, str name, u8 flags (1: folder), u64 size,
//             5 times (created, modified, accessed, changed, deleted), each
//             u8 form, u8 centiseconds, u8 offset, u64 value; u32 attributes,
//             u8 notes, u8 state, u8 state flags (1: skipped, 2: ran off the
//             end), u64 bytes overwritten, u64 of bytes, u32 type, u32 stored
//             folder (0xFFFFFFFF: none), str stored name, the content facts:
//             u8 kind (0: none), u32 width, u32 height, u64 duration in ms,
//             str camera (at most 255 bytes)
//   end       8 bytes "TVSCANEN", u32 CRC-32 (as GPT's) of every byte before it
//
// Reading checks the CRC first, then every count, length and number against
// the file and the tables read before it: a damaged or hostile file is
// refused, never half-taken. A later version that adds fields raises the
// version number; this reader refuses any version but its own.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "disk/source.h"
#include "found/file_system_engine.h"
#include "found/found_store.h"

namespace tovane {

// The version every saved scan is written in.
inline constexpr uint32_t kSavedScanVersion = 3;

struct SavedScanHeader {
  uint32_t version = 0;  // as read; a file is always written in the latest
  SourceChoice source;
  VolumeIdentity identity;
  StoreVolume volume;
};

// The file's bytes for the live entries of `store`.
std::vector<uint8_t> WriteSavedScan(const SavedScanHeader& header, const FoundStore& store);

// Reads the header alone. False when the bytes are no saved scan.
bool ReadSavedScanHeader(std::span<const uint8_t> bytes, SavedScanHeader* header);
// Reads the whole file into `store` (cleared first; its volume set from the
// header). False when the bytes are no saved scan or are damaged (the store
// is then left cleared).
bool ReadSavedScan(std::span<const uint8_t> bytes, SavedScanHeader* header, FoundStore* store);

// Writes the CRC of bytes that end in one again, so that the fuzzer and the
// tests can hand the reader changed contents that pass it.
void SealSavedScan(std::vector<uint8_t>* bytes);

}  // namespace tovane
