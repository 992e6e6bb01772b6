/*
 * Scans the source, collects the traces its volume keeps of files and prints them as JSON,
 * tab-separated text or a table. The scan has to complete first, because the traces are listed
 * from the same session and the row index is built from its store. Each trace is then matched by
 * record and sequence to a row number, or to none. Results go to standard output and messages to
 * standard error.
 */
#include "cli/traces_command.h"

#include <atomic>
#include <iostream>
#include <unordered_map>
#include <variant>
#include <vector>

#include "cli/output_text.h"
#include "cli/terminal_interaction.h"
#include "rows/entry_texts.h"
#include "rows/row_format.h"
#include "session/session.h"
#include "ui/string_table.h"

namespace tovane::cli {
namespace {

// Both session calls take this flag, and nothing here sets it.
std::atomic<bool> g_never{false};

// Keeps a copy of each trace, since printing starts only after the listing has ended and the table
// needs its lines together.
class KeptTraces : public TraceSink {
 public:
  void OnTrace(const VolumeTrace& trace) override { traces.push_back(trace); }
  std::vector<VolumeTrace> traces;
};

// These words are output for programs and stay the same in every language; EventTitle gives the
// translated ones for the table.
const char* EventKey(TraceEvent event) {
  switch (event) {
    case TraceEvent::Created: return "created";
    case TraceEvent::Renamed: return "renamed";
    case TraceEvent::Deleted: return "deleted";
  }
  return "";
}

int EventTitle(TraceEvent event) {
  switch (event) {
    case TraceEvent::Created: return kStrTraceCreated;
    case TraceEvent::Renamed: return kStrTraceRenamed;
    case TraceEvent::Deleted: return kStrTraceDeleted;
  }
  return kStrTraceCreated;
}

// Row numbers of the scan by the record and sequence of their entry: a
// freed record has the sequence after the one its file had.
class RowsByRecord {
 public:
  explicit RowsByRecord(const FoundStore& store) {
    const FoundStore::Reader rows = store.Read();
    int number = 0;
    for (size_t i = 0; i < rows.Size(); ++i) {
      if (rows.Removed(i)) continue;
      // Counted before the key is looked at, so a row without an NTFS key still takes up its
      // number. Removed entries take none: with the second of three entries removed, the third is
      // row 2.
      ++number;
      const EntryKey key = rows.Key(i);
      // emplace keeps the first row if two share a record and sequence.
      if (const auto* k = std::get_if<NtfsRecordKey>(&key)) rows_.emplace(Pack(k->record, k->sequence), number);
    }
  }
  // 0 where no row holds the file.
  int RowOf(const VolumeTrace& t) const {
    if (!t.hasRecord) return 0;
    // The freed record is tried first, as a deleted file's row carries that sequence. The trace's
    // own sequence comes second and finds a row whose record was not freed since.
    for (const uint16_t s : {FreedRecordSequence(t.sequence), t.sequence}) {
      const auto it = rows_.find(Pack(t.record, s));
      if (it != rows_.end()) return it->second;
    }
    return 0;
  }

