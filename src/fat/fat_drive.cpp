/*
 * Loads a FAT volume's boot sector, geometry and first FAT, and moves sectors and clusters for the
 * scans, recovery and wipe. SetDrive picks the volume, then LoadFAT must succeed before cluster
 * numbers mean anything, since IsDataCluster and ClusterToSector rest on what it stores. Cluster
 * reads are turned into sector reads, which all end in ReadSectors, where the byte offset is
 * formed and a failure code is kept. FAT12 and FAT16 reads report their failures, while FAT32
 * reads leave that to the caller.
 */
#include "fat/fat_drive.h"

#include <algorithm>
#include <new>


namespace tovane {

std::atomic<bool> g_stopScan{false};

namespace {

// LoadFAT's probe: sector 0 is read with 512, 1024, ... 16384 bytes until a
// read succeeds, for devices that accept only whole sectors.
constexpr int kBootProbeAttempts = 32;
constexpr uint32_t kBootProbeStep = 512;
// The FAT is read in pieces of at most this size, so that memory grows only
// with what the volume really delivers.
constexpr uint32_t kFatPieceBytes = 16u << 20;

}  // namespace

// Raises the global flag, which a drive polls unless SetStopFlag gave it another one.
CFATDrive::~CFATDrive() { g_stopScan = true; }

// The FAT image and last cluster of the previous volume stay in place here; LoadFAT drops them, so
// call it before reading any cluster.
void CFATDrive::SetDrive(VolumeHandle volume, uint8_t driveNumber, bool /*directIo*/, Progress* progress) {
  m_volume = std::move(volume);
  m_driveNumber = driveNumber;
  m_directIo = true;
  m_progressBar = progress;
  m_geometry.bytesPerSector = 512;
}

Result CFATDrive::LoadFAT() {
  bool read = false;
  // Taken before m_geometry is reset below, which would lose the starting size SetDrive left
  // there.
  uint32_t probe = m_geometry.bytesPerSector;
  // The image of the previous volume no longer describes this one.
  m_fat = FatTable();
  // The counts were derived from the old FAT image, so they go with it.
  m_freeCounts.Clear();
  m_dirClusters.clear();
  // With 0 here IsDataCluster refuses every number, so a load that fails part way leaves no
  // cluster readable.
  m_lastCluster = 0;
  m_geometry = FatGeometry{};
  for (int attempt = 0; attempt < kBootProbeAttempts && probe <= UINT16_MAX; ++attempt) {
    // ReadSectors takes both its offset and its length from the geometry, so the probed size must
    // be stored before the read, and the buffer must have that same size.
    m_geometry.bytesPerSector = static_cast<uint16_t>(probe);
    m_bootSector.assign(probe, 0);
    // The silent read is used because a refused size is expected while probing; only the failure
    // of all sizes is reported.
    if (ReadLogicalSectors32(0, 1, m_bootSector.data())) {
      read = true;
      break;
    }
    probe += kBootProbeStep;
  }
  if (!read) {
    ReportKind(m_events, EngineEventKind::BootSectorUnreadable);
    return kResultNotThisFs;
  }

  BootSector boot;
  boot.Parse(m_bootSector);
  FatGeometry g;
  if (!boot.type || DeriveGeometry(boot, m_volume ? m_volume->Size() : 0, &g) != kOk) {
    ReportKind(m_events, EngineEventKind::UnknownFileSystem);
    return kResultUnknownFs;
  }
  // ReadFatImage and the sector reads under it work from m_geometry, so it is set before the FAT
  // is read. From here on the sector size is the boot sector's, which may differ from the probe's.
  m_geometry = g;

  std::vector<uint8_t> image;
  if (const Result code = ReadFatImage(&image); code != kOk) {
    m_geometry = FatGeometry{};
    return code;
  }
  m_fat = FatTable(Type(), std::move(image));

  const uint32_t entries = m_fat.EntryCount();
  const uint64_t lastOnVolume = uint64_t{g.dataClusters} + 1;
  // Numbering starts at 2, so 1000 data clusters end at 1001. A FAT with 1024 entries reaches
  // 1023, and the smaller value, 1001, wins; a FAT too short for the volume limits it the other
  // way.
  m_lastCluster = entries == 0 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(entries - 1, lastOnVolume));
  return kOk;
}

