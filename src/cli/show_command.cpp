#include "cli/show_command.h"

#include <algorithm>
#include <functional>
#include <map>

#include "cli/output_text.h"
#include "cli/row_output.h"
#include "ntfs/ntfs_layout.h"
#include "rows/row_format.h"
#include "rows/row_keys.h"
#include "rows/row_read.h"
#include "rows/row_state.h"
#include "ui/string_table.h"

namespace tovane::cli {
namespace {

// The row's texts: scan's json keys and the list's column titles.
struct RowColumn {
  int column;
  const char* key;
  int title;
};
constexpr RowColumn kRowColumns[] = {
    {kColName, "name", kStrColFile},       {kColFolder, "folder", kStrColFolder},
    {kColType, "type", kStrColType},       {kColSize, "size", kStrColSize},
    {kColDate, "date", kStrColDate},       {kColAttributes, "attributes", kStrColAttributes},
};

// Runs as shown ranges; `used` counts the clusters of a range in use now.
template <typename Used>
std::vector<ShownRange> RangesOf(const std::vector<ClusterRun>& runs, Used used) {
  std::vector<ShownRange> ranges;
  for (const ClusterRun& run : runs) ranges.push_back({run.first, run.count, used(run.first, run.count), {}});
  return ranges;
}

// FAT's and exFAT's data by the deleted-data rule: the clusters the entry
// would take in one piece from its first cluster (the ones in use among
// them are what the state counts) and those the sequence reads past them,
// as ranges of clusters all free or all in use. Bounded by the clusters of
// the runs, which are bounded by the entry's size and the volume.
std::vector<ShownRange> SequenceRanges(const std::vector<ClusterRun>& runs, uint64_t lastCluster,
                                       const std::function<bool(uint64_t)>& inUse) {
  std::vector<ShownRange> ranges;
  if (runs.empty()) return ranges;
  uint64_t total = 0;
  for (const ClusterRun& run : runs) total += run.count;
  const auto add = [&](uint64_t cluster) {
    const bool used = inUse(cluster);
    ShownRange* last = ranges.empty() ? nullptr : &ranges.back();
    if (last && last->first + last->count == cluster && (last->inUse > 0) == used) {
      ++last->count;
      last->inUse += used ? 1 : 0;
    } else {
      ranges.push_back({cluster, 1, used ? 1u : 0u, {}});
    }
  };
  const uint64_t first = runs.front().first;
  const uint64_t spanEnd = std::min(first + total, lastCluster + 1);
  for (uint64_t c = first; c < spanEnd; ++c) add(c);
  for (const ClusterRun& run : runs)
    for (uint64_t c = std::max(run.first, spanEnd); c < run.first + run.count; ++c) add(c);
  return ranges;
}

// The in-use ranges of every stream, as asked of the owner search.
std::vector<ClusterRun> RangesInUse(const ShownRow& row) {
  std::vector<ClusterRun> asked;
  for (const ShownStream& s : row.streams)
    for (const ShownRange& r : s.ranges)
      if (r.inUse > 0) asked.push_back({r.first, r.count});
  return asked;
}

// Hands each owner piece to the ranges it lies in; clusters in use that no
// piece covers are counted as held by no file found.
template <typename Piece>
void PlaceOwners(const std::vector<Piece>& pieces, ShownRow* row,
                 const std::function<std::string(const Piece&)>& pathOf) {
  for (ShownStream& s : row->streams) {
    for (ShownRange& r : s.ranges) {
      if (r.inUse == 0) continue;
      uint64_t owned = 0;
      for (const Piece& p : pieces) {
        const uint64_t from = std::max<uint64_t>(p.first, r.first);
        const uint64_t to = std::min<uint64_t>(uint64_t{p.first} + p.count, r.first + r.count);
        if (from >= to) continue;
        const std::string path = pathOf(p);
        if (!r.owners.empty() && r.owners.back().path == path && r.owners.back().first + r.owners.back().count == from)
          r.owners.back().count += to - from;
        else
          r.owners.push_back({from, to - from, path});
        owned += to - from;
      }
      if (owned < r.inUse) r.owners.push_back({0, r.inUse - owned, {}});
    }
  }
}

Result GatherNtfs(ScannedVolume& scanned, ShownRow* row) {
  NtfsRowKeys keys;
  if (!DecodeKeys(row->cells, &keys)) return kErrInvalidParameter;
  CNTFSDrive& drive = scanned.ntfs;
  const RecordPlace place = keys.Place();
  FileDetail detail;
  if (const Result r = drive.GetFileDetail(place, &detail, false); r != kOk) return r;
  if (keys.fullScan) {
    const std::string cluster = std::to_string(keys.cluster), position = std::to_string(keys.position);
    row->fields.push_back({"found_cluster", 0, cluster, UiFormat(kStrShowFoundAt, {cluster, position})});
    row->fields.push_back({"found_position", 0, position, {}});
  } else {
    row->fields.push_back({"record", kStrShowRecord, std::to_string(place.index), {}});
  }
  row->fields.push_back({"created", kStrShowCreated, DateTextFromFileTime(detail.creationTime), {}});
  row->fields.push_back({"modified", kStrColDate, DateTextFromFileTime(detail.modificationTime), {}});
  row->fields.push_back({"mft_changed", kStrShowChanged, DateTextFromFileTime(detail.mftChangeTime), {}});
  row->fields.push_back({"accessed", kStrShowAccessed, DateTextFromFileTime(detail.accessTime), {}});
  std::vector<RecordStream> streams;
  if (const Result r = drive.RecordStreams(place, &streams); r != kOk) return r;
  const AllocationMap& map = drive.Allocation();
  for (const RecordStream& s : streams) {
    ShownStream shown;
    shown.name = s.type == ntfs::kAttrIndexAllocation ? s.name : "$DATA" + (s.name.empty() ? "" : ":" + s.name);
    shown.bytes = s.layout.dataSize;
    shown.resident = s.layout.resident;
    std::vector<ClusterRun> runs;
    for (const DataRun& run : s.layout.runs)
      if (!run.sparse) runs.push_back({run.lcn, run.length});
    shown.ranges = RangesOf(runs, [&map](uint64_t first, uint64_t count) { return map.UsedIn(first, count); });
    row->streams.push_back(std::move(shown));
  }
  const std::vector<ClusterRun> asked = RangesInUse(*row);
  if (asked.empty()) return kOk;
  std::vector<CNTFSDrive::ClusterOwner> owners;
  if (const Result r = drive.FindClusterOwners(asked, &owners); r != kOk) return r;
  // Each owner's path once: its record read again by number.
  std::map<uint64_t, std::string> paths;
  for (const auto& o : owners) {
    if (paths.count(o.record)) continue;
    FileDetail live;
    std::string& path = paths[o.record];
    if (o.record <= UINT32_MAX && drive.GetRecordDetail(static_cast<uint32_t>(o.record), &live, true) == kOk)
      path = ChildFolderText(FolderText(scanned.driveRoot, live.path), live.name);
    if (path.empty() || live.name.empty()) path = UiString(kStrShowRecord) + " " + std::to_string(o.record);
  }
  PlaceOwners<CNTFSDrive::ClusterOwner>(owners, row, [&paths](const CNTFSDrive::ClusterOwner& o) { return paths[o.record]; });
  return kOk;
}

Result GatherFat(ScannedVolume& scanned, ShownRow* row) {
  FatRowKeys keys;
  if (!DecodeKeys(row->cells, &keys)) return kErrInvalidParameter;
  CFATDrive& fat = scanned.fat;
  row->fields.push_back({"first_cluster", kStrShowFirstCluster, std::to_string(keys.firstCluster), {}});
  const std::optional<uint64_t> size = RowSize(row->cells);
  ShownStream data;
  data.bytes = size.value_or(0);
  data.ranges = SequenceRanges(fat.EntryRuns(keys.firstCluster, data.bytes, !size), fat.LastCluster(),
                               [&fat](uint64_t c) { return c > UINT32_MAX || !fat.Fat().IsFree(static_cast<uint32_t>(c)); });
  row->streams.push_back(std::move(data));
  const std::vector<ClusterRun> asked = RangesInUse(*row);
  if (asked.empty()) return kOk;
  std::vector<CFATDrive::ClusterOwner> owners;
  if (const Result r = fat.FindClusterOwners(asked, &owners); r != kOk) return r;
  const std::string root = scanned.driveRoot;
  PlaceOwners<CFATDrive::ClusterOwner>(owners, row, [&root](const CFATDrive::ClusterOwner& o) {
    return root + (o.path.size() > 1 ? o.path.substr(1) : std::string());
  });
  return kOk;
}

Result GatherExfat(ScannedVolume& scanned, ShownRow* row) {
  ExfatRowKeys keys;
  if (!DecodeKeys(row->cells, &keys)) return kErrInvalidParameter;
  ExfatVolume& exfat = scanned.exfat;
  ExfatEntry entry;
  if (const Result r = exfat.ReadEntrySet(keys.setCluster, keys.setOffset, &entry); r != kOk) return r;
  row->fields.push_back({"first_cluster", kStrShowFirstCluster, std::to_string(entry.firstCluster), {}});
  ShownStream data;
  data.bytes = entry.dataLength;
  const std::vector<ClusterRun> runs = exfat.EntryRuns(entry);
  uint64_t last = 0;
  for (const ClusterRun& run : runs) last = std::max(last, run.first + run.count - 1);
  data.ranges = SequenceRanges(runs, last, [&exfat](uint64_t c) { return !exfat.IsFree(c); });
  row->streams.push_back(std::move(data));
  return kOk;
}

}  // namespace

Result GatherRow(ScannedVolume& scanned, int number, const RowCells& cells, ShownRow* shown) {
  *shown = ShownRow{};
  shown->number = number;
  shown->cells = cells;
  switch (scanned.fs) {
    case ScannedFs::Ntfs: return GatherNtfs(scanned, shown);
    case ScannedFs::Fat: return GatherFat(scanned, shown);
    case ScannedFs::Exfat: return GatherExfat(scanned, shown);
    default: return kErrInvalidParameter;
  }
}

void WriteShownText(std::ostream& out, const ShownRow& row) {
  out << UiFormat(kStrShowRow, {std::to_string(row.number),
                                ChildFolderText(row.cells[kColFolder], row.cells[kColName])})
      << "\n";
  const auto line = [&out](const std::string& title, const std::string& value) {
    out << "  " << title << ": " << value << "\n";
  };
  for (const RowColumn& c : kRowColumns)
    if (c.column != kColName && c.column != kColFolder && !row.cells[c.column].empty())
      line(UiString(c.title), c.column == kColSize ? row.cells[c.column].substr(row.cells[c.column].find_first_not_of(' ')) : row.cells[c.column]);
  line(UiString(kStrColState), StateShownText(row.cells[kColState]));
  for (const auto& f : row.fields) {
    if (f.title != 0) line(UiString(f.title), f.value);
    else if (!f.line.empty()) out << "  " << f.line << "\n";
  }
  for (const ShownStream& s : row.streams) {
    out << "  " << (s.name.empty() ? UiFormat(kStrShowSequence, {std::to_string(s.bytes)})
                                     : UiFormat(kStrShowStream, {s.name, std::to_string(s.bytes)}))
        << "\n";
    if (s.resident) out << "    " << UiString(kStrShowResident) << "\n";
    else if (s.ranges.empty()) out << "    " << UiString(kStrShowNoRuns) << "\n";
    for (const ShownRange& r : s.ranges) {
      out << "    "
          << UiFormat(kStrShowRange, {std::to_string(r.first), std::to_string(r.first + r.count - 1), std::to_string(r.count)})
          << (r.inUse == 0 ? UiString(kStrShowFree) : UiFormat(kStrShowInUse, {std::to_string(r.inUse)})) << "\n";
      for (const auto& o : r.owners)
        out << "      "
            << (o.path.empty() ? UiFormat(kStrShowOwnerUnknown, {std::to_string(o.count)})
                               : UiFormat(kStrShowOwner, {std::to_string(o.count), o.path}))
            << "\n";
    }
  }
}

void WriteShownJson(std::ostream& out, const ShownRow& row) {
  out << "{\"row\": " << row.number;
  for (const RowColumn& c : kRowColumns)
    out << ", \"" << c.key << "\": " << JsonString(c.column == kColFolder ? MachineFolder(row.cells[c.column])
                                                   : c.column == kColType ? MachineType(row.cells[c.column])
                                                                          : row.cells[c.column]);
  Recoverability state{RecoverState::Unknown};
  DecodeState(row.cells[kColState], &state);
  out << ", \"state\": \"" << RecoverStateKey(state.state) << "\", \"overwritten_bytes\": " << state.overwrittenBytes;
  out << ", \"fields\": {";
  for (size_t i = 0; i < row.fields.size(); ++i)
    out << (i ? ", " : "") << JsonString(row.fields[i].key) << ": " << JsonString(row.fields[i].value);
  out << "}, \"streams\": [";
  for (size_t i = 0; i < row.streams.size(); ++i) {
    const ShownStream& s = row.streams[i];
    out << (i ? ", " : "") << "{\"name\": " << JsonString(s.name) << ", \"bytes\": " << s.bytes
        << ", \"resident\": " << (s.resident ? "true" : "false") << ", \"ranges\": [";
    for (size_t k = 0; k < s.ranges.size(); ++k) {
      const ShownRange& r = s.ranges[k];
      out << (k ? ", " : "") << "{\"first\": " << r.first << ", \"count\": " << r.count << ", \"in_use\": " << r.inUse
          << ", \"owners\": [";
      for (size_t o = 0; o < r.owners.size(); ++o)
        out << (o ? ", " : "") << "{\"first\": " << r.owners[o].first << ", \"count\": " << r.owners[o].count
            << ", \"path\": "
            << (r.owners[o].path.empty() ? std::string("null") : JsonString(MachineFolder(r.owners[o].path))) << "}";
      out << "]}";
    }
    out << "]}";
  }
  out << "]}";
}

}  // namespace tovane::cli
