// OLE compound files (DOC, XLS, PPT, MSG): the header, the FAT read from
// the sectors its DIFAT lists, each FAT sector marked as one in the FAT,
// the directory's chain and its root entry. The file ends after the last
// sector the FAT holds in use. The stream names in the directory tell the
// kind.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "content/detection.h"
#include "content/detectors.h"

namespace tovane {
namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t kFree = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD, kDifatSector = 0xFFFFFFFC;
// FAT sectors read: 8192 of 4 KiB map 8 GiB.
constexpr uint32_t kMostFatSectors = 8192;
constexpr uint32_t kMostDirectorySectors = 4096;

uint32_t Le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A directory entry's name, UTF-16LE as ASCII (others as '?').
std::string EntryName(const uint8_t* entry) {
  const uint16_t bytes = Le16(entry + 64);
  std::string name;
  for (uint16_t i = 0; i + 1 < bytes && i < 62; i += 2) {
    const uint16_t c = Le16(entry + i);
    if (c == 0) break;
    name.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return name;
}

}  // namespace

bool LooksOle(std::span<const uint8_t, kHeadBytes> h) {
  return std::equal(std::begin(kSignature), std::end(kSignature), h.begin()) && h[28] == 0xFE && h[29] == 0xFF;
}

bool DetectOle(ContentCursor& in, Detection* out) {
  uint8_t header[512] = {};
  if (!in.PeekAt(0, 512, header)) return false;
  const uint16_t major = Le16(header + 26), shift = Le16(header + 30), miniShift = Le16(header + 32);
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)) || miniShift != 6) return false;
  const uint32_t sector = 1u << shift;
  const uint32_t fatSectors = Le32(header + 44), firstDirectory = Le32(header + 48);
  const uint32_t firstDifat = Le32(header + 68), difatSectors = Le32(header + 72);
  if (fatSectors == 0 || fatSectors > kMostFatSectors) return false;
  const uint64_t sectorsMost = (in.End() / sector) - 1;
  const auto sectorAt = [sector](uint64_t n) { return (n + 1) * sector; };

  // The FAT's sectors: 109 in the header, the rest in the DIFAT chain.
  std::vector<uint32_t> fatList;
  for (uint32_t i = 0; i < 109 && fatList.size() < fatSectors; ++i) fatList.push_back(Le32(header + 76 + 4 * i));
  std::vector<uint32_t> difatList;
  std::vector<uint8_t> block(sector);
  for (uint32_t next = firstDifat, n = 0; fatList.size() < fatSectors; ++n) {
    if (n >= difatSectors || next >= sectorsMost || !in.PeekAt(sectorAt(next), sector, block.data())) return false;
    difatList.push_back(next);
    for (uint32_t i = 0; i + 1 < sector / 4 && fatList.size() < fatSectors; ++i) fatList.push_back(Le32(&block[4 * i]));
    next = Le32(&block[sector - 4]);
  }
  std::vector<uint32_t> fat;
  fat.reserve(size_t{fatSectors} * (sector / 4));
  for (const uint32_t s : fatList) {
    if (s >= sectorsMost || !in.PeekAt(sectorAt(s), sector, block.data())) return false;
    for (uint32_t i = 0; i < sector / 4; ++i) fat.push_back(Le32(&block[4 * i]));
  }
  // The FAT knows its own sectors and the DIFAT's.
  for (const uint32_t s : fatList)
    if (s >= fat.size() || fat[s] != kFatSector) return false;
  for (const uint32_t s : difatList)
    if (s >= fat.size() || fat[s] != kDifatSector) return false;
  uint64_t last = 0;
  bool any = false;
  for (uint64_t i = 0; i < fat.size(); ++i) {
    const uint32_t v = fat[i];
    if (v == kFree) continue;
    if (v < kDifatSector && v >= fat.size()) return false;  // a chain that leaves the FAT
    last = i;
    any = true;
  }
  if (!any || last >= sectorsMost) return false;

  // The directory: its chain, its root entry and the names of its streams.
  bool word = false, book = false, slides = false, message = false, root = false;
  uint32_t chained = 0;
  for (uint32_t s = firstDirectory; s != kEndOfChain; s = fat[s]) {
    if (s >= fat.size() || ++chained > kMostDirectorySectors || !in.PeekAt(sectorAt(s), sector, block.data()))
      return false;
    for (uint32_t e = 0; e < sector / 128; ++e) {
      const uint8_t* entry = &block[size_t{e} * 128];
      const std::string name = EntryName(entry);
      if (chained == 1 && e == 0) root = entry[66] == 5 && name == "Root Entry";
      if (name == "WordDocument") word = true;
      else if (name == "Workbook" || name == "Book") book = true;
      else if (name == "PowerPoint Document") slides = true;
      else if (name.starts_with("__substg1.0_") || name == "__properties_version1.0") message = true;
    }
  }
  if (!root) return false;
  out->length = sectorAt(last + 1);
  out->facts.kind = word ? ContentKind::Doc
                    : book ? ContentKind::Xls
                    : slides ? ContentKind::Ppt
                    : message ? ContentKind::Msg
                    : ContentKind::Ole;
  return true;
}

}  // namespace tovane
