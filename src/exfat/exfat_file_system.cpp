#include "exfat/exfat_file_system.h"

#include <algorithm>

#include "exfat/exfat_time.h"
#include "found/volume_identity.h"

namespace tovane {
namespace {

FoundTime TimeOf(const ExfatStamp& stamp) {
  return FoundTime::FromDos(static_cast<uint16_t>(stamp.timestamp >> 16), static_cast<uint16_t>(stamp.timestamp & 0xFFFF),
                            stamp.tenMs, stamp.utcOffset);
}

// A stamp that is no date leaves that time as the system set it (0).
FileTimes TimesOf(const ExfatEntry& entry) {
  FileTimes times;
  uint64_t t = 0;
  if (ExfatStampToFileTime(entry.created, &t)) times.creation = t;
  if (ExfatStampToFileTime(entry.modified, &t)) times.lastWrite = t;
  if (ExfatStampToFileTime(entry.accessed, &t)) times.lastAccess = t;
  return times;
}

class FoundEntries : public ExfatEntrySink {
 public:
  FoundEntries(ExfatVolume& volume, FoundSink& found) : volume_(volume), found_(found) {}
  void OnEntry(const ExfatEntry& x) override {
    FoundEntry e;
    e.key = ExfatSetKey{x.firstCluster, x.setCluster, x.setOffset, x.folderUnknown};
    e.parent = x.folderUnknown ? kUnknownFolder : x.parent;
    e.self = x.isDirectory && !x.folderUnknown ? x.self : kNoFolder;
    e.name = x.name;
    e.isFolder = x.isDirectory;
    e.size = x.isDirectory ? 0 : x.dataLength;
    e.times.created = TimeOf(x.created);
    e.times.modified = TimeOf(x.modified);
    e.times.accessed = TimeOf(x.accessed);
    e.attributes = x.attributes;
    // What a user should doubt is said beside the type: the set failed its
    // checksum (the name, size or clusters may be wrong), or the data's
    // clusters are a guess.
    if (!x.checksumOk) e.notes |= kNoteEntryDamaged;
    if (!x.isDirectory && ExfatDataGuessed(volume_.DataRule(x), x, volume_.BytesPerCluster()))
      e.notes |= kNoteDataGuessed;
    e.state = x.recoverability;
    found_.OnFound(e);
  }

