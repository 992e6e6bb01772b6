#include "ntfs/ntfs_file_system.h"

#include <algorithm>
#include <bit>
#include <map>
#include <unordered_map>

#include "found/volume_identity.h"
#include "ntfs/ntfs_layout.h"
#include "platform/output_file.h"

namespace tovane {
namespace {

// The attribute bits a new file can be created with; compression and
// encryption are the file system's to apply, the rest describe the old file.
constexpr uint32_t kCreatableAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive | kAttrNormal |
                                          kAttrTemporary | 0x2000 /* not content indexed */;

// Which records are listed: never one without a name or "bootex.log"; in
// the normal scan no empty file (the full scan lists those).
bool Listed(const FileDetail& detail, bool normalScan) {
  if (detail.name.empty() || detail.name == "bootex.log") return false;
  return !(normalScan && !detail.IsFolder() && detail.size == 0);
}

FoundEntry EntryOf(const FileDetail& detail, const EntryKey& key) {
  FoundEntry e;
  e.key = key;
  e.parent = detail.parent;
  e.self = detail.self;
  e.name = detail.name;
  e.isFolder = detail.IsFolder();
  e.size = e.isFolder ? 0 : detail.size;
  e.times.created = FoundTime::FromFileTime(detail.creationTime);
  e.times.modified = FoundTime::FromFileTime(detail.modificationTime);
  e.times.accessed = FoundTime::FromFileTime(detail.accessTime);
  e.times.changed = FoundTime::FromFileTime(detail.mftChangeTime);
  if (detail.deletionTime != 0) e.times.deleted = FoundTime::FromFileTime(detail.deletionTime);
  e.attributes = detail.dosAttributes | (detail.nameFlags & (kAttrNameDirectory | kAttrNameViewIndex));
  e.state = detail.recoverability;
  return e;
}

class NormalRows : public DeletedRecordSink {
 public:
  explicit NormalRows(FoundSink& found) : found_(found) {}
  void OnRecord(uint32_t index, const FileDetail& detail) override {
    if (!Listed(detail, true)) return;
    FoundEntry e = EntryOf(detail, NtfsRecordKey{index, detail.sequenceNumber});
    found_.OnFound(e);
  }

 private:
  FoundSink& found_;
};

constexpr uint64_t kRootRecord = 5;

uint8_t ShiftOf(uint32_t size) { return static_cast<uint8_t>(std::countr_zero(size)); }

// The folder made for the records whose former folder was not found: named
// by that folder's record number.
std::string LostFolderName(uint64_t record) {
  std::string digits = std::to_string(record);
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  return "DIR" + digits;
}

// What the full scan finds, as rows. Records of a former file system (in
// use outside the present MFT) are placed in the former volume's tree by
// their parent references: a record whose folder has not been met yet
// waits for it, and at the end what still waits hangs in a folder named
// after its parent's number. Deleted records outside the MFT go into that
// tree where their folder is known by then.
class FullScanRows : public FoundRecordSink {
 public:
  FullScanRows(FoundSink& found, FolderTable& folders) : found_(found), folders_(folders) {}
  void OnFoundRecord(const NtfsFoundRecordKey& key, const FileDetail& detail) override {
    if (!Listed(detail, false)) return;
    FoundEntry e = EntryOf(detail, key);
    found_.OnFound(e);
  }