 private:
  // The sequence fills the low 16 bits, so record 5 with sequence 3 becomes 327683. NTFS record
  // numbers have 48 bits and fit in the rest.
  static uint64_t Pack(uint64_t record, uint16_t sequence) { return record << 16 | sequence; }
  std::unordered_map<uint64_t, int> rows_;
};

}  // namespace

int RunTraces(const Options& options, const SourceChoice& source) {
  TerminalInteraction ui(options);
  Session session(ui);
  if (session.Scan(source, options.filter, g_never) != ScanOutcome::Completed) return kExitFailed;
  KeptTraces kept;
  const Result code = session.ListTraces(kept, g_never);
  // A volume that can't list traces is not a failure: the user is told, the output below is still
  // written in the chosen format and the status is kExitOk. Any other error ends the command
  // before anything reaches standard output.
  if (code == kErrNotSupported) {
    std::cerr << "tovane: " << UiString(kStrCliNoTraces) << "\n";
  } else if (code != kOk) {
    std::cerr << "tovane: " << ResultText(code) << "\n";
    return kExitFailed;
  }
  const RowsByRecord rows(session.Store());
  const bool machine = options.format != OutputFormat::Table;
  const FolderMarkers markers = machine ? MachineMarkers() : DisplayMarkers();
  const auto folderText = [&](const VolumeTrace& t) {
    std::string path = session.FolderText(t.folder, markers);
    // Ends the folder with one backslash, but leaves an empty folder empty so that it does not
    // look like the root.
    if (!path.empty() && path.back() != '\\') path.push_back('\\');
    return path;
  };
  const auto recordText = [](const VolumeTrace& t) {
    return t.hasRecord ? std::to_string(t.record) + "-" + std::to_string(t.sequence) : std::string();
  };
  if (options.format == OutputFormat::Json) {
    std::cout << "[";
    bool first = true;
    for (const VolumeTrace& t : kept.traces) {
      const int row = rows.RowOf(t);
      const std::string iso = FoundTimeIso(t.time);
      // Unknown values are null in JSON and empty fields in the tab-separated form, so the set of
      // keys and columns stays the same for each trace.
      std::cout << (first ? "\n " : ",\n ") << "{\"time\": " << (iso.empty() ? "null" : JsonString(iso))
                << ", \"event\": \"" << EventKey(t.event) << "\", \"name\": " << JsonString(t.name)
                << ", \"folder\": " << JsonString(folderText(t)) << ", \"record\": "
                << (t.hasRecord ? std::to_string(t.record) : "null")
                << ", \"sequence\": " << (t.hasRecord ? std::to_string(t.sequence) : "null")
                << ", \"found_in\": " << JsonString(t.source) << ", \"place\": " << t.place
                << ", \"row\": " << (row == 0 ? "null" : std::to_string(row)) << "}";
      first = false;
    }
    // Without traces this completes [] on a single line.
    std::cout << (first ? "]\n" : "\n]\n");
  } else if (options.format == OutputFormat::Tsv) {
    // The heading is written even when there are no traces, while the table below then prints
    // nothing at all.
    std::cout << "time\tevent\tname\tfolder\trecord\tsequence\tfound_in\tplace\trow\n";
    for (const VolumeTrace& t : kept.traces) {
      const int row = rows.RowOf(t);
      std::cout << FoundTimeIso(t.time) << "\t" << EventKey(t.event) << "\t" << TsvEscape(t.name) << "\t"
                << TsvEscape(folderText(t)) << "\t" << (t.hasRecord ? std::to_string(t.record) : "") << "\t"
                << (t.hasRecord ? std::to_string(t.sequence) : "") << "\t" << TsvEscape(t.source) << "\t" << t.place
                << "\t" << (row == 0 ? "" : std::to_string(row)) << "\n";
    }
  } else if (!kept.traces.empty()) {
    std::vector<std::vector<std::string>> lines;
    lines.push_back({UiString(kStrTraceTime), UiString(kStrTraceEvent), UiString(kStrColFile), UiString(kStrColFolder),
                     UiString(kStrTraceRecord), UiString(kStrTraceFoundIn), UiString(kStrTraceRow)});
    for (const VolumeTrace& t : kept.traces) {
      const int row = rows.RowOf(t);
      lines.push_back({DateText(t.time), UiString(EventTitle(t.event)), t.name, folderText(t), recordText(t),
                       t.source + " @ " + std::to_string(t.place), row == 0 ? "" : std::to_string(row)});
    }
    // The flags follow the order of the seven headings, true for the record and the row. A column
    // added above needs its flag here.
    WriteColumns(std::cout, lines, {false, false, false, false, true, false, true});
  }
  std::cout.flush();
  return kExitOk;
}

}  // namespace tovane::cli
