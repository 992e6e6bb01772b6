/*
 * Reads attribute headers from a file record and cuts out the parts they point to.
 * AttributeWalker::Next moves from one attribute to the next through ParseAttributeHeader, which
 * checks the attribute's own extent. The offsets of name, value and run list are checked only when
 * the matching function is called, with the same record the header came from. The spans returned
 * point into that record and are valid only as long as its bytes.
 */
#include "ntfs/attribute.h"

#include <algorithm>
#include <cstring>

#include "ntfs/ntfs_layout.h"
#include "platform/le_reader.h"
#include "platform/result_codes.h"

namespace tovane {

using namespace ntfs;

bool AttributeHeader::Compressed() const { return (flags & kAttFlagCompressionMask) != 0; }
bool AttributeHeader::Encrypted() const { return (flags & kAttFlagEncrypted) != 0; }
bool AttributeHeader::Sparse() const { return (flags & kAttFlagSparse) != 0; }

bool ParseAttributeHeader(std::span<const uint8_t> record, size_t offset, AttributeHeader* out) {
  // The resident header is the smaller one, so this much must be there before the form is known.
  if (!Fits(record.size(), offset, kResidentHeaderSize)) return false;
  LeReader r(record.subspan(offset));
  AttributeHeader h;
  h.offset = offset;
  h.type = r.U32(kAttType);
  h.length = r.U32(kAttLength);
  h.nonResident = r.U8(kAttNonResident) != 0;
  h.nameLength = r.U8(kAttNameLength);
  h.nameOffset = r.U16(kAttNameOffset);
  h.flags = r.U16(kAttFlags);
  const size_t headerSize = h.nonResident ? kNonResidentHeaderSize : kResidentHeaderSize;
  // The length must cover the header of its form, which also guarantees that a walk adding it
  // moves forward.
  if (h.length < headerSize || !Fits(record.size(), offset, h.length)) return false;
  if (h.nonResident) {
    h.lowestVcn = r.U64(kAttLowestVcn);
    h.highestVcn = r.U64(kAttHighestVcn);
    h.runListOffset = r.U16(kAttRunListOffset);
    h.compressionUnit = r.U16(kAttCompressionUnit);
    h.allocatedSize = r.U64(kAttAllocatedSize);
    h.dataSize = r.U64(kAttDataSize);
    h.initializedSize = r.U64(kAttInitializedSize);
  } else {
    h.valueLength = r.U32(kAttValueLength);
    h.valueOffset = r.U16(kAttValueOffset);
  }
  if (!r.ok()) return false;
  *out = h;
  return true;
}

std::span<const uint8_t> AttributeName(std::span<const uint8_t> record, const AttributeHeader& header) {
  const size_t bytes = size_t{header.nameLength} * 2;
  // The name's offset counts from the attribute's start, so it is checked against the attribute's
  // length; the parse has already placed that length inside the record.
  if (bytes == 0 || !Fits(header.length, header.nameOffset, bytes)) return {};
  return record.subspan(header.offset + header.nameOffset, bytes);
}

bool AttributeNameIs(std::span<const uint8_t> record, const AttributeHeader& header,
                     std::span<const uint8_t> name) {
  // Two empty names match here. A name lying outside its attribute comes back empty below and so
  // fails the size test.
  if (size_t{header.nameLength} * 2 != name.size()) return false;
  if (name.empty()) return true;
  const auto own = AttributeName(record, header);
  return own.size() == name.size() && std::equal(own.begin(), own.end(), name.begin());
}

Result ResidentValue(std::span<const uint8_t> record, const AttributeHeader& header,
                     std::span<const uint8_t>* value) {
  const size_t start = header.offset + header.valueOffset;
  // A non-resident header keeps a value length of 0, which could pass the range check, so the form
  // is tested too.
  if (header.nonResident || !Fits(record.size(), start, header.valueLength)) return kResultValueOutside;
  *value = record.subspan(start, header.valueLength);
  return kOk;
}

std::span<const uint8_t> RunListBytes(std::span<const uint8_t> record, const AttributeHeader& header) {
  if (!header.nonResident || header.runListOffset >= header.length) return {};
  return record.subspan(header.offset + header.runListOffset, header.length - header.runListOffset);
}

bool AttributeWalker::Next(AttributeHeader* out) {
  if (done_ || ++count_ > kMaxAttributes) return false;
  // The end marker may be the record's last four bytes, too few for a header, so it is looked for
  // before parsing.
  if (!Fits(record_.size(), next_, 4) || LoadU32(&record_[next_]) == kAttrEnd ||
      !ParseAttributeHeader(record_, next_, out)) {
    done_ = true;
    return false;
  }
  // This may land exactly on the record's end, where the next call finds no four bytes and stops.
  next_ += out->length;
  return true;
}

}  // namespace tovane