 private:
  ExfatVolume& volume_;
  FoundSink& found_;
};

}  // namespace

bool ExfatDataGuessed(ExfatDataRule rule, const ExfatEntry& entry, uint32_t bytesPerCluster) {
  const uint64_t valid = std::min(entry.validDataLength, entry.dataLength);
  return rule == ExfatDataRule::NextFree && bytesPerCluster != 0 && valid > bytesPerCluster;
}

Result ExfatFileSystem::Open(VolumeHandle volume, EventSink* events, std::unique_ptr<FileSystemEngine>* out) {
  std::unique_ptr<ExfatFileSystem> fs(new ExfatFileSystem);
  fs->m_volume.SetEventSink(events);
  fs->m_volume.SetVolume(std::move(volume));
  if (const Result code = fs->m_volume.Load(); code != kOk) return code;
  *out = std::move(fs);
  return kOk;
}

EngineRules ExfatFileSystem::Rules() const {
  EngineRules rules;
  rules.errorsNameTheEntry = true;
  rules.restoresFolderTimes = true;
  rules.wipeTakesFolderContents = true;
  rules.wipeGoesOnWhenGone = true;
  return rules;
}

Result ExfatFileSystem::Scan(ScanDepth depth, ScanContext& context) {
  m_volume.SetEventSink(context.events);
  m_volume.SetStopFlag(context.stop);
  FoundEntries found(m_volume, context.found);
  if (depth == ScanDepth::Deep) {
    m_volume.SetBytesObserver(context.observer);
    const Result result = m_volume.ScanFreeClusters(found, context.progress);
    m_volume.SetBytesObserver(nullptr);
    return result;
  }
  return m_volume.ScanDirectories(found, context.folders, context.progress);
}

Result ExfatFileSystem::SetOf(const FoundEntry& entry, ExfatEntry* set) {
  const auto* key = std::get_if<ExfatSetKey>(&entry.key);
  if (key == nullptr) return kErrInvalidParameter;
  Result code = m_volume.ReadEntrySet(key->setCluster, key->setOffset, set);
  // No set there any more, or another file's: the volume is not what the
  // scan listed.
  if (code == kResultRecordUnusable || (code == kOk && set->firstCluster != key->firstCluster))
    code = kResultVolumeChanged;
  return code;
}

Result ExfatFileSystem::ReadEntry(const FoundEntry& entry, EntryData* data) {
  ExfatEntry set;
  if (const Result code = SetOf(entry, &set); code != kOk) return code;
  *data = EntryData{};
  data->isFolder = set.isDirectory;
  data->size = set.dataLength;
  data->times = TimesOf(set);
  data->dataGuessed = !set.isDirectory && ExfatDataGuessed(m_volume.DataRule(set), set, m_volume.BytesPerCluster());
  return kOk;
}

Result ExfatFileSystem::CopyData(const FoundEntry& entry, const EntryData&, DataSink& out, Progress* progress) {
  ExfatEntry set;
  if (const Result code = SetOf(entry, &set); code != kOk) return code;
  return m_volume.CopyData(set, out, progress);
}

Result ExfatFileSystem::CopyStream(const FoundEntry&, const std::string&, DataSink&) { return kErrNotSupported; }

Result ExfatFileSystem::BeginWipe(VolumeHandle writable) {
  // The geometry stays as loaded; the engine reads the allocation bitmap
  // again for each set, so what changed since the scan is respected.
  m_volume.ReplaceVolume(std::move(writable));
  return kOk;
}

Result ExfatFileSystem::WipeEntry(const FoundEntry& entry, Progress* progress) {
  const auto* key = std::get_if<ExfatSetKey>(&entry.key);
  if (key == nullptr) return kErrInvalidParameter;
  return m_volume.WipeEntrySet(key->firstCluster, key->setCluster, key->setOffset, progress);
}

void ExfatFileSystem::EndWipe(VolumeHandle readable) { m_volume.ReplaceVolume(std::move(readable)); }

Result ExfatFileSystem::Describe(const FoundEntry& entry, const FolderMarkers&, EntryDescription* out) {
  *out = EntryDescription{};
  ExfatEntry set;
  const auto* key = std::get_if<ExfatSetKey>(&entry.key);
  if (key == nullptr) return kErrInvalidParameter;
  if (const Result r = m_volume.ReadEntrySet(key->setCluster, key->setOffset, &set); r != kOk) return r;
  out->places.push_back({"first_cluster", set.firstCluster});
  DescribedStream data;
  data.bytes = set.dataLength;
  const std::vector<ClusterRun> runs = m_volume.EntryRuns(set);
  ExfatVolume& exfat = m_volume;
  if (m_volume.DataRule(set) == ExfatDataRule::NextFree) {
    // The deleted-data rule: the span the file would take in one piece and
    // what the rule reads past it.
    uint64_t last = 0;
    for (const ClusterRun& run : runs) last = std::max(last, run.first + run.count - 1);
    data.ranges = SequenceRanges(runs, last, [&exfat](uint64_t c) { return !exfat.IsFree(c); });
  } else {
    // A chain or a run recovery reads as it lies: the runs themselves.
    data.ranges = RangesOf(runs, [&exfat](uint64_t first, uint64_t count) {
      uint64_t used = 0;
      for (uint64_t c = first; c < first + count; ++c) used += exfat.IsFree(c) ? 0 : 1;
      return used;
    });
  }
  out->streams.push_back(std::move(data));
  return kOk;
}

Result ExfatFileSystem::Identity(VolumeIdentity* out) {
  // The serial is at 100; the volume flags (106) and the share in use (112)
  // change as the volume is written.
  return BootSectorIdentity(*m_volume.GetVolume(), 100, 4, {{106, 2}, {112, 1}}, out);
}

bool ExfatFileSystem::EntryOffset(const FoundEntry& entry, uint64_t* offset) const {
  const auto* key = std::get_if<ExfatSetKey>(&entry.key);
  if (key == nullptr || !m_volume.IsHeapCluster(key->setCluster)) return false;
  *offset = m_volume.ClusterOffset(key->setCluster) + key->setOffset;
  return true;
}

Result ExfatFileSystem::GetDataArea(DataArea* out) {
  out->clusterBytes = m_volume.BytesPerCluster();
  out->lowOffset = m_volume.ClusterOffset(2);
  out->map = &m_volume.FreeClusters();
  // Before the heap: the main and backup boot regions, then the FATs; a
  // formatter leaves what lies between them alone.
  const ExfatBootSector& boot = m_volume.Boot();
  const uint64_t sector = boot.BytesPerSector();
  out->usedBefore = {{0, 24 * sector}, {uint64_t{boot.fatOffset} * sector, uint64_t{boot.fatLength} * boot.numberOfFats * sector}};
  out->usedBeforeKnown = true;
  return kOk;
}

}  // namespace tovane
