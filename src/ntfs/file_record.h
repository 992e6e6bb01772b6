#pragma once
// One file record in memory, its update sequence already applied: the
// header, the name that the list, the parent walk and the full scan all
// give it, and the facts a scan lists. Parsing reads nothing but the bytes
// it is given.

#include <array>
#include <cstdint>
#include <span>

#include "ntfs/attribute.h"
#include "platform/result_codes.h"

namespace tovane {

// "FILE" at the start: anything else (zeros, a wiped or foreign cluster,
// "BAAD") is no record to read.
bool HasFileSignature(std::span<const uint8_t> record);

struct RecordHeader {
  uint16_t sequence = 0;
  uint16_t firstAttribute = 0;
  uint16_t flags = 0;
  uint64_t baseReference = 0;  // 0 for a base record; else the base it extends

  bool InUse() const;
  bool IsDirectory() const;
  bool IsExtension() const;
};

// False when `record` is too short for the header.
bool ReadRecordHeader(std::span<const uint8_t> record, RecordHeader* out);

// Picks, among the $FILE_NAME values offered (a record's own, then those of
// its extension records), the one that names the file: the first Win32
// name, else the last POSIX one. The 8.3 alias of a long name is not the
// file's name; it is kept apart, for when there is nothing else.
class FileNameChooser {
 public:
  void Offer(std::span<const uint8_t> value);
  // The chosen value (empty when there is none).
  std::span<const uint8_t> Chosen() const { return chosen_; }
  // The chosen value, or the 8.3 alias when only that was offered.
  std::span<const uint8_t> ChosenOrAlias() const { return chosen_.empty() ? alias_ : chosen_; }
  // A Win32 name was found: nothing offered later can replace it.
  bool Settled() const { return win32_; }

 private:
  std::span<const uint8_t> chosen_;
  std::span<const uint8_t> alias_;
  bool win32_ = false;
};

// A $FILE_NAME value whose name lies inside it.
bool UsableFileName(std::span<const uint8_t> value);
// The fields of a $FILE_NAME value (0 when the value is too short for them).
std::span<const uint8_t> FileNameText(std::span<const uint8_t> value);  // UTF-16LE
uint32_t FileNameFlags(std::span<const uint8_t> value);
uint64_t FileNameParent(std::span<const uint8_t> value);

// What a scan lists of a record.
struct ParsedRecord {
  RecordHeader header;
  std::array<uint64_t, 4> times{};  // creation, modification, MFT change, access
  uint32_t dosAttributes = 0;
  FileNameChooser names;
  bool hasData = false;
  AttributeHeader dataHeader;  // the unnamed $DATA's first extent
  bool hasNamedStreams = false;
  bool hasAttributeList = false;
  AttributeHeader listHeader;
};

// Parses the first `recordSize` bytes of `record`. Returns 0;
// kErrInvalidParameter for a record shorter than that (or than a header);
// kResultRecordUnusable for an in-use record when `rejectInUse` or a first
// attribute offset above 1024; kResultValueOutside when a resident
// $STANDARD_INFORMATION or $FILE_NAME value lies outside the record. The
// spans in `out` point into `record`.
Result ParseFileRecord(std::span<const uint8_t> record, uint32_t recordSize, bool rejectInUse, ParsedRecord* out);

}  // namespace tovane
