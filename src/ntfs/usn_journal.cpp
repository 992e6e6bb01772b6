/*
 * Decodes one change journal record from raw bytes into a UsnRecord. The length and version are
 * checked first, then the major version picks the field offsets, and versions 2 and 3 share one
 * helper for the name. The fields gather in a local record that is moved to the caller's only
 * after the last check, so a failed parse leaves the caller's record as it was.
 */
#include "ntfs/usn_journal.h"

#include "platform/le_reader.h"
#include "platform/text.h"

namespace tovane {
namespace {

// The fixed part of each version, up to its name or ranges.
constexpr uint32_t kV2Fixed = 60;
// Two file IDs of 16 bytes instead of 8 add 16 to version 2's 60.
constexpr uint32_t kV3Fixed = 76;
constexpr uint32_t kV4Fixed = 64;
constexpr uint32_t kExtentBytes = 16;

// The name's byte count lies at `lengthAt` and its offset from the record's start 2 bytes on; an
// offset below `fixed` would make the name overlap the fixed fields.
bool ParseName(LeReader& r, uint32_t length, size_t lengthAt, uint32_t fixed, std::string* name) {
  const uint16_t bytes = r.U16(lengthAt);
  const uint16_t offset = r.U16(lengthAt + 2);
  if (!r.ok() || bytes % 2 != 0 || offset < fixed || !Fits(length, offset, bytes)) return false;
  const std::span<const uint8_t> text = r.Bytes(offset, bytes);
  if (!r.ok()) return false;
  *name = Utf16LeBytesToUtf8(text, bytes / 2);
  return true;
}

}  // namespace

bool ParseUsnRecord(std::span<const uint8_t> bytes, uint64_t at, UsnRecord* out) {
  LeReader r(bytes);
  UsnRecord u;
  u.length = r.U32(0);
  u.major = r.U16(4);
  u.minor = r.U16(6);
  // A zero length passes here but fails each version's minimum below.
  if (!r.ok() || u.length % 8 != 0 || u.length > bytes.size() || u.minor != 0) return false;
  switch (u.major) {
    case 2:
      if (u.length < kV2Fixed) return false;
      u.file.low = r.U64(8);
      u.parent.low = r.U64(16);
      u.usn = r.U64(24);
      u.time = r.U64(32);
      u.reason = r.U32(40);
      u.sourceInfo = r.U32(44);
      u.securityId = r.U32(48);
      u.attributes = r.U32(52);
      if (!ParseName(r, u.length, 56, kV2Fixed, &u.name)) return false;
      break;
    case 3:
      if (u.length < kV3Fixed) return false;
      u.file = {r.U64(8), r.U64(16)};
      u.parent = {r.U64(24), r.U64(32)};
      u.usn = r.U64(40);
      u.time = r.U64(48);
      u.reason = r.U32(56);
      u.sourceInfo = r.U32(60);
      u.securityId = r.U32(64);
      u.attributes = r.U32(68);
      if (!ParseName(r, u.length, 72, kV3Fixed, &u.name)) return false;
      break;
    case 4: {
      if (u.length < kV4Fixed) return false;
      u.file = {r.U64(8), r.U64(16)};
      u.parent = {r.U64(24), r.U64(32)};
      u.usn = r.U64(40);
      u.reason = r.U32(48);
      u.sourceInfo = r.U32(52);
      u.remainingExtents = r.U32(56);
      const uint16_t count = r.U16(60);
      const uint16_t size = r.U16(62);
      // With a count of 2 the ranges take 32 bytes after the fixed 64, so the length must be at
      // least 96.
      if (!r.ok() || size != kExtentBytes || !Fits(u.length, kV4Fixed, size_t{count} * size)) return false;
      for (uint16_t i = 0; i < count; ++i) {
        const size_t e = kV4Fixed + size_t{i} * size;
        u.extents.push_back({static_cast<int64_t>(r.U64(e)), static_cast<int64_t>(r.U64(e + 8))});
      }
      break;
    }
    default: return false;
  }
  // A record lies where its USN says: what makes a run of bytes that merely
  // looks like one fail.
  if (!r.ok() || u.usn != at) return false;
  *out = std::move(u);
  return true;
}

}  // namespace tovane
