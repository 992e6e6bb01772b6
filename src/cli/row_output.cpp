#include "cli/row_output.h"

#include <algorithm>
#include <array>

#include "cli/output_text.h"
#include "ui/string_table.h"

namespace tovane::cli {
namespace {

constexpr std::array<const char*, 9> kJsonKeys = {"name", "folder", "type", "size", "date",
                                                  "attributes", "key1", "key2", "key3"};

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string MachineText(const MemoryRow& row, size_t column) {
  if (column == static_cast<size_t>(kColFolder)) return MachineFolder(row.cells[column]);
  if (column == static_cast<size_t>(kColType)) return MachineType(row.cells[column]);
  return row.cells[column];
}

}  // namespace

std::string MachineFolder(const std::string& text) {
  // A folder the scan could not name starts with the table's "unknown" in
  // the current language, right after the drive ("X:\<unknown>\..."):
  // programs get the Japanese one whatever the language, as they always have.
  const std::string shown = UiString(kStrUnknown);
  const std::string machine = UiStringIn(UiLanguage::Japanese, kStrUnknown);
  constexpr size_t kAfterDrive = 3;  // "X:\"
  if (shown == machine || text.size() < kAfterDrive + shown.size() || text[1] != ':' || text[2] != '\\' ||
      text.compare(kAfterDrive, shown.size(), shown) != 0)
    return text;
  const size_t end = kAfterDrive + shown.size();
  if (end != text.size() && text[end] != '\\') return text;
  return text.substr(0, kAfterDrive) + machine + text.substr(end);
}

std::string MachineType(const std::string& text) {
  // The notes an exFAT row adds after the type ("%s" + note), outermost
  // first: programs get the Japanese ones whatever the language.
  const auto note = [](UiLanguage language, int id) {
    const std::string format = UiStringIn(language, id);
    const size_t at = format.find("%s");
    return at == std::string::npos ? std::string() : format.substr(at + 2);
  };
  std::string type = text;
  std::string notes;
  for (const int id : {kStrNoteDataGuessed, kStrNoteEntryDamaged}) {
    const std::string shown = note(CurrentUiLanguage(), id);
    if (shown.empty() || !type.ends_with(shown)) continue;
    type.resize(type.size() - shown.size());
    notes = note(UiLanguage::Japanese, id) + notes;
  }
  return type + notes;
}

void WriteTsv(std::ostream& out, const std::deque<MemoryRow>& rows) {
  // The header is the Japanese column titles in every language: scripts
  // read it.
  out << "row";
  for (int id = kStrColFile; id <= kStrColAttributes; ++id) out << '\t' << UiStringIn(UiLanguage::Japanese, id);
  out << "\t\t\t\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    out << i + 1;
    for (size_t c = 0; c < rows[i].cells.size(); ++c) out << '\t' << TsvEscape(MachineText(rows[i], c));
    out << '\n';
  }
}

void WriteJson(std::ostream& out, const std::deque<MemoryRow>& rows) {
  out << "[";
  for (size_t i = 0; i < rows.size(); ++i) {
    out << (i ? ",\n " : "\n ") << "{\"row\": " << i + 1;
    for (size_t c = 0; c < kJsonKeys.size(); ++c)
      out << ", \"" << kJsonKeys[c] << "\": " << JsonString(MachineText(rows[i], c));
    out << "}";
  }
  out << (rows.empty() ? "]\n" : "\n]\n");
}

void WriteTable(std::ostream& out, const std::deque<MemoryRow>& rows) {
  // row, name, folder, type, size, date, attributes
  constexpr int kShown[] = {kColName, kColFolder, kColType, kColSize, kColDate, kColAttributes};
  std::vector<std::vector<std::string>> lines;
  lines.push_back({"#", UiString(kStrColFile), UiString(kStrColFolder), UiString(kStrColType),
                   UiString(kStrColSize), UiString(kStrColDate), UiString(kStrColAttributes)});
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> line(7);
    line[0] = std::to_string(i + 1);
    for (int c = 0; c < 6; ++c) line[c + 1] = kShown[c] == kColSize ? Trim(rows[i].cells[kColSize]) : rows[i].cells[kShown[c]];
    lines.push_back(std::move(line));
  }
  // Row numbers and sizes on the right.
  WriteColumns(out, lines, {true, false, false, false, true});
}

}  // namespace tovane::cli
