#include "cli/row_output.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/text.h"
#include "ui/string_table.h"

namespace tovane::cli {
namespace {

constexpr std::array<const char*, 9> kJsonKeys = {"name", "folder", "type", "size", "date",
                                                  "attributes", "key1", "key2", "key3"};

std::string TsvEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string JsonString(const std::string& text) {
  // Names come from damaged volumes too: make sure the output is UTF-8.
  const std::string clean = IsValidUtf8(text) ? text : Utf16ToUtf8(Utf8ToUtf16(text));
  std::string out = "\"";
  for (const char c : clean) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (u < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string MachineText(const MemoryRow& row, size_t column) {
  return column == static_cast<size_t>(kColFolder) ? MachineFolder(row.cells[column]) : row.cells[column];
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsWide(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) || (cp >= 0x3041 && cp <= 0x33FF) ||
         (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
         (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
         (cp >= 0x20000 && cp <= 0x3FFFD);
}

}  // namespace

size_t DisplayWidth(const std::string& text) {
  const std::u16string units = Utf8ToUtf16(text);
  size_t width = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size()) cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
    width += IsWide(cp) ? 2 : 1;
  }
  return width;
}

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
  std::vector<std::array<std::string, 7>> lines;
  lines.push_back({"#", UiString(kStrColFile), UiString(kStrColFolder), UiString(kStrColType),
                   UiString(kStrColSize), UiString(kStrColDate), UiString(kStrColAttributes)});
  for (size_t i = 0; i < rows.size(); ++i) {
    std::array<std::string, 7> line;
    line[0] = std::to_string(i + 1);
    for (int c = 0; c < 6; ++c) line[c + 1] = kShown[c] == kColSize ? Trim(rows[i].cells[kColSize]) : rows[i].cells[kShown[c]];
    lines.push_back(std::move(line));
  }
  std::array<size_t, 7> widths{};
  for (const auto& line : lines)
    for (size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(line[c]));
  for (const auto& line : lines) {
    std::string text;
    for (size_t c = 0; c < line.size(); ++c) {
      const size_t pad = widths[c] - DisplayWidth(line[c]);
      const bool right = c == 0 || c == 4;  // row numbers and sizes
      if (right) text += std::string(pad, ' ') + line[c];
      else text += line[c] + (c + 1 < line.size() ? std::string(pad, ' ') : std::string());
      if (c + 1 < line.size()) text += "  ";
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << text << '\n';
  }
}

}  // namespace tovane::cli
