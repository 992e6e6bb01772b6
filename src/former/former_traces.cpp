#include "former/former_traces.h"

#include <cstring>

#include "exfat/entry_set.h"
#include "exfat/exfat_layout.h"
#include "fat/dir_entry.h"
#include "platform/le_reader.h"

namespace tovane {
namespace {

constexpr size_t kSector = 512;
// The highest cluster number a FAT32 entry can name.
constexpr uint32_t kMaxFatCluster = 0x0FFFFFF6;

// A "." or ".." entry: the name padded with blanks, a folder, no label, a
// size of 0.
bool IsDotEntry(std::span<const uint8_t> slot, size_t dots) {
  for (size_t i = 0; i < 11; ++i)
    if (slot[i] != (i < dots ? '.' : ' ')) return false;
  const uint8_t attribute = slot[kSlotAttribute];
  if ((attribute & kAttrDirectory) == 0 || (attribute & (kAttrVolumeLabel | 0xC0)) != 0) return false;
  return LoadU32(&slot[kSlotFileSize]) == 0;
}

uint32_t ClusterOf(std::span<const uint8_t> slot, bool* high) {
  const uint32_t hi = LoadU16(&slot[kSlotClusterHigh]);
  *high = *high || hi != 0;
  return hi << 16 | LoadU16(&slot[kSlotClusterLow]);
}

// exFAT's file entry and stream extension types, in use.
constexpr uint8_t kFileInUse = exfat::kTypeFile;
constexpr uint8_t kStreamInUse = exfat::kTypeStream;

}  // namespace

bool ReadFatDotEntries(std::span<const uint8_t> bytes, FatDotTrace* out) {
  if (bytes.size() < 2 * kSlotSize) return false;
  const auto dot = bytes.first(kSlotSize);
  const auto dotDot = bytes.subspan(kSlotSize, kSlotSize);
  if (!IsDotEntry(dot, 1) || !IsDotEntry(dotDot, 2)) return false;
  FatDotTrace t;
  t.self = ClusterOf(dot, &t.highWords);
  t.parent = ClusterOf(dotDot, &t.highWords);
  if (t.self < 2 || t.self > kMaxFatCluster || t.parent == 1 || t.parent > kMaxFatCluster || t.parent == t.self)
    return false;
  *out = t;
  return true;
}

bool ReadExfatSetTrace(std::span<const uint8_t> bytes, ExfatEntry* out) {
  if (bytes.size() < 3 * exfat::kEntrySize || bytes[0] != kFileInUse || bytes[exfat::kEntrySize] != kStreamInUse)
    return false;
  const uint32_t entries = ExfatFileSetEntries(bytes);
  if (entries < 1 + exfat::kMinFileSecondaries || bytes.size() / exfat::kEntrySize < entries) return false;
  const auto set = bytes.first(size_t{entries} * exfat::kEntrySize);
  if (ExfatSetChecksum(set) != LoadU16(set.data() + exfat::kEntrySetChecksum)) return false;
  // The former heap's size is not known: any cluster an entry can name fits.
  const ExfatSetLimits limits{exfat::kMaxClusterCount, 1u << exfat::kMaxClusterShift};
  ExfatEntry entry;
  if (ParseExfatFileSet(set, limits, &entry) != ExfatSetResult::Sane || !entry.inUse) return false;
  *out = std::move(entry);
  return true;
}

void FormerTraces::Clear() {
  dots_.clear();
  sets_.clear();
  rootMarks_.clear();
  nameBytes_ = 0;
  full_ = false;
}

void FormerTraces::Examine(uint64_t offset, std::span<const uint8_t> bytes) {
  // Sectors: a former folder's first cluster begins at one.
  for (size_t at = 0; at + kSector <= bytes.size(); at += kSector) {  // bounded by the bytes given
    if (bytes[at] != '.' || bytes[at + 1] != ' ') continue;
    FatDotTrace t;
    if (!ReadFatDotEntries(bytes.subspan(at, kSector), &t)) continue;
    if (dots_.size() == kMaxDots) {
      full_ = true;
      break;
    }
    t.offset = offset + at;
    dots_.push_back(t);
  }
  // Slots: most bytes end at the first test, which memchr makes quick. The
  // next place of each of the two types is kept until the search passes it.
  const uint8_t* base = bytes.data();
  const size_t length = bytes.size();
  auto next = [&](uint8_t type, size_t from) {
    const void* p = from < length ? std::memchr(base + from, type, length - from) : nullptr;
    return p == nullptr ? length : static_cast<size_t>(static_cast<const uint8_t*>(p) - base);
  };
  size_t nextFile = next(kFileInUse, 0);
  size_t nextBitmap = next(exfat::kTypeBitmap, 0);
  for (;;) {  // every turn moves one of the two places on: bounded by the bytes
    const size_t pos = nextFile < nextBitmap ? nextFile : nextBitmap;
    if (pos >= length) break;
    const bool isFile = pos == nextFile;
    if (isFile) nextFile = next(kFileInUse, pos + 1);
    else nextBitmap = next(exfat::kTypeBitmap, pos + 1);
    if (pos % exfat::kEntrySize != 0) continue;
    const auto rest = bytes.subspan(pos);
    if (!isFile) {
      if (rest.size() >= 2 * exfat::kEntrySize && rest[exfat::kEntrySize] == exfat::kTypeUpcase &&
          rootMarks_.size() < kMaxRootMarks)
        rootMarks_.push_back(offset + pos);
      continue;
    }
    ExfatEntry entry;
    if (!ReadExfatSetTrace(rest, &entry)) continue;
    // Names are kept with the sets: their bytes count toward the bound.
    if (sets_.size() == kMaxSets || nameBytes_ > kMaxSets * 64) {
      full_ = true;
      break;
    }
    nameBytes_ += entry.name.size();
    const size_t end = pos + size_t{entry.setEntries} * exfat::kEntrySize;
    sets_.push_back({offset + pos, std::move(entry)});
    if (nextFile < end) nextFile = next(kFileInUse, end);
  }
}

size_t FormerTraces::MemoryBytes() const {
  return dots_.capacity() * sizeof(FatDotTrace) + sets_.capacity() * sizeof(ExfatSetTrace) + nameBytes_ +
         rootMarks_.capacity() * sizeof(uint64_t);
}

}  // namespace tovane
