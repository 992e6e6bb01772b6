#include "exfat/entry_set.h"

#include "exfat/exfat_layout.h"
#include "exfat/upcase_table.h"
#include "platform/le_reader.h"
#include "platform/text.h"

namespace tovane {

using namespace exfat;

namespace {

uint8_t TypeCode(uint8_t type) { return type & static_cast<uint8_t>(~kTypeInUse); }

ExfatStamp Stamp(LeReader& r, size_t timestamp, size_t tenMs, size_t offset) {
  ExfatStamp s;
  s.timestamp = r.U32(timestamp);
  s.tenMs = tenMs == 0 ? 0 : r.U8(tenMs);
  s.utcOffset = r.U8(offset);
  return s;
}

}  // namespace

uint16_t ExfatSetChecksum(std::span<const uint8_t> set) {
  uint16_t sum = 0;
  for (size_t i = 0; i < set.size(); ++i) {  // bounded by the set's 256 entries at most
    if (i == kEntrySetChecksum || i == kEntrySetChecksum + 1) continue;
    uint8_t b = set[i];
    if (i % kEntrySize == 0) b |= kTypeInUse;
    sum = static_cast<uint16_t>(((sum & 1) ? 0x8000u : 0u) + (sum >> 1) + b);
  }
  return sum;
}

uint16_t ExfatNameHash(std::span<const char16_t> name, const ExfatUpcase& upcase) {
  uint16_t hash = 0;
  for (const char16_t c : name) {
    const uint16_t u = upcase.Map(c);
    for (const uint8_t b : {static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)})
      hash = static_cast<uint16_t>(((hash & 1) ? 0x8000u : 0u) + (hash >> 1) + b);
  }
  return hash;
}

uint32_t ExfatFileSetEntries(std::span<const uint8_t> primary) {
  if (primary.size() < kEntrySize || TypeCode(primary[0]) != TypeCode(kTypeFile)) return 0;
  return 1u + primary[kEntrySecondaryCount];
}

namespace {

// The file entry and the stream extension that open a set of `entries`
// (`head` holds at least both): their in-use bits alike, a name that fits
// the set, and a stream that fits the volume. Fills the fields of both.
bool ParseHead(std::span<const uint8_t> head, uint32_t entries, const ExfatSetLimits& limits, ExfatEntry* e) {
  if (entries < 1 + kMinFileSecondaries || head.size() < 2 * kEntrySize) return false;
  const auto fileEntry = head.first(kEntrySize);
  const auto streamEntry = head.subspan(kEntrySize, kEntrySize);
  // A deletion clears the in-use bit of every entry of a set, a live set has
  // them all: a mixture is a set partly taken over by another one.
  e->inUse = (fileEntry[0] & kTypeInUse) != 0;
  if (((streamEntry[0] & kTypeInUse) != 0) != e->inUse) return false;
  if (TypeCode(streamEntry[0]) != TypeCode(kTypeStream)) return false;
  LeReader file(fileEntry);
  LeReader stream(streamEntry);
  const uint32_t nameLength = stream.U8(kStreamNameLength);
  const uint32_t nameEntries = (nameLength + kNameUnitsPerEntry - 1) / kNameUnitsPerEntry;
  if (nameLength == 0 || 1 + nameEntries > entries - 1) return false;

  e->attributes = file.U16(kFileAttributes);
  e->isDirectory = (e->attributes & kAttrDirectory) != 0;
  e->created = Stamp(file, kFileCreateTimestamp, kFileCreate10ms, kFileCreateUtcOffset);
  e->modified = Stamp(file, kFileModifyTimestamp, kFileModify10ms, kFileModifyUtcOffset);
  e->accessed = Stamp(file, kFileAccessTimestamp, 0, kFileAccessUtcOffset);
  const uint8_t flags = stream.U8(kStreamFlags);
  e->noFatChain = (flags & kFlagNoFatChain) != 0;
  e->validDataLength = stream.U64(kStreamValidDataLength);
  e->firstCluster = stream.U32(kEntryFirstCluster);
  e->dataLength = stream.U64(kEntryDataLength);
  e->setEntries = entries;
  if (!file.ok() || !stream.ok()) return false;

  // The stream must fit the volume: data on clusters of the heap, no more
  // of it than the heap holds, and a folder no larger than a folder can be.
  if (e->validDataLength > e->dataLength) return false;
  if (e->dataLength > 0 || e->firstCluster != 0) {
    if (e->firstCluster < kFirstDataCluster || e->firstCluster - kFirstDataCluster >= limits.clusterCount) return false;
    const uint64_t clusters = (e->dataLength + limits.bytesPerCluster - 1) / limits.bytesPerCluster;
    if (clusters > limits.clusterCount) return false;
    if (e->noFatChain && clusters > uint64_t{limits.clusterCount} - (e->firstCluster - kFirstDataCluster)) return false;
  }
  return !(e->isDirectory && e->dataLength > kMaxDirectoryBytes);
}

}  // namespace

