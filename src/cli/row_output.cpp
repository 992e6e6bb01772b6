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

}  // namespace

void WriteTsv(std::ostream& out, const std::deque<MemoryRow>& rows) {
  out << "row";
  for (int id = kStrColFile; id <= kStrColAttributes; ++id) out << '\t' << UiString(id);
  out << "\t\t\t\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    out << i + 1;
    for (const auto& cell : rows[i].cells) out << '\t' << TsvEscape(cell);
    out << '\n';
  }
}

void WriteJson(std::ostream& out, const std::deque<MemoryRow>& rows) {
  out << "[";
  for (size_t i = 0; i < rows.size(); ++i) {
    out << (i ? ",\n " : "\n ") << "{\"row\": " << i + 1;
    for (size_t c = 0; c < kJsonKeys.size(); ++c)
      out << ", \"" << kJsonKeys[c] << "\": " << JsonString(rows[i].cells[c]);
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
