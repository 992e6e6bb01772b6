/*
 * Restores the stride ends of a file record in place, either directly or on a copy taken from a
 * buffer of records. The array's position and length come from the record itself, so they are
 * checked before anything is written.
 */
#include "ntfs/fixups.h"

#include <cstring>

#include "ntfs/ntfs_layout.h"
#include "platform/le_reader.h"

namespace tovane {

FixupResult ApplyFixups(std::span<uint8_t> record) {
  FixupResult result;
  if (!Fits(record.size(), 0, ntfs::kRecUsaCount + 2)) return result;
  const size_t usaOffset = LoadU16(&record[ntfs::kRecUsaOffset]);
  const size_t usaCount = LoadU16(&record[ntfs::kRecUsaCount]);
  if (usaCount < 2) return result;
  // The array's first entry is the sequence number, the others one per stride: a count of 3 covers
  // 1024 bytes.
  const size_t strides = usaCount - 1;
  if (strides > record.size() / ntfs::kFixupStride) return result;
  if (!Fits(record.size(), usaOffset, usaCount * 2)) return result;

  const uint16_t sequence = LoadU16(&record[usaOffset]);
  result.applied = true;
  result.strides = static_cast<uint32_t>(strides);
  for (size_t i = 0; i < strides; ++i) {  // bounded: strides <= record size / 512
    uint8_t* check = &record[(i + 1) * ntfs::kFixupStride - 2];
    if (LoadU16(check) != sequence) {
      ++result.mismatched;
      continue;
    }
    const uint8_t* saved = &record[usaOffset + 2 * (i + 1)];
    check[0] = saved[0];
    check[1] = saved[1];
  }
  return result;
}

bool CopyRecordFixedUp(std::span<const uint8_t> buffer, uint64_t index, uint32_t recordSize, std::span<uint8_t> out) {
  // Dividing drops a partial record at the end, and the zero test must come first.
  if (recordSize == 0 || out.size() < recordSize || index >= buffer.size() / recordSize) return false;
  std::memcpy(out.data(), buffer.data() + index * recordSize, recordSize);
  ApplyFixups(out.first(recordSize));
  return true;
}

}  // namespace tovane