bool ExfatSetHeadSane(std::span<const uint8_t> head, const ExfatSetLimits& limits) {
  const uint32_t entries = ExfatFileSetEntries(head);
  ExfatEntry e;
  return entries != 0 && ParseHead(head, entries, limits, &e);
}

ExfatSetResult ParseExfatFileSet(std::span<const uint8_t> set, const ExfatSetLimits& limits, ExfatEntry* out,
                                 std::vector<char16_t>* nameUnits) {
  const uint32_t entries = ExfatFileSetEntries(set);
  if (entries == 0) return ExfatSetResult::NotAFile;
  if (entries < 1 + kMinFileSecondaries || set.size() < size_t{entries} * kEntrySize) return ExfatSetResult::Broken;
  set = set.first(size_t{entries} * kEntrySize);
  auto entry = [&](uint32_t k) { return set.subspan(size_t{k} * kEntrySize, kEntrySize); };

  ExfatEntry e;
  if (!ParseHead(set, entries, limits, &e)) return ExfatSetResult::Broken;
  for (uint32_t k = 2; k < entries; ++k)
    if (((entry(k)[0] & kTypeInUse) != 0) != e.inUse) return ExfatSetResult::Broken;
  const uint32_t nameLength = set[kEntrySize + kStreamNameLength];
  const uint32_t nameEntries = (nameLength + kNameUnitsPerEntry - 1) / kNameUnitsPerEntry;
  for (uint32_t k = 2; k < entries; ++k) {
    const uint8_t code = TypeCode(entry(k)[0]);
    if (k < 2 + nameEntries) {
      if (code != TypeCode(kTypeName)) return ExfatSetResult::Broken;
    } else if ((code & (kTypeSecondary | kTypeBenign)) != (kTypeSecondary | kTypeBenign)) {
      // Only benign secondaries (vendor extensions) may follow the name.
      return ExfatSetResult::Broken;
    }
  }

  std::vector<char16_t> units;
  units.reserve(nameLength);
  for (uint32_t i = 0; i < nameLength; ++i) {
    const auto name = entry(2 + i / kNameUnitsPerEntry);
    const char16_t c = static_cast<char16_t>(LoadU16(name.data() + kNameText + 2 * (i % kNameUnitsPerEntry)));
    // Names hold no control characters; a set that does is not a name.
    if (c < 0x20) return ExfatSetResult::Broken;
    units.push_back(c);
  }
  e.name = Utf16ToUtf8(std::u16string_view(units.data(), units.size()));
  e.checksumOk = ExfatSetChecksum(set) == LoadU16(set.data() + kEntrySetChecksum);
  if (nameUnits) *nameUnits = std::move(units);
  *out = std::move(e);
  return ExfatSetResult::Sane;
}

}  // namespace tovane
