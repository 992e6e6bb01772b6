// The free-cluster scan: every cluster the FAT marks free is read and its
// deleted entries are handed on, which finds files whose folder is gone.
// The clusters of deleted folders the directory scan read are passed over,
// so that no entry is listed twice. Runs of consecutive free clusters are
// read in one request; the rows, their order and the stop checks are those
// of reading one cluster at a time.

#include <algorithm>

#include "fat/dir_entry.h"
#include "fat/fat_drive.h"
#include "fat/long_name.h"
#include "fat/short_name.h"
#include "found/file_system_engine.h"

namespace tovane {
namespace {

// What a deleted short name without a long name must have as its second
// byte to be taken for a name: a digit, "@" or a capital letter, or a blank.
bool PlausibleSecondByte(uint8_t byte) { return (byte >= '0' && byte <= '9') || (byte >= 0x40 && byte <= 0x5A) || byte == ' '; }

}  // namespace

void CFATDrive::ScanFreeClusters(FatEntrySink& sink) {
  m_sink = &sink;
  switch (Type()) {
    case FatType::Fat12: ScanFreeClusters12(); break;
    case FatType::Fat16: ScanFreeClusters16(); break;
    case FatType::Fat32: ScanFreeClusters32(); break;
  }
  m_sink = nullptr;
}

bool CFATDrive::ScanFreeCluster(uint32_t cluster, FatEntrySink& sink) {
  if (!IsDataCluster(cluster)) return false;
  std::vector<uint8_t> buffer(BytesPerCluster());
  if (!ReadClusters(cluster, 1, buffer.data())) return false;
  m_sink = &sink;
  ExamineFreeCluster(cluster, buffer);
  m_sink = nullptr;
  return true;
}

void CFATDrive::StartFreeRuns(uint32_t end, FreeRun* run) {
  if (!m_volume) return;  // every read then fails and is told
  const uint32_t maxRun = std::max<uint32_t>(1, std::min(kFreeRunBytes / BytesPerCluster(), MaxClustersPerRequest()));
  // Made on the reading thread as it goes; the FAT image is not changed
  // while a scan runs.
  auto next = [this, end, maxRun, cluster = uint32_t{2}](ByteRange* range) mutable {
    while (cluster < end && !m_fat.IsFree(cluster)) ++cluster;
    if (cluster >= end) return false;
    uint32_t count = 1;
    while (count < maxRun && cluster + count < end && m_fat.IsFree(cluster + count)) ++count;
    range->offset = uint64_t{ClusterToSector(cluster)} * BytesPerSector();
    range->length = uint64_t{count} * BytesPerCluster();
    cluster += count;
    return true;
  };
  run->reader = std::make_unique<ReadAhead>(*m_volume, std::move(next), size_t{maxRun} * BytesPerCluster(), 2,
                                            BytesPerCluster());
}

std::span<const uint8_t> CFATDrive::FreeClusterBytes(uint32_t cluster, FreeRun* run) {
  const auto held = [&] {
    return std::span<const uint8_t>(run->bytes + size_t{cluster - run->first} * BytesPerCluster(), BytesPerCluster());
  };
  if (run->count > 0 && cluster >= run->first && cluster - run->first < run->count) return held();

  // The runs come in the order the clusters are asked for: the next piece
  // begins at this cluster, or something is out of step and the cluster
  // is read here.
  run->count = 0;
  if (run->reader) {
    if (run->piece.bytes.capacity() > 0) run->reader->Recycle(std::move(run->piece));
    run->piece = ReadPiece{};
    if (!run->reader->Next(&run->piece)) run->reader.reset();
  }
  const uint32_t pieceFirst =
      run->reader ? static_cast<uint32_t>(
                        (run->piece.volumeOffset / BytesPerSector() - ClusterToSector(2)) / SectorsPerCluster() + 2)
                  : 0;
  if (run->reader && pieceFirst != cluster) run->reader.reset();  // the rest is read here
  uint32_t count = 1;
  if (run->reader) {
    count = static_cast<uint32_t>(run->piece.length / BytesPerCluster());
  } else {
    const uint32_t maxRun =
        std::max<uint32_t>(1, std::min(kFreeRunBytes / BytesPerCluster(), MaxClustersPerRequest()));
    while (count < maxRun && cluster + count <= m_lastCluster && m_fat.IsFree(cluster + count)) ++count;
  }
  run->first = cluster;
  if (run->reader && run->piece.result == kOk) {
    run->bytes = run->piece.bytes.data();
    run->count = count;
    return held();
  }

  // The piece could not be read in one go: what of it can be is read here,
  // and a cluster that cannot be read is told and ends the scan.
  if (run->buffer.size() < size_t{count} * BytesPerCluster()) run->buffer.resize(size_t{count} * BytesPerCluster());
  run->bytes = run->buffer.data();
  run->count = ReadClusterRunQuietly(cluster, count, run->buffer.data());
  if (run->count == 0) {
    if (!ReadClusters(cluster, 1, run->buffer.data())) return {};
    run->count = 1;
  }
  return held();
}

void CFATDrive::ExamineFreeCluster(uint32_t cluster, std::span<const uint8_t> bytes) {
  // Its entries were listed under their folder by the directory scan.
  if (IsDirCluster(cluster)) return;
  if (m_observer != nullptr) m_observer->OnVolumeBytes(uint64_t{ClusterToSector(cluster)} * BytesPerSector(), bytes);
  const FatType type = Type();
  LongNameCollector longName;
  const size_t slotCount = bytes.size() / kSlotSize;
  for (size_t i = 0; i < slotCount; ++i) {  // bounded by the cluster's size
    const auto slot = bytes.subspan(i * kSlotSize, kSlotSize);
    // Only deleted slots count here; a 0 byte does not end a free cluster.
    if (slot[0] != kSlotDeleted) {
      longName.Clear();
      continue;
    }
    if (IsLongNamePart(slot)) {
      longName.Add(slot, i);
      continue;
    }

    // Only plain archived files are looked for: anything else in a free
    // cluster is more likely noise than an entry.
    std::string name;
    int longSlots = 0;
    if (slot[kSlotAttribute] == kAttrArchive) {
      // Long-name parts before it make it an entry, even when they are only
      // the beginning of its name: the 8.3 name is shown then.
      const bool parts = longName.EndsBefore(i);
      if (parts && longName.WholeFor(slot)) name = longName.Name();
      else if (parts || PlausibleSecondByte(slot[1])) name = ShortDisplayName(slot);
      if (parts) longSlots = longName.parts();
    }
    longName.Clear();
    if (name.empty()) continue;

    const ShortEntry entry = ParseShortEntry(slot, type);
    // A size of 0 has nothing to recover, and a first cluster off the
    // volume names no data.
    if (entry.size == 0 || !IsDataCluster(entry.firstCluster)) continue;
    FatEntry found;
    found.name = std::move(name);
    found.parent = kUnknownFolder;
    found.inFreeCluster = true;
    found.size = entry.size;
    found.writeDate = entry.writeDate;
    found.writeTime = entry.writeTime;
    found.createDate = entry.createDate;
    found.createTime = entry.createTime;
    found.createTenths = entry.createTenths;
    found.accessDate = entry.accessDate;
    found.longSlots = static_cast<uint8_t>(longSlots);
    found.attribute = entry.attribute;
    found.firstCluster = entry.firstCluster;
    found.type = type;
    found.slotCluster = cluster;
    found.slotOffset = static_cast<uint32_t>(i * kSlotSize);
    Hand(found);
  }
}

void CFATDrive::ScanFreeClusters12() {
  // Three bytes of the image hold the entries of a pair of clusters; the
  // pairs run up to the last cluster of the volume.
  const uint32_t pairs = static_cast<uint32_t>(std::min<uint64_t>(m_fat.size() / 3, uint64_t{m_lastCluster} / 2 + 1));
  if (m_progressBar) {
    m_progressBar->SetPosition(0);
    m_progressBar->SetRange(0, pairs);
    m_progressBar->SetStep(1);
  }
  FreeRun run;
  StartFreeRuns(std::min<uint32_t>(2 * pairs, m_lastCluster + 1), &run);
  bool stop = false;
  for (uint32_t k = 1; k < pairs && !stop; ++k) {
    if (Stopped()) break;
    for (const uint32_t cluster : {2 * k, 2 * k + 1}) {
      if (cluster > m_lastCluster || !m_fat.IsFree(cluster)) continue;
      const auto bytes = FreeClusterBytes(cluster, &run);
      if (bytes.empty()) {
        stop = true;
        break;
      }
      ExamineFreeCluster(cluster, bytes);
    }
    if (!stop && m_progressBar) m_progressBar->StepIt();
  }
  if (m_progressBar) m_progressBar->SetPosition(0);
}

void CFATDrive::ScanFreeClusters16() { ScanFreeClustersWide(); }

void CFATDrive::ScanFreeClusters32() { ScanFreeClustersWide(); }

void CFATDrive::ScanFreeClustersWide() {
  const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(m_fat.EntryCount(), uint64_t{m_lastCluster} + 1));
  if (m_progressBar) {
    m_progressBar->SetPosition(0);
    m_progressBar->SetRange(0, end);
    m_progressBar->SetStep(256);
  }
  FreeRun run;
  StartFreeRuns(end, &run);
  for (uint32_t cluster = 2; cluster < end; ++cluster) {
    if (Stopped()) break;
    if (m_fat.IsFree(cluster)) {
      const auto bytes = FreeClusterBytes(cluster, &run);
      if (bytes.empty()) break;
      ExamineFreeCluster(cluster, bytes);
    }
    if (cluster % 256 == 0 && m_progressBar) m_progressBar->StepIt();
  }
  if (m_progressBar) m_progressBar->SetPosition(0);
}

}  // namespace tovane