  void OnFormerRecord(const FormerRecordFind& find, const FileDetail& detail) override {
    if (!Listed(detail, false)) return;
    const uint64_t parent = ntfs::RecordNumber(detail.parentReference);
    const FormerEntryKey key{static_cast<uint8_t>(FormerFileSystem::Ntfs), find.offset, 0, ShiftOf(find.clusterSize),
                             ShiftOf(find.recordSize), static_cast<uint32_t>(std::min<uint64_t>(find.number, UINT32_MAX))};
    if (!find.inUse) {
      // A deleted record: in its former folder where that is known, read by
      // the former clusters where they differ from ours.
      // Only where records in use have shown a former file system: a
      // deleted record of a damaged MFT is no former volume's.
      const auto it = placed_.find(parent);
      const bool inTree = formerSeen_ && (parent == kRootRecord || it != placed_.end());
      if (!formerSeen_ || (!inTree && find.clusterSize == clusterSize_)) return OnFoundRecord(find.found, detail);
      FoundEntry e = EntryOf(detail, key);
      e.parent = !inTree ? kUnknownFolder : parent == kRootRecord ? kFormerFolder : it->second;
      e.self = kNoFolder;
      found_.OnFound(e);
      return;
    }
    formerSeen_ = true;
    Waiting w{EntryOf(detail, key), find.number};
    w.entry.self = kNoFolder;
    if (parent == kRootRecord) return Place(std::move(w), kFormerFolder);
    const auto it = placed_.find(parent);
    if (it != placed_.end()) return Place(std::move(w), it->second);
    // Bounded: what waits is what the scan found, at most once each.
    waiting_.emplace(parent, std::move(w));
  }

  void OnFullScanEnd() override {
    // What still waits: its folder was not found. Each such folder's
    // records go into one folder named after it (bounded: every turn
    // places what waits for one parent).
    while (!waiting_.empty()) {
      const uint64_t parent = waiting_.begin()->first;
      const FolderId lost = folders_.Add(kFormerFolder, LostFolderName(parent));
      placed_[parent] = lost;
      Release(parent, lost);
    }
  }

  void SetClusterSize(uint32_t clusterSize) { clusterSize_ = clusterSize; }

 private:
  struct Waiting {
    FoundEntry entry;
    uint64_t number;
  };

  void Place(Waiting w, FolderId parent) {
    w.entry.parent = parent;
    if (w.entry.isFolder) {
      w.entry.self = folders_.Add(parent, w.entry.name);
      placed_[w.number] = w.entry.self;
    }
    found_.OnFound(w.entry);
    if (w.entry.isFolder) Release(w.number, w.entry.self);
  }
  // Places what waited for folder `number`, and what waited for those.
  void Release(uint64_t number, FolderId id) {
    std::vector<std::pair<uint64_t, FolderId>> open{{number, id}};
    while (!open.empty()) {  // bounded: each waiting record is placed once
      const auto [n, folder] = open.back();
      open.pop_back();
      auto range = waiting_.equal_range(n);
      std::vector<Waiting> now;
      for (auto it = range.first; it != range.second; ++it) now.push_back(std::move(it->second));
      waiting_.erase(range.first, range.second);
      for (Waiting& w : now) {
        w.entry.parent = folder;
        // A folder already placed (two records of one number) keeps its place.
        if (w.entry.isFolder && placed_.count(w.number) == 0) {
          w.entry.self = folders_.Add(folder, w.entry.name);
          placed_[w.number] = w.entry.self;
          open.push_back({w.number, w.entry.self});
        } else {
          w.entry.self = kNoFolder;
        }
        found_.OnFound(w.entry);
      }
    }
  }

