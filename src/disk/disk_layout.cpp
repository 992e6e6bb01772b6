// From a disk's first sectors to its volumes: a protective MBR (or, without
// any MBR, a GPT header) means GPT; any other MBR is read with its extended
// partitions; a volume boot sector with no table whose partitions hold
// volumes means no table. Each partition is clipped to the disk, checked for
// overlaps and probed for its file system.

#include <algorithm>
#include <numeric>

#include "disk/disk_layout.h"
#include "disk/gpt.h"
#include "disk/mbr.h"
#include "disk/partition_types.h"
#include "platform/result_codes.h"

namespace tovane {
namespace {

constexpr uint32_t kSmallSector = 512;
constexpr uint32_t kLargeSector = 4096;

// File systems that begin at the disk's first byte, so there is no table.
bool IsVolumeBootSector(const FileSystemInfo& fs) {
  return fs.engineReads || fs.kind == FileSystemKind::BitLocker || fs.kind == FileSystemKind::ReFs;
}

// The sector sizes to try, the one the disk reports first.
std::vector<uint32_t> SectorSizes(const Volume& disk) {
  const uint32_t reported = disk.SectorSize();
  std::vector<uint32_t> sizes = {reported};
  for (const uint32_t s : {kSmallSector, kLargeSector})
    if (s != reported) sizes.push_back(s);
  return sizes;
}

bool HasGptSignature(std::span<const uint8_t> head, uint32_t sectorSize) {
  return head.size() >= sectorSize + 8 && std::equal(head.begin() + sectorSize, head.begin() + sectorSize + 8, "EFI PART");
}

// Reads the GPT: the primary header at LBA 1 at the first sector size that
// holds a sound one, else a sound backup (at the primary's alternate LBA or
// the disk's last LBA). False when no copy is sound; the notes then say why.
bool ReadGpt(Volume& disk, std::span<const uint8_t> head, DiskLayout* layout) {
  const std::vector<uint32_t> sizes = SectorSizes(disk);
  std::vector<GptDefect> primary(sizes.size());
  std::vector<GptHeader> headers(sizes.size());
  GptHeader header;
  std::vector<uint8_t> entries;
  for (size_t i = 0; i < sizes.size(); ++i) {
    primary[i] = HasGptSignature(head, sizes[i]) ? ReadGptCopy(disk, sizes[i], 1, &headers[i], &entries)
                                                 : GptDefect::NoSignature;
    if (primary[i] == GptDefect::None) {
      layout->sectorSize = sizes[i];
      GptPartitions(entries, headers[i], sizes[i], &layout->partitions, &layout->notes);
      return true;
    }
  }
  // A primary whose header is sound but whose entries are not still tells
  // where its backup lies; otherwise the backup is at the disk's last LBA.
  GptDefect reported = GptDefect::NoSignature;
  GptDefect backup = GptDefect::Unreadable;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const bool headerSound = primary[i] == GptDefect::EntriesOutOfRange || primary[i] == GptDefect::EntriesUnreadable ||
                             primary[i] == GptDefect::BadEntriesCrc;
    uint64_t lba = 0;
    if (headerSound && headers[i].alternateLba > 1) lba = headers[i].alternateLba;
    else if (disk.Size() / sizes[i] > 2) lba = disk.Size() / sizes[i] - 1;
    else continue;
    if (primary[i] != GptDefect::NoSignature || reported == GptDefect::NoSignature) reported = primary[i];
    const GptDefect defect = ReadGptCopy(disk, sizes[i], lba, &header, &entries);
    if (defect == GptDefect::None) {
      layout->sectorSize = sizes[i];
      layout->notes.push_back({LayoutNote::Kind::GptBackupUsed, 0, 0, lba, primary[i]});
      GptPartitions(entries, header, sizes[i], &layout->partitions, &layout->notes);
      return true;
    }
    if (defect != GptDefect::NoSignature || backup == GptDefect::Unreadable) backup = defect;
  }
  layout->notes.push_back({LayoutNote::Kind::GptUnreadable, 0, 0, 0, reported, backup});
  return false;
}

void ClipToDisk(uint64_t diskSize, DiskLayout* layout) {
  if (diskSize == 0) return;  // the system cannot tell: nothing to clip to
  for (Partition& p : layout->partitions) {
    if (p.start < diskSize && p.size <= diskSize - p.start) continue;
    layout->notes.push_back({LayoutNote::Kind::PastEnd, p.index, 0, p.size});
    p.size = p.start < diskSize ? diskSize - p.start : 0;
  }
}

void FindOverlaps(DiskLayout* layout) {
  const auto& parts = layout->partitions;
  std::vector<size_t> order(parts.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return parts[a].start < parts[b].start; });
  // Each partition against the one reaching furthest among those before it.
  const Partition* furthest = nullptr;
  for (const size_t i : order) {
    const Partition& p = parts[i];
    if (p.size == 0) continue;
    if (furthest != nullptr && p.start < furthest->start + furthest->size)
      layout->notes.push_back({LayoutNote::Kind::Overlap, p.index, furthest->index});
    if (furthest == nullptr || p.start + p.size > furthest->start + furthest->size) furthest = &p;
  }
}

