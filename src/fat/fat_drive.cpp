#include "fat/fat_drive.h"

#include <algorithm>
#include <new>

#include "platform/result_codes.h"
#include "ui/string_table.h"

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

CFATDrive::~CFATDrive() { g_stopScan = true; }

void CFATDrive::SetDrive(VolumeHandle volume, uint8_t driveNumber, bool /*directIo*/, FoundList* list,
                         TextPort* countBox, ProgressPort* progress) {
  m_volume = std::move(volume);
  m_driveNumber = driveNumber;
  m_directIo = true;
  m_listView = list;
  m_countBox = countBox;
  m_progressBar = progress;
  m_bytesPerSector = 512;
}

int CFATDrive::LoadFAT() {
  m_isFat16 = false;
  m_isFat12 = false;

  bool read = false;
  uint32_t probe = m_bytesPerSector;
  for (int attempt = 0; attempt < kBootProbeAttempts && probe <= UINT16_MAX; ++attempt) {
    m_bytesPerSector = static_cast<uint16_t>(probe);
    m_bootSector.assign(probe, 0);
    if (ReadLogicalSectors32(0, 1, m_bootSector.data())) {
      read = true;
      break;
    }
    probe += kBootProbeStep;
  }
  if (!read) {
    ShowText(kStrBpbUnreadable, MessageIcon::Error);
    return kResultNotThisFs;
  }

  BootSector boot;
  boot.Parse(m_bootSector);
  if (!boot.type) {
    ShowText(kStrUnknownFs, MessageIcon::Error);
    return kResultTooFragmented;
  }
  m_isFat16 = *boot.type == FatType::Fat16;
  m_isFat12 = *boot.type == FatType::Fat12;

  // The image of the previous volume no longer describes this one.
  m_fat = FatTable();
  m_lastCluster = 0;

  FatGeometry g;
  if (DeriveGeometry(boot, m_volume ? m_volume->Size() : 0, &g) != kOk) {
    ShowText(kStrUnknownFs, MessageIcon::Error);
    return kResultTooFragmented;
  }
  m_bytesPerSector = g.bytesPerSector;
  m_sectorsPerCluster = g.sectorsPerCluster;
  m_fatCount = g.fatCount;
  m_reservedSectors = g.reservedSectors;
  m_rootCluster = g.rootCluster;
  m_rootEntries = g.rootEntries;
  m_fatSectors = g.fatSectors;
  m_bytesPerCluster = g.bytesPerCluster;
  m_firstDataSector = g.firstDataSector;
  m_firstRootSector = g.firstRootSector;
  m_rootDirSectors = g.rootDirSectors;
  m_totalSectors = g.totalSectors;

  std::vector<uint8_t> image;
  if (const int code = ReadFatImage(&image); code != kOk) return code;
  m_fat = FatTable(Type(), std::move(image));

  const uint32_t entries = m_fat.EntryCount();
  const uint64_t lastOnVolume = uint64_t{g.dataClusters} + 1;
  m_lastCluster = entries == 0 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(entries - 1, lastOnVolume));
  return kOk;
}

int CFATDrive::ReadFatImage(std::vector<uint8_t>* image) {
  image->clear();
  try {
    const uint64_t fatBytes = uint64_t{m_fatSectors} * m_bytesPerSector;
    const uint64_t fatEnd = (uint64_t{m_reservedSectors} + m_fatSectors) * m_bytesPerSector;
    if (m_volume && m_volume->Size() >= fatEnd) image->reserve(static_cast<size_t>(fatBytes));
    const uint32_t pieceSectors =
        std::clamp<uint32_t>(kFatPieceBytes / m_bytesPerSector, 1, kMaxSectorsPerRequest);
    // One piece per step, at most m_fatSectors sectors in all.
    for (uint32_t done = 0; done < m_fatSectors;) {
      const uint32_t count = std::min(pieceSectors, m_fatSectors - done);
      const size_t at = image->size();
      image->resize(at + size_t{count} * m_bytesPerSector);
      const uint32_t sector = m_reservedSectors + done;
      const bool ok = IsFat32() ? ReadLogicalSectors32(sector, static_cast<uint16_t>(count), image->data() + at)
                                : ReadLogicalSectors16(sector, static_cast<uint16_t>(count), image->data() + at);
      if (!ok) return kResultOverflow;
      done += count;
    }
  } catch (const std::bad_alloc&) {
    return kResultOverflow;
  }
  return kOk;
}

