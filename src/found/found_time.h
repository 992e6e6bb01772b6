#pragma once
// A time of a found entry as its file system keeps it: an instant (NTFS's
// UTC file times), or a date and time of day as the writer's clock showed
// them (FAT's, and exFAT's where no offset from UTC was written), with
// exFAT's 10 ms increment and offset where they exist. Kept as stored, so
// that a date no calendar has is shown as it lies and never restored.

#include <cstdint>
#include <string>

#include "platform/local_time.h"

namespace tovane {

struct FoundTime {
  enum class Form : uint8_t {
    None,      // the file system keeps no such time for the entry
    FileTime,  // `value`: 100 ns since 1601-01-01, UTC
    Dos,       // `value`: date << 16 | time as FAT stores them, local to the writer
  };
  Form form = Form::None;
  // Dos: a 10 ms increment that adds 0 to 1.99 s (exFAT; 0 on FAT).
  uint8_t centiseconds = 0;
  // Dos: exFAT's offset byte, bit 7 set when bits 0..6 hold a signed count
  // of 15-minute steps east of UTC; 0 where none was written.
  uint8_t offset = 0;
  uint64_t value = 0;

  bool operator==(const FoundTime&) const = default;
  bool Present() const { return form != Form::None; }

  static FoundTime FromFileTime(uint64_t utc) { return {Form::FileTime, 0, 0, utc}; }
  static FoundTime FromDos(uint16_t date, uint16_t time, uint8_t centiseconds = 0, uint8_t offset = 0) {
    return {Form::Dos, centiseconds, offset, uint64_t{date} << 16 | time};
  }
  uint16_t DosDate() const { return static_cast<uint16_t>(value >> 16); }
  uint16_t DosTime() const { return static_cast<uint16_t>(value & 0xFFFF); }
  bool HasOffset() const { return form == Form::Dos && (offset & 0x80) != 0; }
  // Minutes east of UTC (-960 .. 945), with HasOffset.
  int OffsetMinutes() const;
};

// The times a file system keeps of an entry; those it does not keep are
// None.
struct EntryTimes {
  FoundTime created;
  FoundTime modified;
  FoundTime accessed;
  FoundTime changed;  // NTFS: the time the MFT record last changed
  // When the file was deleted, where the volume tells it (the Recycle Bin's
  // record of it, the change journal).
  FoundTime deleted;
  bool operator==(const EntryTimes&) const = default;
};

// The stored date and time of a Dos form as calendar fields, the whole
// second of the increment folded in; `subSecondTicks` gets the rest in
// 100 ns ticks. False when the fields are no date.
bool DosFields(const FoundTime& time, CalendarTime* fields, uint32_t* subSecondTicks);

// The instant, where the time names one: a FileTime, or a Dos time with its
// offset. False otherwise.
bool FoundTimeToUtc(const FoundTime& time, uint64_t* fileTimeUtc);

// What recovery sets on a file: the instant where there is one, else the
// stored fields taken as this machine's local time. False when there is no
// such time or its fields are no date.
bool FoundTimeForRestore(const FoundTime& time, uint64_t* fileTimeUtc);

// ISO 8601, for programs: "2021-06-01T12:00:00Z" for an instant (with a
// fraction where it has one), "2021-06-01T21:00:00.50+09:00" for a Dos time
// with its offset, "2021-06-01T12:00:00" (no zone) for one without. Empty
// for no time or no date.
std::string FoundTimeIso(const FoundTime& time);

}  // namespace tovane
