/*
 * Reads the header, names and main attributes of one file record from memory. ParseFileRecord
 * checks the sizes, reads the header, then walks the attributes once, offering each resident
 * $FILE_NAME value to the FileNameChooser and noting the rest in ParsedRecord. Names are kept as
 * views, so the record's bytes must outlive the result.
 */
#include "ntfs/file_record.h"

#include "ntfs/ntfs_layout.h"
#include "platform/le_reader.h"

namespace tovane {

using namespace ntfs;

bool HasFileSignature(std::span<const uint8_t> record) {
  return record.size() >= 4 && record[0] == 'F' && record[1] == 'I' && record[2] == 'L' && record[3] == 'E';
}

bool RecordHeader::InUse() const { return (flags & kRecFlagInUse) != 0; }
bool RecordHeader::IsDirectory() const { return (flags & kRecFlagDirectory) != 0; }
bool RecordHeader::IsExtension() const { return RecordNumber(baseReference) != 0; }

bool ReadRecordHeader(std::span<const uint8_t> record, RecordHeader* out) {
  if (record.size() < kMinRecordSize) return false;
  LeReader r(record);
  out->sequence = r.U16(kRecSequence);
  out->firstAttribute = r.U16(kRecFirstAttribute);
  out->flags = r.U16(kRecFlags);
  out->baseReference = r.U64(kRecBaseReference);
  return r.ok();
}

bool UsableFileName(std::span<const uint8_t> value) {
  // The first test makes the length byte readable before the second uses it. That byte counts
  // UTF-16 units, hence the doubling: 12 units need 24 bytes after kFnName.
  return value.size() >= kFnName && Fits(value.size(), kFnName, size_t{value[kFnNameLength]} * 2);
}

std::span<const uint8_t> FileNameText(std::span<const uint8_t> value) {
  if (value.size() <= kFnName) return {};
  const size_t bytes = size_t{value[kFnNameLength]} * 2;
  // A stated length that runs past the value is cut to the bytes present, so this also works on a
  // value UsableFileName would refuse.
  return value.subspan(kFnName, std::min(bytes, value.size() - kFnName));
}

uint32_t FileNameFlags(std::span<const uint8_t> value) {
  return Fits(value.size(), kFnFlags, 4) ? LoadU32(&value[kFnFlags]) : 0;
}

uint64_t FileNameParent(std::span<const uint8_t> value) {
  return Fits(value.size(), kFnParentReference, 8) ? LoadU64(&value[kFnParentReference]) : 0;
}

// The first alias is kept, and each POSIX name replaces the one before until a Win32 name settles
// the choice. Offered POSIX "a", DOS "B~1", Win32 "b", Win32 "c", it ends with "b" chosen and
// "B~1" as the alias.
void FileNameChooser::Offer(std::span<const uint8_t> value) {
  if (!UsableFileName(value)) return;
  const uint8_t space = value[kFnNamespace];
  if (space == kNamespaceDos) {
    if (alias_.empty()) alias_ = value;
    return;
  }
  if (win32_) return;
  chosen_ = value;
  win32_ = space == kNamespaceWin32 || space == kNamespaceWin32AndDos;
}

Result ParseFileRecord(std::span<const uint8_t> record, uint32_t recordSize, bool rejectInUse, ParsedRecord* out) {
  *out = ParsedRecord{};
  if (recordSize < kMinRecordSize || record.size() < recordSize) return kErrInvalidParameter;
  record = record.first(recordSize);
  // The result can go unchecked for length, since the sizes were tested just above.
  ReadRecordHeader(record, &out->header);
  if (rejectInUse && out->header.InUse()) return kResultRecordUnusable;
  if (out->header.firstAttribute > kMaxFirstAttributeOffset) return kResultRecordUnusable;

  AttributeWalker walk(record, out->header.firstAttribute);
  AttributeHeader h;
  while (walk.Next(&h)) {
    switch (h.type) {
      case kAttrStandardInformation: {
        // A non-resident one only occurs in damaged records: no times then.
        if (h.nonResident) break;
        std::span<const uint8_t> value;
        // An error here leaves `out` partly filled with what was parsed before it.
        if (const Result r = ResidentValue(record, h, &value); r != kOk) return r;
        LeReader v(value);
        out->times = {v.U64(kSiCreationTime), v.U64(kSiModificationTime), v.U64(kSiMftChangeTime),
                      v.U64(kSiAccessTime)};
        out->dosAttributes = v.U32(kSiDosAttributes);
        break;
      }
      case kAttrAttributeList:
        // The list is only noted; the extension records it names are not read here.
        out->hasAttributeList = true;
        out->listHeader = h;
        break;
      case kAttrFileName: {
        if (h.nonResident) break;
        std::span<const uint8_t> value;
        if (const Result r = ResidentValue(record, h, &value); r != kOk) return r;
        out->names.Offer(value);
        // A folder's row needs nothing that follows its Win32 name.
        if (out->header.IsDirectory() && out->names.Settled()) return kOk;
        break;
      }
      case kAttrData:
        if (h.nameLength != 0) {
          // Later unnamed extents, whose lowestVcn is above 0, must not replace the first.
          out->hasNamedStreams = true;
        } else if (!out->hasData && (!h.nonResident || h.lowestVcn == 0)) {
          // The first extent carries the sizes of the whole stream.
          out->hasData = true;
          out->dataHeader = h;
        }
        break;
      case kAttrIndexRoot:
      case kAttrIndexAllocation:
        // A folder's index: nothing a row shows follows it.
        return kOk;
      default:
        break;
    }
  }
  // Running out of attributes is success, even when no name or data was found.
  return kOk;
}

}  // namespace tovane
