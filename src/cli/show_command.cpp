/*
 * Writes what is known of one listed entry, as indented lines for people or as one JSON object for
 * programs. Both writers open a reader on the store and use the entry index to fetch the row's
 * values, while places and streams come from the description the caller has filled in. One table
 * of times serves both forms, with its titles for the text and its keys for the JSON. The text
 * form leaves out lines that have no value; the JSON form keeps its top-level keys and writes null
 * or an empty value.
 */
#include "cli/show_command.h"

#include <cstdio>

#include "cli/output_text.h"
#include "cli/row_output.h"
#include "rows/entry_texts.h"
#include "rows/row_format.h"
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
    {kColType, "type", kStrColType}, {kColSize, "size", kStrColSize}, {kColAttributes, "attributes", kStrColAttributes},
};

// The times people read: the list's local form.
struct TimeField {
  const char* key;
  int title;
  // A pointer to member, so that one loop can read each time out of an EntryTimes value as
  // times.*t.time.
  FoundTime EntryTimes::*time;
};
// The order here is the order of the output in both forms, and the keys are part of the JSON that
// programs read.
constexpr TimeField kTimes[] = {
    {"created", kStrShowCreated, &EntryTimes::created},
    {"modified", kStrColDate, &EntryTimes::modified},
    {"changed", kStrShowChanged, &EntryTimes::changed},
    {"accessed", kStrShowAccessed, &EntryTimes::accessed},
    {"deleted", kStrColDeleted, &EntryTimes::deleted},
};

// Searches the places in order and returns the first match. Callers must test found and not the
// result, since 0 is returned for a missing key and can also be a stored value. The flag is
// written on both paths, so one variable can serve several lookups in a row.
uint64_t Place(const EntryDescription& d, const std::string& key, bool* found) {
  for (const auto& [name, value] : d.places)
    if (name == key) {
      *found = true;
      return value;
    }
  *found = false;
  return 0;
}

// A record number wins over a path. With neither, the result is empty and the caller prints the
// line for an unknown owner. The path is joined to the drive root as it stands.
std::string OwnerText(const DescribedRange::Owner& o, const std::string& driveRoot) {
  if (o.record != DescribedRange::kNoRecord) return UiString(kStrShowRecord) + " " + std::to_string(o.record);
  return o.path.empty() ? std::string() : driveRoot + o.path;
}

}  // namespace

void WriteShownText(std::ostream& out, const FoundStore& store, const ShownEntry& shown) {
  EntryTexts texts(store, EntryTexts::For::People);
  const FoundStore::Reader rows = store.Read();
  const size_t i = shown.entry;
  out << UiFormat(kStrShowRow, {std::to_string(shown.number), texts.Path(rows, i)}) << "\n";
  const auto line = [&out](const std::string& title, const std::string& value) {
    out << "  " << title << ": " << value << "\n";
  };
  // A cell with no text gets no line, so no title stands alone.
  for (const RowColumn& c : kRowColumns)
    if (std::string value = texts.Cell(rows, i, c.column); !value.empty()) line(UiString(c.title), value);
  line(UiString(kStrColState), StateShownText(rows.State(i)));
  if (const std::string stored = texts.StoredPath(rows, i); !stored.empty()) line(UiString(kStrShowInRecycleBin), stored);
  const EntryDescription& d = shown.description;
  bool has = false;
  if (const uint64_t record = Place(d, "record", &has); has) line(UiString(kStrShowRecord), std::to_string(record));
  bool hasPosition = false;
  if (const uint64_t cluster = Place(d, "found_cluster", &has); has)
    out << "  " << UiFormat(kStrShowFoundAt, {std::to_string(cluster), std::to_string(Place(d, "found_position", &hasPosition))})
        << "\n";
  if (const uint64_t first = Place(d, "first_cluster", &has); has) line(UiString(kStrShowFirstCluster), std::to_string(first));
  // The content is told as its offset and the row's data size, which is read from the store and
  // not from the description.
  if (const uint64_t at = Place(d, "content_offset", &has); has)
    line(UiString(kStrShowContentAt), UiFormat(kStrShowContentRange, {std::to_string(at), std::to_string(rows.DataSize(i))}));
  if (const ContentFacts facts = rows.Content(i); facts.Present()) {
    line(UiString(kStrShowContent), ContentKindExtension(facts.kind));
    // One known dimension is enough for the line; it is left out only when both are 0.
    if (facts.width != 0 || facts.height != 0)
      line(UiString(kStrShowPixels), std::to_string(facts.width) + " x " + std::to_string(facts.height));
    if (!facts.camera.empty()) line(UiString(kStrShowCamera), facts.camera);
    if (facts.durationMs != 0) {
      char text[32];
      const uint64_t s = facts.durationMs / 1000;
      // Hours are neither padded nor wrapped at 24. For 3723045 ms, s is 3723 and the text is
      // 1:02:03.045.
      std::snprintf(text, sizeof text, "%llu:%02llu:%02llu.%03llu", static_cast<unsigned long long>(s / 3600),
                    static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60),
                    static_cast<unsigned long long>(facts.durationMs % 1000));
      line(UiString(kStrShowDuration), text);
    }
  }
  const EntryTimes times = rows.Times(i);
  for (const TimeField& t : kTimes)
    if ((times.*t.time).Present()) line(UiString(t.title), DateText(times.*t.time));
  const std::string root = rows.Volume().driveRoot;
  for (const DescribedStream& s : d.streams) {
    // Looked up for the unnamed stream: an entry with a content offset gets the wording for
    // content bytes, another one the wording for a sequence. A named stream is told by its name in
    // either case.
    bool byContent = false;
    Place(d, "content_offset", &byContent);
    out << "  " << (s.name.empty() ? UiFormat(byContent ? kStrShowContentBytes : kStrShowSequence, {std::to_string(s.bytes)})
                                     : UiFormat(kStrShowStream, {s.name, std::to_string(s.bytes)}))
        << "\n";
    // A resident stream, or one without ranges, gets a line that says so. The loop below runs in
    // both cases and adds nothing when the list is empty.
    if (s.resident) out << "    " << UiString(kStrShowResident) << "\n";
    else if (s.ranges.empty()) out << "    " << UiString(kStrShowNoRuns) << "\n";
    for (const DescribedRange& r : s.ranges) {
      // The second number is the last cluster itself, not the one after it: first 100 and count 8
      // give 100, 107 and 8.
      out << "    "
          << UiFormat(kStrShowRange, {std::to_string(r.first), std::to_string(r.first + r.count - 1), std::to_string(r.count)})
          << (r.inUse == 0 ? UiString(kStrShowFree) : UiFormat(kStrShowInUse, {std::to_string(r.inUse)})) << "\n";
      for (const auto& o : r.owners) {
        const std::string owner = OwnerText(o, root);
        out << "      "
            << (owner.empty() ? UiFormat(kStrShowOwnerUnknown, {std::to_string(o.count)})
                              : UiFormat(kStrShowOwner, {std::to_string(o.count), owner}))
            << "\n";
      }
    }
  }
}

