/*
 * Decodes and changes FAT entries in a byte image held in memory. Entry and SetEntry check Has
 * first and then find the bytes through EntryOffset; the chain and free-cluster queries build on
 * Entry and Classify, so the differences in width and masking stay in a few places.
 */
#include "fat/fat_table.h"

#include "platform/le_reader.h"

namespace tovane {
namespace {

constexpr uint32_t kFat32Mask = 0x0FFFFFFF;

// A FAT12 entry has 12 bits but is reached through a 16-bit word, so it needs two bytes as well.
size_t EntryWidth(FatType type) { return type == FatType::Fat32 ? 4 : 2; }

}  // namespace

uint64_t FatTable::EntryOffset(FatType type, uint32_t cluster) {
  switch (type) {
    // One and a half bytes per cluster, rounded down: cluster 4 starts at byte 6, cluster 5 at
    // byte 7.
    case FatType::Fat12: return uint64_t{cluster} + cluster / 2;
    case FatType::Fat16: return uint64_t{cluster} * 2;
    case FatType::Fat32: return uint64_t{cluster} * 4;
  }
  return UINT64_MAX;
}

bool FatTable::Has(uint32_t cluster) const {
  const uint64_t offset = EntryOffset(type_, cluster);
  // The offset is compared in 64 bits first, so the cast to size_t cannot cut it short.
  return offset <= bytes_.size() && Fits(bytes_.size(), static_cast<size_t>(offset), EntryWidth(type_));
}

uint32_t FatTable::EntryCount() const {
  const uint64_t size = bytes_.size();
  uint64_t count = 0;
  switch (type_) {
    // 3 bytes give (2 * 1 + 1) / 3 + 1 = 2 entries; below 2 bytes the subtraction would wrap.
    case FatType::Fat12:
      // Cluster n needs the two bytes at n + n/2, so n + n/2 <= size - 2.
      count = size < 2 ? 0 : (2 * (size - 2) + 1) / 3 + 1;
      break;
    case FatType::Fat16: count = size / 2; break;
    case FatType::Fat32: count = size / 4; break;
  }
  return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

std::optional<uint32_t> FatTable::Entry(uint32_t cluster) const {
  if (!Has(cluster)) return std::nullopt;
  const uint8_t* p = bytes_.data() + EntryOffset(type_, cluster);
  switch (type_) {
    case FatType::Fat12: {
      const uint16_t word = LoadU16(p);
      // From the word 0x1234 an even cluster takes 0x234, an odd one 0x123.
      return (cluster & 1) ? uint32_t{word} >> 4 : uint32_t{word} & 0x0FFF;
    }
    case FatType::Fat16: return LoadU16(p);
    case FatType::Fat32: return LoadU32(p);
  }
  return std::nullopt;
}

FatEntryClass FatTable::Classify(FatType type, uint32_t value) {
  uint32_t bad = 0;
  switch (type) {
    case FatType::Fat12: value &= 0x0FFF, bad = 0x0FF7; break;
    case FatType::Fat16: value &= 0xFFFF, bad = 0xFFF7; break;
    case FatType::Fat32: value &= kFat32Mask, bad = 0x0FFFFFF7; break;
  }
  if (value == 0) return FatEntryClass::Free;
  if (value == 1) return FatEntryClass::Reserved;
  // Only the value is judged here: a Next link may still point beyond the volume or the image.
  if (value < bad) return FatEntryClass::Next;
  if (value == bad) return FatEntryClass::Bad;
  return FatEntryClass::EndOfChain;
}

std::optional<FatEntryClass> FatTable::ClassOf(uint32_t cluster) const {
  const auto value = Entry(cluster);
  if (!value) return std::nullopt;
  return Classify(type_, *value);
}

// A cluster without an entry yields an empty optional, which never equals Free, so it counts as
// not free.
bool FatTable::IsFree(uint32_t cluster) const { return ClassOf(cluster) == FatEntryClass::Free; }

std::optional<uint32_t> FatTable::Next(uint32_t cluster) const {
  const auto value = Entry(cluster);
  if (!value || Classify(type_, *value) != FatEntryClass::Next) return std::nullopt;
  return type_ == FatType::Fat32 ? *value & kFat32Mask : *value;
}

bool FatTable::SetEntry(uint32_t cluster, uint32_t value) {
  if (!Has(cluster)) return false;
  uint8_t* p = bytes_.data() + EntryOffset(type_, cluster);
  switch (type_) {
    case FatType::Fat12: {
      const uint16_t word = LoadU16(p);
      const uint16_t v = static_cast<uint16_t>(value & 0x0FFF);
      // Storing 0xABC over the word 0x1234 gives 0xABC4 for an odd cluster and 0x1ABC for an even
      // one.
      StoreU16(p, (cluster & 1) ? static_cast<uint16_t>((word & 0x000F) | (v << 4))
                                : static_cast<uint16_t>((word & 0xF000) | v));
      break;
    }
    case FatType::Fat16: StoreU16(p, static_cast<uint16_t>(value)); break;
    case FatType::Fat32: StoreU32(p, value); break;
  }
  return true;
}

uint32_t FatTable::EndOfChainValue() const {
  switch (type_) {
    case FatType::Fat12: return 0x0FFF;
    case FatType::Fat16: return 0xFFFF;
    case FatType::Fat32: return 0xFFFFFFFF;
  }
  return 0;
}

uint32_t FatTable::NextFreeAfter(uint32_t cluster, uint32_t lastCluster) const {
  // Bounded by the volume's last cluster and by the image.
  for (uint64_t c = uint64_t{cluster} + 1; c <= lastCluster; ++c) {
    const auto value = Entry(static_cast<uint32_t>(c));
    // Offsets grow with the cluster number, so once one entry is outside the image, all later ones
    // are too.
    if (!value) return 0;
    if (Classify(type_, *value) == FatEntryClass::Free) return static_cast<uint32_t>(c);
  }
  return 0;
}

}  // namespace tovane