Result CFATDrive::ReadFatImage(std::vector<uint8_t>* image) {
  image->clear();
  const FatGeometry& g = m_geometry;
  try {
    const uint64_t fatBytes = uint64_t{g.fatSectors} * g.bytesPerSector;
    const uint64_t fatEnd = (uint64_t{g.reservedSectors} + g.fatSectors) * g.bytesPerSector;
    // Memory is reserved at once only if the volume is large enough to hold the FAT the boot
    // sector claims. Otherwise the image grows piece by piece and a false size ends at the first
    // failed read.
    if (m_volume && m_volume->Size() >= fatEnd) image->reserve(static_cast<size_t>(fatBytes));
    // With 512-byte sectors a piece is 32768 sectors; for 256-byte ones 65536 is cut to 65535,
    // which still fits the 16-bit count.
    const uint32_t pieceSectors =
        std::clamp<uint32_t>(kFatPieceBytes / g.bytesPerSector, 1, kMaxSectorsPerRequest);
    // One piece per step, at most fatSectors sectors in all.
    for (uint32_t done = 0; done < g.fatSectors;) {
      const uint32_t count = std::min(pieceSectors, g.fatSectors - done);
      const size_t at = image->size();
      image->resize(at + size_t{count} * g.bytesPerSector);
      const uint32_t sector = g.reservedSectors + done;
      const bool ok = IsFat32() ? ReadLogicalSectors32(sector, static_cast<uint16_t>(count), image->data() + at)
                                : ReadLogicalSectors16(sector, static_cast<uint16_t>(count), image->data() + at);
      if (!ok) return kResultFatUnreadable;
      done += count;
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory is returned as an unreadable FAT, so the caller has one failure to
    // handle.
    return kResultFatUnreadable;
  }
  return kOk;
}

Result CFATDrive::ReadSectors(uint32_t sector, uint32_t count, uint8_t* buffer) {
  Result code = kErrInvalidHandle;
  if (m_volume) {
    code = m_volume->ReadAt(uint64_t{sector} * BytesPerSector(), buffer, size_t{count} * BytesPerSector());
  }
  // A later success does not clear the code, so it is meaningful only after a call that failed.
  if (code != kOk) m_lastError = code;
  return code;
}

bool CFATDrive::ReadSectorsLoud(uint32_t sector, uint32_t count, uint8_t* buffer) {
  const Result code = ReadSectors(sector, count, buffer);
  if (code == kOk) return true;
  ReportIo(m_events, code);
  // A position the volume refuses is the seek's failure, anything else the read's.
  if (code == kErrNegativeSeek) {
    ReportText(m_events, EngineEventKind::Caution, "CFATDrive::ReadLogicalSectors16#SetFilePointer Failed!!");
  } else {
    ReportText(m_events, EngineEventKind::Notice, "CFATDrive::ReadLogicalSectors16#ReadFile Failed!!");
  }
  return false;
}

bool CFATDrive::ReadLogicalSectors16(uint32_t sector, uint16_t count, uint8_t* buffer) {
  return ReadSectorsLoud(sector, count, buffer);
}

bool CFATDrive::ReadLogicalSectors32(uint32_t sector, uint16_t count, uint8_t* buffer) {
  return ReadSectors(sector, count, buffer) == kOk;
}

// Only the volume changes: m_fat keeps its loaded contents even if the sectors written belong to
// the FAT.
bool CFATDrive::WriteLogicalSectors(uint32_t sector, uint16_t count, const uint8_t* buffer) {
  Result code = kErrInvalidHandle;
  if (m_volume) {
    code = m_volume->WriteAt(uint64_t{sector} * BytesPerSector(), buffer, size_t{count} * BytesPerSector());
  }
  if (code == kOk) return true;
  m_lastError = code;
  ReportIo(m_events, code);
  ReportText(m_events, EngineEventKind::Caution,
             code == kErrNegativeSeek ? "CFATDrive::WriteLogicalSectors#SetFilePointer Failed!!"
                                      : "CFATDrive::WriteLogicalSectors#WriteFile Failed!!");
  return false;
}

uint32_t CFATDrive::ClusterToSector(uint32_t cluster) const {
  // Cluster 2 is the first in the data area: with 8 sectors per cluster and data from sector 100,
  // cluster 5 starts at 3 * 8 + 100 = 124. A number below 2 would wrap around.
  return (cluster - 2) * uint32_t{SectorsPerCluster()} + FirstDataSector();
}

bool CFATDrive::ReadClusters(uint32_t first, uint32_t count, uint8_t* buffer) {
  if (count == 0) return true;
  // Compared by subtraction so that first + count cannot overflow. With a last cluster of 100 and
  // first 98, a count of 3 passes (2 > 2 is false) and 4 is refused.
  if (!IsDataCluster(first) || count - 1 > m_lastCluster - first) {
    m_lastError = kErrInvalidParameter;
    return false;
  }
  // Whole clusters per request, each request at most 65535 sectors.
  const uint32_t perRequest = MaxClustersPerRequest();
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(perRequest, count - done);
    const uint32_t sector = ClusterToSector(first + done);
    uint8_t* at = buffer + size_t{done} * BytesPerCluster();
    const uint32_t sectors = n * SectorsPerCluster();  // at most 65535: 255 sectors per cluster at most
    const bool ok = IsFat32() ? ReadLogicalSectors32(sector, static_cast<uint16_t>(sectors), at)
                              : ReadLogicalSectors16(sector, static_cast<uint16_t>(sectors), at);
    // Requests before the failed one have already filled their part of the buffer, but the caller
    // is not told how many.
    if (!ok) return false;
    done += n;
  }
  return true;
}

uint32_t CFATDrive::MaxClustersPerRequest() const {
  // 8 sectors per cluster give 8191 clusters. The inner maximum avoids a division by zero while no
  // geometry is loaded.
  return std::max<uint32_t>(1, kMaxSectorsPerRequest / std::max<uint32_t>(1, SectorsPerCluster()));
}

uint32_t CFATDrive::ReadClusterRunQuietly(uint32_t first, uint32_t count, uint8_t* buffer) {
  if (count == 0 || !IsDataCluster(first) || count - 1 > m_lastCluster - first) return 0;
  // The sector count is not split here, so callers keep a run within MaxClustersPerRequest, as
  // ReadDirectory does.
  if (ReadSectors(ClusterToSector(first), count * SectorsPerCluster(), buffer) == kOk) return count;
  // Reading a single cluster again would only repeat the request that just failed.
  if (count == 1) return 0;
  // Somewhere in the run a read fails: keep the clusters in front of it.
  uint32_t read = 0;
  // Each cluster is read again into its own place, so the buffer is valid up to the returned
  // count. If every read succeeds this time, the whole count is returned.
  while (read < count && ReadSectors(ClusterToSector(first + read), SectorsPerCluster(),
                                     buffer + size_t{read} * BytesPerCluster()) == kOk) {
    ++read;
  }
  return read;
}

// Reports the code without storing it, so LastError stays as it was.
void CFATDrive::ShowSystemError(Result code) { ReportIo(m_events, code); }

}  // namespace tovane
