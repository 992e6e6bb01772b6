/*
 * Checks one copy of a GUID partition table and turns its entries into partitions. ReadGptCopy
 * loads the header sector, has ParseGptHeader check it, then loads the entry array the header
 * names and compares its CRC. GptPartitions takes that array with the same header and does no CRC
 * work itself. The first failing check decides the GptDefect, and the two checking functions write
 * their outputs only after the last check, so a failed copy leaves the caller's data as it was.
 */
#include "disk/gpt.h"

#include <algorithm>
#include <cstring>

#include "disk/crc32.h"
#include "disk/partition_types.h"
#include "platform/le_reader.h"
#include "platform/result_codes.h"

namespace tovane {
namespace {

constexpr size_t kSignature = 0;  // "EFI PART"
constexpr size_t kHeaderSize = 12;
constexpr size_t kHeaderCrc = 16;
constexpr size_t kMyLba = 24;
constexpr size_t kAlternateLba = 32;
constexpr size_t kEntriesLba = 72;
constexpr size_t kEntryCount = 80;
constexpr size_t kEntrySize = 84;
constexpr size_t kEntriesCrc = 88;

constexpr size_t kEntryType = 0;
constexpr size_t kEntryFirstLba = 32;
constexpr size_t kEntryLastLba = 40;

}  // namespace

GptDefect ParseGptHeader(std::span<const uint8_t> sector, uint64_t lba, GptHeader* out) {
  // The size test comes first: the last field read, the entries CRC at 88, ends at byte 92, which
  // is kGptMinHeaderSize.
  if (sector.size() < kGptMinHeaderSize || std::memcmp(sector.data() + kSignature, "EFI PART", 8) != 0)
    return GptDefect::NoSignature;
  LeReader r(sector);
  const uint32_t size = r.U32(kHeaderSize);
  // Must precede the CRC, which uses this size as its length. At 92 the part after the CRC field
  // is 92 - 16 - 4 = 72 bytes; a size above the sector would run past its end.
  if (size < kGptMinHeaderSize || size > sector.size()) return GptDefect::BadHeaderSize;
  // The CRC covers the header with its own field taken as zero.
  const uint8_t zero[4] = {};
  uint32_t crc = Crc32(sector.first(kHeaderCrc));
  crc = Crc32(zero, crc);
  crc = Crc32(sector.subspan(kHeaderCrc + 4, size - kHeaderCrc - 4), crc);
  if (crc != r.U32(kHeaderCrc)) return GptDefect::BadHeaderCrc;
  GptHeader h;
  h.myLba = r.U64(kMyLba);
  h.alternateLba = r.U64(kAlternateLba);
  h.entriesLba = r.U64(kEntriesLba);
  h.entryCount = r.U32(kEntryCount);
  h.entrySize = r.U32(kEntrySize);
  h.entriesCrc = r.U32(kEntriesCrc);
  // A matching CRC only shows the header is intact; this rejects an intact one lying at another
  // LBA than its own.
  if (h.myLba != lba) return GptDefect::WrongPlace;
  // Entries are 128 bytes times a power of two.
  const bool sizeOk = h.entrySize >= kGptMinEntrySize && h.entrySize % kGptMinEntrySize == 0 &&
                      ((h.entrySize / kGptMinEntrySize) & (h.entrySize / kGptMinEntrySize - 1)) == 0;
  // 256 / 128 = 2 and 2 & 1 = 0, so 256 passes; 384 / 128 = 3 and 3 & 2 = 2, so 384 fails.
  if (!sizeOk || h.EntryBytes() > kMaxGptEntryBytes) return GptDefect::EntriesOutOfRange;
  *out = h;
  return GptDefect::None;
}

void GptPartitions(std::span<const uint8_t> entries, const GptHeader& header, uint32_t sectorSize,
                   std::vector<Partition>* partitions, std::vector<LayoutNote>* notes) {
  LeReader r(entries);
  // Bounded by the entry count, whose array ParseGptHeader kept to 1 MiB.
  for (uint32_t i = 0; i < header.entryCount; ++i) {
    const size_t at = size_t{i} * header.entrySize;
    const auto type = r.Bytes(at + kEntryType, 16);
    if (!r.ok()) return;
    // An unused slot still takes up its number: with slots 1 and 3 in use, the partitions are 1
    // and 3.
    if (std::all_of(type.begin(), type.end(), [](uint8_t b) { return b == 0; })) continue;
    const int index = static_cast<int>(i) + 1;
    const uint64_t first = r.U64(at + kEntryFirstLba);
    const uint64_t last = r.U64(at + kEntryLastLba);
    // The last LBA is inclusive: 2048 to 4095 is 2048 sectors. The full 64-bit range wraps to 0,
    // hence the zero test below.
    const uint64_t sectors = last - first + 1;
    // Dividing first proves that the products fit before the sum is tested, so the start and size
    // below cannot wrap.
    if (last < first || sectors == 0 || first > UINT64_MAX / sectorSize || sectors > UINT64_MAX / sectorSize ||
        first * sectorSize > UINT64_MAX - sectors * sectorSize) {
      notes->push_back({LayoutNote::Kind::BadEntry, index});
      continue;
    }
    Partition p;
    p.index = index;
    p.start = first * sectorSize;
    p.size = sectors * sectorSize;
    const std::string guid = GuidText(type.first<16>());
    p.type = GptTypeName(guid);
    p.dynamicDisk = IsLdmType(guid);
    partitions->push_back(std::move(p));
  }
}

GptDefect ReadGptCopy(Volume& disk, uint32_t sectorSize, uint64_t lba, GptHeader* header,
                      std::vector<uint8_t>* entries) {
  std::vector<uint8_t> sector(sectorSize);
  if (lba > UINT64_MAX / sectorSize || disk.ReadAt(lba * sectorSize, sector.data(), sector.size()) != kOk)
    return GptDefect::Unreadable;
  GptHeader h;
  if (const GptDefect defect = ParseGptHeader(sector, lba, &h); defect != GptDefect::None) return defect;
  const uint64_t bytes = h.EntryBytes();
  const uint64_t size = disk.Size();
  // A size of 0 skips only the end-of-disk test; the overflow tests still apply.
  if (h.entriesLba > UINT64_MAX / sectorSize || h.entriesLba * sectorSize > UINT64_MAX - bytes ||
      (size != 0 && h.entriesLba * sectorSize + bytes > size))
    return GptDefect::EntriesOutOfRange;
  std::vector<uint8_t> array(static_cast<size_t>(bytes));
  if (bytes != 0 && disk.ReadAt(h.entriesLba * sectorSize, array.data(), array.size()) != kOk)
    return GptDefect::EntriesUnreadable;
  // Covers the whole array, unused slots included; an empty one is compared too.
  if (Crc32(array) != h.entriesCrc) return GptDefect::BadEntriesCrc;
  *header = h;
  *entries = std::move(array);
  return GptDefect::None;
}

}  // namespace tovane