  FoundSink& found_;
  FolderTable& folders_;
  uint32_t clusterSize_ = 0;
  bool formerSeen_ = false;
  std::unordered_map<uint64_t, FolderId> placed_;
  std::unordered_multimap<uint64_t, Waiting> waiting_;
};

}  // namespace

Result NtfsFileSystem::Open(VolumeHandle volume, EventSink* events, std::unique_ptr<FileSystemEngine>* out) {
  std::unique_ptr<NtfsFileSystem> fs(new NtfsFileSystem);
  fs->m_volume = volume;
  fs->m_drive.SetEventSink(events);
  fs->m_drive.SetVolumeHandle(std::move(volume));
  fs->m_drive.SetVolumeOrigin(0, 512, false);
  uint32_t records = 0;
  const Result code = fs->m_drive.Initialize(&records);
  if (code != kOk && code != kResultMftReused) return code;
  *out = std::move(fs);
  return kOk;
}

EngineRules NtfsFileSystem::Rules() const {
  EngineRules rules;
  rules.tellsFailedCalls = true;
  rules.wipeShowsWait = true;
  return rules;
}

bool NtfsFileSystem::PlaceOf(const FoundEntry& entry, RecordPlace* place) {
  if (const auto* k = std::get_if<NtfsRecordKey>(&entry.key)) {
    *place = RecordPlace{k->record};
    return true;
  }
  if (const auto* k = std::get_if<NtfsFoundRecordKey>(&entry.key)) {
    *place = RecordPlace{k->ordinal, true, k->cluster, k->position};
    return true;
  }
  if (const auto* k = std::get_if<FormerEntryKey>(&entry.key)) {
    // Sizes a record and a cluster can have; anything else is no place.
    if (k->fileSystem != static_cast<uint8_t>(FormerFileSystem::Ntfs) || k->clusterShift < 9 || k->clusterShift > 21 ||
        k->extra < 9 || k->extra > 12)
      return false;
    *place = RecordPlace::Former(k->firstCluster, k->entryOffset, 1u << k->extra, 1u << k->clusterShift);
    return true;
  }
  return false;
}

Result NtfsFileSystem::Scan(ScanDepth depth, ScanContext& context) {
  m_drive.SetEventSink(context.events);
  if (depth == ScanDepth::Deep) {
    FullScanRows rows(context.found, context.folders);
    rows.SetClusterSize(m_drive.ClusterSize());
    return m_drive.FullScan(rows, context.stop, context.progress, context.counters);
  }
  if (m_scanned) {
    // A scan of the same volume again: what the last one kept still stands
    // unless a full scan came between.
    m_drive.SetVolumeHandle(m_volume);
    m_drive.SetVolumeOrigin(0, 512, true);
    uint32_t records = 0;
    if (const Result code = m_drive.Initialize(&records); code != kOk && code != kResultMftReused) return code;
  }
  m_scanned = true;
  if (context.progress != nullptr) {
    context.progress->SetRange(0, m_drive.RecordCount());
    context.progress->SetStep(1);
  }
  NormalRows rows(context.found);
  const Result result = m_drive.ScanDeleted(rows, context.folders, context.stop, context.progress);
  if (context.Stopped()) return kOk;
  if (result != kOk) return result;
  // What could not be read is missing from the list: the user is told.
  if (m_drive.UnreadableRecords() > 0)
    Report(context.events, EngineEvent{EngineEventKind::RecordsUnreadable, kOk, m_drive.UnreadableRecords(), 0, {}});
  if (context.progress != nullptr) context.progress->SetPosition(0);
  m_drive.SetFullScan(false);
  return kOk;
}

Result NtfsFileSystem::ReadEntry(const FoundEntry& entry, EntryData* data) {
  RecordPlace place;
  if (!PlaceOf(entry, &place)) return kErrInvalidParameter;
  FileDetail detail;
  if (const Result code = m_drive.GetFileDetail(place, &detail, false); code != kOk) return code;
  *data = EntryData{};
  data->isFolder = detail.IsFolder();
  data->size = detail.size;
  data->times = FileTimes{detail.creationTime, detail.modificationTime, detail.accessTime};
  data->createAttributes = detail.dosAttributes & kCreatableAttributes;
  data->compress = detail.compressed || (detail.dosAttributes & kAttrCompressed) != 0;
  data->encryptedRaw = (detail.dosAttributes & kAttrEncrypted) != 0 || detail.encrypted;
  if (!data->isFolder && !data->encryptedRaw && detail.hasNamedStreams) {
    std::vector<NamedStream> streams;
    if (m_drive.ListNamedStreams(place, &streams) == kOk)
      for (const NamedStream& s : streams) data->streams.push_back(s.name);
  }
  return kOk;
}

Result NtfsFileSystem::CopyData(const FoundEntry& entry, const EntryData& data, DataSink& out, Progress* progress) {
  RecordPlace place;
  if (!PlaceOf(entry, &place)) return kErrInvalidParameter;
  return m_drive.CopyRecordData(place, out, data.size, progress);
}

Result NtfsFileSystem::CopyStream(const FoundEntry& entry, const std::string& name, DataSink& out) {
  RecordPlace place;
  if (!PlaceOf(entry, &place)) return kErrInvalidParameter;
  return m_drive.CopyNamedStream(place, name, out, nullptr);
}

Result NtfsFileSystem::BeginWipe(VolumeHandle writable) {
  m_drive.ReplaceVolumeHandle(std::move(writable));
  return kOk;
}

Result NtfsFileSystem::WipeEntry(const FoundEntry& entry, Progress*) {
  RecordPlace place;
  if (!PlaceOf(entry, &place)) return kErrInvalidParameter;
  return m_drive.DeleteFile(place);
}

void NtfsFileSystem::EndWipe(VolumeHandle readable) {
  m_volume = readable;
  m_drive.ReplaceVolumeHandle(std::move(readable));
}

Result NtfsFileSystem::Describe(const FoundEntry& entry, const FolderMarkers& markers, EntryDescription* out) {
  *out = EntryDescription{};
  RecordPlace place;
  if (!PlaceOf(entry, &place)) return kErrInvalidParameter;
  FileDetail detail;
  if (const Result r = m_drive.GetFileDetail(place, &detail, false); r != kOk) return r;
  if (place.found) {
    out->places.push_back({"found_cluster", place.cluster});
    out->places.push_back({"found_position", place.position});
  } else {
    out->places.push_back({"record", place.index});
  }
  std::vector<RecordStream> streams;
  if (const Result r = m_drive.RecordStreams(place, &streams); r != kOk) return r;
  // A list taken up from a saved scan has not read the bitmap yet.
  if (!m_drive.Allocation().Loaded()) {
    if (const Result r = m_drive.LoadAllocation(); r != kOk) return r;
  }
  const AllocationMap& map = m_drive.Allocation();
  for (const RecordStream& s : streams) {
    DescribedStream shown;
    shown.name = s.type == ntfs::kAttrIndexAllocation ? s.name : "$DATA" + (s.name.empty() ? "" : ":" + s.name);
    shown.bytes = s.layout.dataSize;
    shown.resident = s.layout.resident;
    std::vector<ClusterRun> runs;
    for (const DataRun& run : s.layout.runs)
      if (!run.sparse) runs.push_back({run.lcn, run.length});
    shown.ranges = RangesOf(runs, [&map](uint64_t first, uint64_t count) { return map.UsedIn(first, count); });
    out->streams.push_back(std::move(shown));
  }
  const std::vector<ClusterRun> asked = RangesInUse(*out);
  if (asked.empty()) return kOk;
  std::vector<CNTFSDrive::ClusterOwner> owners;
  if (const Result r = m_drive.FindClusterOwners(asked, &owners); r != kOk) return r;
  // Each owner's path once: its record read again by number.
  m_drive.SetUnknownFolderText(markers.unknown);
  std::map<uint64_t, std::string> paths;
  std::vector<OwnerPiece> pieces;
  for (const auto& o : owners) {
    auto [it, added] = paths.try_emplace(o.record);
    if (added) {
      FileDetail live;
      if (o.record <= UINT32_MAX && m_drive.GetRecordDetail(static_cast<uint32_t>(o.record), &live, true) == kOk &&
          !live.name.empty())
        it->second = (live.path == "." || live.path.empty() ? std::string() : live.path + "\\") + live.name;
    }
    pieces.push_back({o.first, o.count, it->second, it->second.empty() ? o.record : DescribedRange::kNoRecord});
  }
  PlaceOwners(pieces, out);
  return kOk;
}

Result NtfsFileSystem::ListTraces(TraceSink& sink, FolderTable& folders, const std::atomic<bool>* stop) {
  return m_drive.ListTraces(sink, folders, stop);
}

Result NtfsFileSystem::GetDataArea(DataArea* out) {
  if (!m_drive.Allocation().Loaded()) {
    if (const Result r = m_drive.LoadAllocation(); r != kOk) return r;
  }
  out->clusterBytes = m_drive.ClusterSize();
  out->lowOffset = 0;
  out->map = &m_freeMap;
  return kOk;
}

Result NtfsFileSystem::Identity(VolumeIdentity* out) {
  // The serial is the 8 bytes at 0x48; nothing of the boot sector changes
  // as the volume is used.
  return BootSectorIdentity(*m_volume, 0x48, 8, {}, out);
}

}  // namespace tovane