int CFATDrive::ReadSectors(uint32_t sector, uint32_t count, uint8_t* buffer) {
  int code = kErrInvalidHandle;
  if (m_volume) {
    code = m_volume->ReadAt(uint64_t{sector} * m_bytesPerSector, buffer, size_t{count} * m_bytesPerSector);
  }
  if (code != kOk) m_lastError = code;
  return code;
}

bool CFATDrive::ReadSectorsLoud(uint32_t sector, uint32_t count, uint8_t* buffer) {
  const int code = ReadSectors(sector, count, buffer);
  if (code == kOk) return true;
  ShowSystemError(code);
  // A position the volume refuses is the seek's failure, anything else the read's.
  if (code == kErrNegativeSeek) {
    Show({"CFATDrive::ReadLogicalSectors16#SetFilePointer Failed!!", {}, MessageIcon::Warning,
          MessageButtons::OkCancel});
  } else {
    Show({"CFATDrive::ReadLogicalSectors16#ReadFile Failed!!", {}, MessageIcon::None, MessageButtons::Ok});
  }
  return false;
}

bool CFATDrive::ReadLogicalSectors16(uint32_t sector, uint16_t count, uint8_t* buffer) {
  return ReadSectorsLoud(sector, count, buffer);
}

bool CFATDrive::ReadLogicalSectors32(uint32_t sector, uint16_t count, uint8_t* buffer) {
  return ReadSectors(sector, count, buffer) == kOk;
}

bool CFATDrive::WriteLogicalSectors(uint32_t sector, uint16_t count, const uint8_t* buffer) {
  int code = kErrInvalidHandle;
  if (m_volume) {
    code = m_volume->WriteAt(uint64_t{sector} * m_bytesPerSector, buffer, size_t{count} * m_bytesPerSector);
  }
  if (code == kOk) return true;
  m_lastError = code;
  ShowSystemError(code);
  Show({code == kErrNegativeSeek ? "CFATDrive::WriteLogicalSectors#SetFilePointer Failed!!"
                                 : "CFATDrive::WriteLogicalSectors#WriteFile Failed!!",
        {}, MessageIcon::Warning, MessageButtons::OkCancel});
  return false;
}

uint32_t CFATDrive::ClusterToSector(uint32_t cluster) const {
  return (cluster - 2) * uint32_t{m_sectorsPerCluster} + m_firstDataSector;
}

bool CFATDrive::ReadClusters(uint32_t first, uint32_t count, uint8_t* buffer) {
  if (count == 0) return true;
  if (!IsDataCluster(first) || count - 1 > m_lastCluster - first) {
    m_lastError = kErrInvalidParameter;
    return false;
  }
  // Whole clusters per request, each request at most 65535 sectors.
  const uint32_t perRequest = std::max<uint32_t>(1, kMaxSectorsPerRequest / m_sectorsPerCluster);
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(perRequest, count - done);
    const uint32_t sector = ClusterToSector(first + done);
    uint8_t* at = buffer + size_t{done} * m_bytesPerCluster;
    const uint32_t sectors = n * m_sectorsPerCluster;  // at most 65535: 255 sectors per cluster at most
    const bool ok = IsFat32() ? ReadLogicalSectors32(sector, static_cast<uint16_t>(sectors), at)
                              : ReadLogicalSectors16(sector, static_cast<uint16_t>(sectors), at);
    if (!ok) return false;
    done += n;
  }
  return true;
}

uint32_t CFATDrive::MaxClustersPerRequest() const {
  return std::max<uint32_t>(1, kMaxSectorsPerRequest / std::max<uint32_t>(1, m_sectorsPerCluster));
}

uint32_t CFATDrive::ReadClusterRunQuietly(uint32_t first, uint32_t count, uint8_t* buffer) {
  if (count == 0 || !IsDataCluster(first) || count - 1 > m_lastCluster - first) return 0;
  if (ReadSectors(ClusterToSector(first), count * m_sectorsPerCluster, buffer) == kOk) return count;
  if (count == 1) return 0;
  // Somewhere in the run a read fails: keep the clusters in front of it.
  uint32_t read = 0;
  while (read < count && ReadSectors(ClusterToSector(first + read), m_sectorsPerCluster,
                                     buffer + size_t{read} * m_bytesPerCluster) == kOk) {
    ++read;
  }
  return read;
}

void CFATDrive::Show(const Message& message) {
  if (m_messages) m_messages->Show(message);
}

void CFATDrive::ShowText(int stringId, MessageIcon icon) { Show({UiString(stringId), {}, icon}); }

void CFATDrive::ShowSystemError(int code) {
  if (m_messages) tovane::ShowSystemError(*m_messages, code);
}

std::string CFATDrive::MakeAttributeText(uint8_t attribute) { return FatAttributeText(attribute); }

}  // namespace tovane
