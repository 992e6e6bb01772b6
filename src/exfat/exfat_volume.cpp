#include "exfat/exfat_volume.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "exfat/exfat_layout.h"
#include "platform/le_reader.h"
#include "platform/result_codes.h"

namespace tovane {

using namespace exfat;

namespace {

// The boot sector is first read with this many bytes: a whole sector of
// every size exFAT allows.
constexpr size_t kProbeBytes = 4096;
// The allocation bitmap is read in pieces of this size, so that memory
// grows only with what the volume really delivers.
constexpr uint64_t kBitmapPieceBytes = 1u << 20;
// FAT entries per page read.
constexpr uint32_t kFatPageEntries = 1024;

}  // namespace

struct ExfatVolume::FatPage {
  std::vector<uint8_t> bytes;
};

ExfatVolume::ExfatVolume() = default;
ExfatVolume::~ExfatVolume() = default;

Result ExfatVolume::ReadBytes(uint64_t offset, void* buffer, size_t length) {
  if (!m_volume) return kErrInvalidHandle;
  return m_volume->ReadAt(offset, buffer, length);
}

uint64_t ExfatVolume::ClusterOffset(uint32_t cluster) const {
  const uint64_t sector = uint64_t{m_boot.clusterHeapOffset} + (uint64_t{cluster - 2} << m_boot.sectorsPerClusterShift);
  return sector << m_boot.bytesPerSectorShift;
}

bool ExfatVolume::IsFree(uint64_t cluster) const {
  if (!IsHeapCluster(cluster)) return false;
  const uint64_t bit = cluster - 2;
  if (bit / 8 >= m_bitmap.size()) return false;
  return (m_bitmap[static_cast<size_t>(bit / 8)] & (1u << (bit % 8))) == 0;
}

void ExfatVolume::ShowError(Result code) { ReportIo(m_events, code); }

void ExfatVolume::ResetFatCache() { m_fatPages.clear(); }

bool ExfatVolume::FatEntry(uint32_t cluster, uint32_t* value) {
  if (uint64_t{cluster} >= uint64_t{m_boot.clusterCount} + 2) return false;
  const uint32_t page = cluster / kFatPageEntries;
  if (page >= m_fatPages.size()) m_fatPages.resize(page + 1);
  if (!m_fatPages[page]) {
    const uint64_t fatBytes = uint64_t{m_boot.fatLength} << m_boot.bytesPerSectorShift;
    const uint64_t at = uint64_t{page} * kFatPageEntries * 4;
    const uint64_t length = std::min<uint64_t>(uint64_t{kFatPageEntries} * 4, fatBytes - at);
    const uint64_t fatStart = (uint64_t{m_boot.fatOffset} + uint64_t{m_activeFat} * m_boot.fatLength)
                              << m_boot.bytesPerSectorShift;
    auto fresh = std::make_unique<FatPage>();
    fresh->bytes.resize(static_cast<size_t>(length));
    if (ReadBytes(fatStart + at, fresh->bytes.data(), fresh->bytes.size()) != kOk) return false;
    m_fatPages[page] = std::move(fresh);
  }
  const size_t within = size_t{cluster % kFatPageEntries} * 4;
  const auto& bytes = m_fatPages[page]->bytes;
  if (!Fits(bytes.size(), within, 4)) return false;
  *value = LoadU32(bytes.data() + within);
  return true;
}

uint32_t ExfatVolume::FatNext(uint32_t cluster) {
  uint32_t value = 0;
  if (!FatEntry(cluster, &value) || !IsHeapCluster(value)) return 0;
  return value;
}

uint32_t ExfatVolume::NextFreeAfter(uint32_t cluster) const {
  // Bounded by the heap's last cluster; whole bytes of the bitmap that are
  // full are passed over at once.
  const uint64_t last = uint64_t{m_boot.clusterCount} + 1;
  for (uint64_t c = uint64_t{cluster} + 1; c <= last;) {
    const uint64_t bit = c - 2;
    if (bit % 8 == 0 && bit / 8 < m_bitmap.size() && m_bitmap[static_cast<size_t>(bit / 8)] == 0xFF) {
      c += 8;
      continue;
    }
    if (IsFree(c)) return static_cast<uint32_t>(c);
    ++c;
  }
  return 0;
}

Result ExfatVolume::Load() {
  m_loaded = false;
  m_usedBackup = false;
  m_bitmap.clear();
  m_freeCounts.Clear();
  m_upcase = ExfatUpcase();
  m_dirClusters.clear();
  ResetFatCache();
  if (const Result code = LoadBootRegion(); code != kOk) return code;
  if (const Result code = LoadRootMetadata(); code != kOk) return code;
  m_loaded = true;
  return kOk;
}

Result ExfatVolume::TryBootRegion(uint64_t firstSector, uint32_t sectorShift, bool* namesExfat) {
  const size_t sector = size_t{1} << sectorShift;
  std::vector<uint8_t> region(sector * kBootRegionSectors);
  if (const Result code = ReadBytes(firstSector << sectorShift, region.data(), region.size()); code != kOk) return code;
  const auto first = std::span<const uint8_t>(region).first(sector);
  if (!NamesExfat(first)) return kResultNotThisFs;
  *namesExfat = true;
  ExfatBootSector boot;
  if (const Result code = ParseExfatBootSector(first, &boot); code != kOk) return code;
  if (boot.bytesPerSectorShift != sectorShift || !ExfatBootRegionChecksumOk(region, boot.BytesPerSector()))
    return kResultVolumeDamaged;
  m_boot = boot;
  return kOk;
}

Result ExfatVolume::LoadBootRegion() {
  bool namesExfat = false;
  Result mainCode = kResultNotThisFs;
  std::vector<uint8_t> probe(kProbeBytes);
  Result code = ReadBytes(0, probe.data(), probe.size());
  if (code != kOk) code = ReadBytes(0, probe.data(), kBootSectorMinSize);
  if (code != kOk) {
    mainCode = code;
  } else if (NamesExfat(probe)) {
    namesExfat = true;
    const uint32_t shift = probe[kBootBytesPerSectorShift];
    mainCode = shift >= kMinSectorShift && shift <= kMaxSectorShift ? TryBootRegion(0, shift, &namesExfat)
                                                                     : kResultVolumeDamaged;
    if (mainCode == kOk) {
      m_activeFat = (m_boot.volumeFlags & kActiveFatFlag) ? 1 : 0;
      return kOk;
    }
  }
  // The backup region is used when the main one is damaged or unreadable;
  // its own sector size places it. Its volume flags are stale: the first
  // FAT and bitmap are taken.
  for (uint32_t shift = kMinSectorShift; shift <= kMaxSectorShift; ++shift) {
    if (TryBootRegion(kBackupBootSector, shift, &namesExfat) == kOk) {
      m_usedBackup = true;
      m_activeFat = 0;
      ReportKind(m_events, EngineEventKind::BackupBootRegionUsed);
      return kOk;
    }
  }
  if (namesExfat) return kResultVolumeDamaged;
  return mainCode == kResultNotThisFs || mainCode == kResultVolumeDamaged ? kResultNotThisFs : mainCode;
}

Result ExfatVolume::ReadChain(uint32_t first, uint64_t length, bool contiguous, std::vector<uint8_t>* bytes) {
  bytes->clear();
  const uint32_t cluster = BytesPerCluster();
  std::unordered_set<uint32_t> seen;
  uint32_t c = first;
  // Bounded by `length` and by the heap: a loop ends the chain.
  while (bytes->size() < length) {
    if (!IsHeapCluster(c) || !seen.insert(c).second) return kResultVolumeDamaged;
    const size_t at = bytes->size();
    const uint64_t piece = std::min<uint64_t>(cluster, length - at);
    const uint64_t sectors = (piece + BytesPerSector() - 1) >> m_boot.bytesPerSectorShift;
    try {
      bytes->resize(at + static_cast<size_t>(sectors << m_boot.bytesPerSectorShift));
    } catch (const std::bad_alloc&) {
      return kErrOutOfMemory;
    }
    if (const Result code = ReadBytes(ClusterOffset(c), bytes->data() + at, bytes->size() - at); code != kOk) return code;
    bytes->resize(at + static_cast<size_t>(piece));
    if (bytes->size() >= length) break;
    if (contiguous) {
      ++c;
    } else {
      // mkfs and the writers keep chains for the bitmap and the up-case
      // table; a missing link is taken to mean the clusters run on.
      const uint32_t next = FatNext(c);
      c = next != 0 ? next : c + 1;
    }
  }
  return kOk;
}

Result ExfatVolume::LoadRootMetadata() {
  // The metadata entries lie at the start of the root; its first cluster
  // is read, then more as long as no end entry came.
  const uint64_t maxClusters = kMaxDirectoryBytes / BytesPerCluster() + 1;
  std::unordered_set<uint32_t> seen;
  bool haveBitmap = false;
  uint32_t upcaseFirst = 0;
  uint64_t upcaseLength = 0;
  uint32_t upcaseChecksum = 0;
  std::vector<uint8_t> cluster(BytesPerCluster());
  uint32_t c = m_boot.rootCluster;
  bool ended = false;
  for (uint64_t n = 0; n < maxClusters && !ended && IsHeapCluster(c) && seen.insert(c).second; ++n) {
    if (const Result code = ReadBytes(ClusterOffset(c), cluster.data(), cluster.size()); code != kOk) return code;
    for (size_t at = 0; at + kEntrySize <= cluster.size(); at += kEntrySize) {
      LeReader e(std::span<const uint8_t>(cluster).subspan(at, kEntrySize));
      const uint8_t type = e.U8(0);
      if (type == kTypeEndOfDirectory) {
        ended = true;
        break;
      }
      if (type == kTypeBitmap && !haveBitmap && (e.U8(kBitmapFlags) & 1) == m_activeFat) {
        haveBitmap = true;
        m_bitmapFirst = e.U32(kEntryFirstCluster);
        m_bitmapLength = e.U64(kEntryDataLength);
      } else if (type == kTypeUpcase && upcaseFirst == 0) {
        upcaseChecksum = e.U32(kUpcaseChecksum);
        upcaseFirst = e.U32(kEntryFirstCluster);
        upcaseLength = e.U64(kEntryDataLength);
      }
    }
    c = FatNext(c);
  }
  if (!haveBitmap) return kResultVolumeDamaged;
  if (const Result code = LoadBitmap(); code != kOk) return code;
  // An unusable up-case table costs only the NameHash check.
  constexpr uint64_t kMaxUpcaseBytes = 0x20000 + 4;
  if (IsHeapCluster(upcaseFirst) && upcaseLength > 0 && upcaseLength <= kMaxUpcaseBytes) {
    std::vector<uint8_t> table;
    if (ReadChain(upcaseFirst, upcaseLength, false, &table) == kOk) m_upcase.Load(table, upcaseChecksum);
  }
  return kOk;
}

Result ExfatVolume::LoadBitmap() {
  const uint64_t needed = (uint64_t{m_boot.clusterCount} + 7) / 8;
  if (!IsHeapCluster(m_bitmapFirst) || m_bitmapLength < needed) return kResultVolumeDamaged;
  // Read in pieces through the chain, so that a bitmap the volume cannot
  // deliver costs no more memory than was read.
  m_bitmap.clear();
  m_freeCounts.Clear();
  std::vector<uint8_t> piece;
  const uint64_t clusterBytes = BytesPerCluster();
  uint32_t c = m_bitmapFirst;
  std::unordered_set<uint32_t> seen;
  while (m_bitmap.size() < needed) {  // bounded by `needed` bytes; a loop ends it
    if (!IsHeapCluster(c) || !seen.insert(c).second) return kResultVolumeDamaged;
    const uint64_t want = std::min(clusterBytes, needed - m_bitmap.size());
    const size_t sectors = static_cast<size_t>((want + BytesPerSector() - 1) >> m_boot.bytesPerSectorShift);
    // One cluster at most, and at most a piece per read.
    for (size_t done = 0; done < want;) {
      const size_t len = static_cast<size_t>(std::min<uint64_t>(kBitmapPieceBytes, (sectors << m_boot.bytesPerSectorShift) - done));
      piece.resize(len);
      if (const Result code = ReadBytes(ClusterOffset(c) + done, piece.data(), len); code != kOk) return code;
      const size_t keep = static_cast<size_t>(std::min<uint64_t>(len, want - done));
      m_bitmap.insert(m_bitmap.end(), piece.begin(), piece.begin() + static_cast<ptrdiff_t>(keep));
      done += len;
    }
    const uint32_t next = FatNext(c);
    c = next != 0 ? next : c + 1;
  }
  return kOk;
}

void ExfatVolume::MarkDirCluster(uint32_t cluster) {
  const uint64_t bit = uint64_t{cluster} - 2;
  if (bit / 8 < m_dirClusters.size()) m_dirClusters[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(1u << (bit % 8));
}

bool ExfatVolume::IsDirCluster(uint32_t cluster) const {
  const uint64_t bit = uint64_t{cluster} - 2;
  return bit / 8 < m_dirClusters.size() && (m_dirClusters[static_cast<size_t>(bit / 8)] & (1u << (bit % 8))) != 0;
}

}  // namespace tovane