void ProbePartitions(const VolumeHandle& disk, const FileSystemProbe& probe, DiskLayout* layout) {
  // Bounded by the partitions the walks listed: a 1 MiB entry array or
  // kMaxLogicalPartitions per extended partition.
  for (Partition& p : layout->partitions) {
    if (p.size == 0) continue;
    const VolumeHandle window = MakeOffsetVolume(disk, p.start, p.size);
    if (const Result code = probe(*window, &p.fs); code != kOk)
      layout->notes.push_back({LayoutNote::Kind::Unreadable, p.index, 0, static_cast<uint64_t>(code)});
    else if (p.fs.size > p.size)
      layout->notes.push_back({LayoutNote::Kind::FileSystemLarger, p.index, 0, p.fs.size});
    // A dynamic disk's partition holds volumes only its database describes;
    // one that starts with a readable file system is still read as that.
    if (p.dynamicDisk && !p.fs.engineReads) p.fs = {FileSystemKind::Ldm, p.fs.size, p.fs.label};
  }
}

size_t Recognised(const DiskLayout& layout) {
  return static_cast<size_t>(std::count_if(layout.partitions.begin(), layout.partitions.end(), [](const Partition& p) {
    return p.fs.kind != FileSystemKind::Unknown && p.fs.kind != FileSystemKind::Empty;
  }));
}

void Finish(const VolumeHandle& disk, const FileSystemProbe& probe, DiskLayout* layout) {
  ClipToDisk(disk->Size(), layout);
  FindOverlaps(layout);
  ProbePartitions(disk, probe, layout);
}

// The MBR's partitions at the disk's sector size; a disk image cannot tell
// it, so one whose partitions hold nothing known at 512 bytes a sector but
// do at 4096 is taken as a 4Kn disk's.
void ReadMbrLayout(const VolumeHandle& disk, const FileSystemProbe& probe, const MbrSector& mbr, DiskLayout* layout) {
  const uint32_t reported = disk->SectorSize();
  DiskLayout read = *layout;
  read.sectorSize = reported;
  ReadMbrPartitions(*disk, mbr, reported, &read.partitions, &read.notes, &read.unusualExtendedRecords);
  Finish(disk, probe, &read);
  if (reported == kSmallSector && Recognised(read) == 0) {
    DiskLayout large = *layout;
    large.sectorSize = kLargeSector;
    ReadMbrPartitions(*disk, mbr, kLargeSector, &large.partitions, &large.notes, &large.unusualExtendedRecords);
    Finish(disk, probe, &large);
    if (Recognised(large) > 0) read = std::move(large);
  }
  *layout = std::move(read);
}

// The source as one volume: what its first sectors hold.
Result ReadAsVolume(const VolumeHandle& disk, const FileSystemProbe& probe, DiskLayout* layout) {
  Partition whole;
  const Result code = probe(*disk, &whole.fs);
  if (code != kOk) return code;
  whole.size = disk->Size() != 0 ? disk->Size() : whole.fs.size;
  layout->table = TableKind::None;
  layout->partitions = {std::move(whole)};
  return kOk;
}

}  // namespace

Result ReadDiskLayout(const VolumeHandle& disk, const FileSystemProbe& probe, DiskLayout* out) {
  *out = DiskLayout{};
  // The first sectors: the MBR, both places of a GPT header, a boot sector.
  std::vector<uint8_t> head;
  if (const Result code = ReadVolumeStart(*disk, &head); code != kOk) return code;

  FileSystemInfo first;
  const bool bootSector = probe(*disk, &first) == kOk && IsVolumeBootSector(first);
  // An MBR without a single entry lists nothing: what holds the four zero
  // entries may as well be the end of a volume's boot code.
  MbrSector mbr;
  const bool hasMbr = ParseMbr(head, &mbr) && std::any_of(mbr.entries.begin(), mbr.entries.end(),
                                                          [](const MbrEntry& e) { return e.type != 0; });
  const bool protective = hasMbr && std::any_of(mbr.entries.begin(), mbr.entries.end(),
                                                [](const MbrEntry& e) { return e.type == kMbrProtectiveGpt; });
  const bool gptOnly = !hasMbr && !bootSector &&
                       (HasGptSignature(head, kSmallSector) || HasGptSignature(head, kLargeSector));
  DiskLayout table;
  bool isTable = false;
  if (protective || gptOnly) {
    table.table = TableKind::Gpt;
    isTable = ReadGpt(*disk, head, &table);
    if (isTable) {
      if (gptOnly) table.notes.insert(table.notes.begin(), {LayoutNote::Kind::GptWithoutProtectiveMbr});
      Finish(disk, probe, &table);
    }
  }
  // A hybrid MBR still lists partitions of its own beside the protective one.
  if (!isTable && hasMbr) {
    table.table = TableKind::Mbr;
    ReadMbrLayout(disk, probe, mbr, &table);
    isTable = true;
  }
  // A volume's boot sector may end in what reads as a table, and a boot
  // loader may keep an old boot sector's fields in front of a real table:
  // the reading that finds volumes where it points wins, the table first.
  if (isTable && (!bootSector || Recognised(table) > 0)) {
    *out = std::move(table);
    return kOk;
  }
  const Result code = ReadAsVolume(disk, probe, out);
  if (!bootSector) out->notes = std::move(table.notes);
  return code;
}

}  // namespace tovane