// The object is put together by hand, so each piece writes its own separator and the braces opened
// here are closed in the last statement.
void WriteShownJson(std::ostream& out, const FoundStore& store, const ShownEntry& shown) {
  EntryTexts texts(store, EntryTexts::For::Programs);
  const FoundStore::Reader rows = store.Read();
  const size_t i = shown.entry;
  out << "{\"row\": " << shown.number;
  // A folder's size is null, which keeps it apart from a file of 0 bytes.
  out << ", \"name\": " << JsonString(rows.Name(i)) << ", \"folder\": " << JsonString(texts.Cell(rows, i, kColFolder))
      << ", \"type\": " << JsonString(texts.Cell(rows, i, kColType)) << ", \"size\": "
      << (rows.IsFolder(i) ? std::string("null") : std::to_string(rows.DataSize(i)))
      << ", \"date\": " << JsonString(texts.Cell(rows, i, kColDate))
      << ", \"attributes\": " << JsonString(texts.Cell(rows, i, kColAttributes));
  const Recoverability state = rows.State(i);
  // The state key goes between quotes without JsonString, so it must stay a plain word that needs
  // no escaping.
  out << ", \"state\": \"" << RecoverStateKey(state.state) << "\", \"overwritten_bytes\": " << state.overwrittenBytes;
  out << ", \"key\": " << KeyJson(rows.Key(i));
  const std::string stored = texts.StoredPath(rows, i);
  out << ", \"stored_path\": " << (stored.empty() ? std::string("null") : JsonString(stored));
  const EntryDescription& d = shown.description;
  out << ", \"fields\": {";
  // Shared by the two loops below, which fill the same object: the first time needs a comma only
  // if a place was written before it. A new place name must therefore also differ from the keys in
  // kTimes.
  bool first = true;
  for (const auto& [name, value] : d.places) {
    out << (first ? "" : ", ") << JsonString(name) << ": " << value;
    first = false;
  }
  const EntryTimes times = rows.Times(i);
  for (const TimeField& t : kTimes) {
    const std::string iso = FoundTimeIso(times.*t.time);
    // A time without ISO text drops its key; it is not written as null.
    if (iso.empty()) continue;
    out << (first ? "" : ", ") << JsonString(t.key) << ": " << JsonString(iso);
    first = false;
  }
  out << "}, \"streams\": [";
  const std::string root = rows.Volume().driveRoot;
  for (size_t k = 0; k < d.streams.size(); ++k) {
    const DescribedStream& s = d.streams[k];
    out << (k ? ", " : "") << "{\"name\": " << JsonString(s.name) << ", \"bytes\": " << s.bytes
        << ", \"resident\": " << (s.resident ? "true" : "false") << ", \"ranges\": [";
    for (size_t n = 0; n < s.ranges.size(); ++n) {
      const DescribedRange& r = s.ranges[n];
      out << (n ? ", " : "") << "{\"first\": " << r.first << ", \"count\": " << r.count << ", \"in_use\": " << r.inUse
          << ", \"owners\": [";
      for (size_t o = 0; o < r.owners.size(); ++o) {
        const auto& owner = r.owners[o];
        // Unlike the text form, which picks one of the two, this writes the path (or null) and
        // adds the record when it is known.
        out << (o ? ", " : "") << "{\"first\": " << owner.first << ", \"count\": " << owner.count << ", \"path\": "
            << (owner.path.empty() ? std::string("null") : JsonString(root + owner.path));
        if (owner.record != DescribedRange::kNoRecord) out << ", \"record\": " << owner.record;
        out << "}";
      }
      out << "]}";
    }
    out << "]}";
  }
  out << "], \"content\": " << ContentJson(rows.Content(i)) << "}";
}

}  // namespace tovane::cli
