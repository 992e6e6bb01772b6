#include "fat/fat_file_system.h"

#include <algorithm>

#include "found/volume_identity.h"

namespace tovane {
namespace {

// The drive number the engine is given: X, which nothing of a scan shows.
constexpr uint8_t kDriveX = 24;

class FoundEntries : public FatEntrySink {
 public:
  explicit FoundEntries(FoundSink& found) : found_(found) {}
  void OnEntry(const FatEntry& f) override {
    FoundEntry e = FatFoundEntry(f);
    found_.OnFound(e);
  }

 private:
  FoundSink& found_;
};

// The first cluster an entry's key names.
uint32_t FirstCluster(const FoundEntry& entry) {
  if (const auto* k = std::get_if<FatEntryKey>(&entry.key)) return k->firstCluster;
  if (const auto* k = std::get_if<FatFreeSlotKey>(&entry.key)) return k->firstCluster;
  return 0;
}

}  // namespace

FoundEntry FatFoundEntry(const FatEntry& f) {
  FoundEntry e;
  if (f.inFreeCluster) e.key = FatFreeSlotKey{f.firstCluster, f.slotCluster, f.slotOffset, f.longSlots};
  else e.key = FatEntryKey{f.firstCluster, f.entryOffset, f.folderCluster, f.longSlots};
  e.parent = f.parent;
  e.self = f.isDirectory ? f.self : kNoFolder;
  e.name = f.name;
  e.isFolder = f.isDirectory;
  e.size = f.isDirectory ? 0 : f.size;
  e.times.modified = FoundTime::FromDos(f.writeDate, f.writeTime);
  // A writer that keeps no creation or access date leaves zeros, which
  // are no date.
  if (f.createDate != 0) e.times.created = FoundTime::FromDos(f.createDate, f.createTime, f.createTenths);
  if (f.accessDate != 0) e.times.accessed = FoundTime::FromDos(f.accessDate, 0);
  e.attributes = f.attribute;
  e.state = f.recoverability;
  return e;
}

Result FatFileSystem::Open(VolumeHandle volume, EventSink* events, std::unique_ptr<FileSystemEngine>* out) {
  std::unique_ptr<FatFileSystem> fs(new FatFileSystem);
  fs->m_drive.SetEventSink(events);
  fs->m_drive.SetDrive(std::move(volume), kDriveX, true, nullptr);
  if (const Result code = fs->m_drive.LoadFAT(); code != kOk) return code;
  *out = std::move(fs);
  return kOk;
}

FileSystemKind FatFileSystem::Kind() const {
  switch (m_drive.Type()) {
    case FatType::Fat12: return FileSystemKind::Fat12;
    case FatType::Fat16: return FileSystemKind::Fat16;
    case FatType::Fat32: return FileSystemKind::Fat32;
  }
  return FileSystemKind::Unknown;
}

EngineRules FatFileSystem::Rules() const {
  EngineRules rules;
  rules.copyFailureEndsRun = true;
  // A folder's cluster holds the entries of what it held: they are wiped
  // first, then the folder, so that none is left without its name gone.
  rules.wipeTakesFolderContents = true;
  rules.wipeGoesOnWhenGone = true;
  return rules;
}

Result FatFileSystem::Scan(ScanDepth depth, ScanContext& context) {
  m_drive.SetEventSink(context.events);
  m_drive.SetStopFlag(context.stop);
  m_drive.SetProgress(context.progress);
  FoundEntries found(context.found);
  if (depth == ScanDepth::Deep) {
    m_drive.SetBytesObserver(context.observer);
    m_drive.ScanFreeClusters(found);
    m_drive.SetBytesObserver(nullptr);
  } else {
    m_drive.ScanDirectories(found, context.folders);
  }
  m_drive.SetProgress(nullptr);
  return kOk;
}

Result FatFileSystem::ReadEntry(const FoundEntry& entry, EntryData* data) {
  if (FirstCluster(entry) == 0 && !entry.isFolder) return kErrInvalidParameter;
  *data = EntryData{};
  data->isFolder = entry.isFolder;
  data->size = std::min<uint64_t>(entry.size, UINT32_MAX);
  // The time the volume stored, as local time; a date the volume did not
  // hold validly leaves the time the system set.
  uint64_t written = 0;
  if (FoundTimeForRestore(entry.times.modified, &written)) data->times.lastWrite = written;
  return kOk;
}

Result FatFileSystem::CopyData(const FoundEntry& entry, const EntryData& data, DataSink& out, Progress* progress) {
  const Result code = m_drive.CopyClusters(out, FirstCluster(entry), data.size, progress);
  // The deleted-data sequence ran into the end of the volume: the file is
  // kept as far as it went, and the entry's state says so.
  return code == kErrHandleEof ? kOk : code;
}

Result FatFileSystem::CopyStream(const FoundEntry&, const std::string&, DataSink&) { return kErrNotSupported; }

Result FatFileSystem::BeginWipe(VolumeHandle writable) {
  m_drive.ReplaceVolume(std::move(writable));
  // Work on the FAT as it is now, not as the scan read it.
  return m_drive.RefreshFat();
}

Result FatFileSystem::WipeEntry(const FoundEntry& entry, Progress* progress) {
  if (const auto* k = std::get_if<FatEntryKey>(&entry.key))
    return m_drive.WipeDirectoryEntry(k->firstCluster, k->entryOffset, k->folderCluster, k->longSlots, entry.size,
                                      entry.isFolder, progress);
  if (const auto* k = std::get_if<FatFreeSlotKey>(&entry.key))
    return m_drive.WipeFreeSlot(k->slotCluster, k->slotOffset, k->longSlots);
  return kErrInvalidParameter;
}

void FatFileSystem::EndWipe(VolumeHandle readable) { m_drive.ReplaceVolume(std::move(readable)); }

Result FatFileSystem::Describe(const FoundEntry& entry, const FolderMarkers&, EntryDescription* out) {
  *out = EntryDescription{};
  const uint32_t first = FirstCluster(entry);
  out->places.push_back({"first_cluster", first});
  DescribedStream data;
  data.bytes = entry.size;
  CFATDrive& fat = m_drive;
  data.ranges = SequenceRanges(fat.EntryRuns(first, data.bytes, entry.isFolder), fat.LastCluster(),
                               [&fat](uint64_t c) { return c > UINT32_MAX || !fat.Fat().IsFree(static_cast<uint32_t>(c)); });
  out->streams.push_back(std::move(data));
  const std::vector<ClusterRun> asked = RangesInUse(*out);
  if (asked.empty()) return kOk;
  std::vector<OwnerPiece> pieces;
  if (const Result r = OwnersOf(asked, &pieces); r != kOk) return r;
  PlaceOwners(pieces, out);
  return kOk;
}

Result FatFileSystem::OwnersOf(const std::vector<ClusterRun>& asked, std::vector<OwnerPiece>* pieces) {
  pieces->clear();
  std::vector<CFATDrive::ClusterOwner> owners;
  if (const Result r = m_drive.FindClusterOwners(asked, &owners); r != kOk) return r;
  for (const auto& o : owners) pieces->push_back({o.first, o.count, o.path.size() > 1 ? o.path.substr(1) : std::string()});
  return kOk;
}

Result FatFileSystem::Identity(VolumeIdentity* out) {
  // The volume ID of the extended boot record: at 39 on FAT12 and FAT16, at
  // 67 on FAT32.
  return BootSectorIdentity(*m_drive.GetVolume(), m_drive.IsFat32() ? 67 : 39, 4, {}, out);
}

Result FatFileSystem::GetDataArea(DataArea* out) {
  const FatGeometry& g = m_drive.Geometry();
  out->clusterBytes = g.bytesPerCluster;
  out->lowOffset = uint64_t{g.firstDataSector} * g.bytesPerSector;
  out->map = &m_drive.FreeClusters();
  return kOk;
}

}  // namespace tovane
