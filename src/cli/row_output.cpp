#include "cli/row_output.h"

#include <algorithm>
#include <array>

#include "cli/output_text.h"
#include "rows/row_state.h"
#include "ui/string_table.h"

namespace tovane::cli {
namespace {

constexpr std::array<const char*, 9> kJsonKeys = {"name", "folder", "type", "size", "date",
                                                  "attributes", "key1", "key2", "key3"};

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Where the "unknown" folder marker of the current language ends in a
// folder text that starts with it after the drive, or 0: then programs read
// the text as it is.
size_t UnknownMarkerEnd(std::string_view text) {
  const std::string shown = UiString(kStrUnknown);
  constexpr size_t kAfterDrive = 3;  // "X:\"
  if (text.size() < kAfterDrive + shown.size() || text[1] != ':' || text[2] != '\\' ||
      text.compare(kAfterDrive, shown.size(), shown) != 0)
    return 0;
  const size_t end = kAfterDrive + shown.size();
  if (end != text.size() && text[end] != '\\') return 0;
  return shown == UiStringIn(UiLanguage::Japanese, kStrUnknown) ? 0 : end;
}

// A column text as programs read it: a view of the store's text, or of
// `storage` when it had to change.
std::string_view MachineText(const RowStore::Reader& rows, size_t index, int column, std::string* storage) {
  const std::string_view text = rows.Cell(index, column);
  if (column == kColFolder && UnknownMarkerEnd(text) != 0) {
    *storage = MachineFolder(text);
    return *storage;
  }
  // Only another language's type texts can carry notes to translate.
  if (column == kColType && CurrentUiLanguage() != UiLanguage::Japanese) {
    *storage = MachineType(text);
    return *storage;
  }
  return text;
}

// Whether a live row is left out of the output.
bool LeftOut(const RowStore::Reader& rows, size_t index, bool recoverableOnly) {
  return recoverableOnly && StateWhollyOverwritten(rows.Cell(index, kColState));
}

void WriteTsvText(std::ostream& out, std::string_view text) {
  if (text.find_first_of("\t\n\r") == std::string_view::npos) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  } else {
    out << TsvEscape(text);
  }
}

}  // namespace

std::string MachineFolder(std::string_view text) {
  // A folder the scan could not name starts with the table's "unknown" in
  // the current language, right after the drive ("X:\<unknown>\..."):
  // programs get the Japanese one whatever the language, as they always have.
  const size_t end = UnknownMarkerEnd(text);
  if (end == 0) return std::string(text);
  constexpr size_t kAfterDrive = 3;
  return std::string(text.substr(0, kAfterDrive)) + UiStringIn(UiLanguage::Japanese, kStrUnknown) +
         std::string(text.substr(end));
}

std::string MachineType(std::string_view text) {
  // The notes an exFAT row adds after the type ("%s" + note), outermost
  // first: programs get the Japanese ones whatever the language.
  const auto note = [](UiLanguage language, int id) {
    const std::string format = UiStringIn(language, id);
    const size_t at = format.find("%s");
    return at == std::string::npos ? std::string() : format.substr(at + 2);
  };
  std::string type(text);
  std::string notes;
  for (const int id : {kStrNoteDataGuessed, kStrNoteEntryDamaged}) {
    const std::string shown = note(CurrentUiLanguage(), id);
    if (shown.empty() || !type.ends_with(shown)) continue;
    type.resize(type.size() - shown.size());
    notes = note(UiLanguage::Japanese, id) + notes;
  }
  return type + notes;
}

void WriteTsv(std::ostream& out, const RowStore& store, bool recoverableOnly) {
  // The header is the Japanese column titles in every language: scripts
  // read it.
  out << "row";
  for (int id = kStrColFile; id <= kStrColAttributes; ++id) out << '\t' << UiStringIn(UiLanguage::Japanese, id);
  out << "\t\t\t\t" << UiStringIn(UiLanguage::Japanese, kStrColState) << '\n';
  const RowStore::Reader rows = store.Read();
  std::string storage;
  size_t number = 0;
  for (size_t i = 0; i < rows.Size(); ++i) {
    if (rows.Removed(i)) continue;
    ++number;
    if (LeftOut(rows, i, recoverableOnly)) continue;
    out << number;
    for (int c = 0; c < kColumnCount; ++c) {
      out.put('\t');
      WriteTsvText(out, MachineText(rows, i, c, &storage));
    }
    out.put('\n');
  }
}

void WriteJson(std::ostream& out, const RowStore& store, bool recoverableOnly) {
  out << "[";
  const RowStore::Reader rows = store.Read();
  std::string storage;
  size_t number = 0;
  size_t written = 0;
  for (size_t i = 0; i < rows.Size(); ++i) {
    if (rows.Removed(i)) continue;
    ++number;
    if (LeftOut(rows, i, recoverableOnly)) continue;
    out << (written++ ? ",\n " : "\n ");
    out << "{\"row\": " << number;
    for (size_t c = 0; c < kJsonKeys.size(); ++c)
      out << ", \"" << kJsonKeys[c] << "\": " << JsonString(MachineText(rows, i, static_cast<int>(c), &storage));
    // A row no scan judged reads as unknown.
    Recoverability state{RecoverState::Unknown};
    DecodeState(rows.Cell(i, kColState), &state);
    out << ", \"state\": \"" << RecoverStateKey(state.state) << "\", \"overwritten_bytes\": " << state.overwrittenBytes
        << ", \"sequence_skipped\": " << (state.sequenceSkipped ? "true" : "false")
        << ", \"ran_off_end\": " << (state.ranOffEnd ? "true" : "false") << "}";
  }
  out << (written == 0 ? "]\n" : "\n]\n");
}

void WriteTable(std::ostream& out, const RowStore& store, bool recoverableOnly) {
  // row, name, folder, type, size, date, attributes, state
  constexpr int kShown[] = {kColName, kColFolder, kColType, kColSize, kColDate, kColAttributes, kColState};
  constexpr size_t kTitles = std::size(kShown) + 1;
  const std::string titles[] = {"#",
                                UiString(kStrColFile),
                                UiString(kStrColFolder),
                                UiString(kStrColType),
                                UiString(kStrColSize),
                                UiString(kStrColDate),
                                UiString(kStrColAttributes),
                                UiString(kStrColState)};
  const std::vector<bool> right = {true, false, false, false, true};  // row numbers and sizes
  const RowStore::Reader rows = store.Read();
  std::vector<std::string_view> line(titles, titles + kTitles);
  std::string number;
  std::string state;
  // Two passes over the rows: the widths first, then the lines.
  std::vector<size_t> widths;
  WidenColumns(line, &widths);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      line.assign(titles, titles + kTitles);
      WriteColumnLine(out, line, widths, right);
    }
    size_t count = 0;
    for (size_t i = 0; i < rows.Size(); ++i) {
      if (rows.Removed(i)) continue;
      ++count;
      if (LeftOut(rows, i, recoverableOnly)) continue;
      number = std::to_string(count);
      line[0] = number;
      for (size_t c = 0; c + 1 < std::size(kShown); ++c) {
        const std::string_view text = rows.Cell(i, kShown[c]);
        line[c + 1] = kShown[c] == kColSize ? Trim(text) : text;
      }
      state = StateShownText(rows.Cell(i, kColState));
      line[kTitles - 1] = state;
      if (pass == 0) WidenColumns(line, &widths);
      else WriteColumnLine(out, line, widths, right);
    }
  }
}

}  // namespace tovane::cli
