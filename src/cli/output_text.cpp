/*
 * Escapes text for TSV and JSON and lays out columns that line up on a terminal. Column output
 * takes two passes: WidenColumns gathers the widest text of each column over the lines, then
 * WriteColumnLine pads each line to those widths. Both measure with DisplayWidth, which counts
 * terminal cells rather than bytes, so names with wide characters still align.
 */
#include "cli/output_text.h"

#include <algorithm>
#include <cstdio>

#include "platform/text.h"

namespace tovane::cli {
namespace {

bool IsWide(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) || (cp >= 0x3041 && cp <= 0x33FF) ||
         (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
         (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
         (cp >= 0x20000 && cp <= 0x3FFFD);
}

}  // namespace

std::string TsvEscape(std::string_view text) {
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

std::string JsonString(std::string_view text) {
  // Names come from damaged volumes too: make sure the output is UTF-8.
  const std::string clean = IsValidUtf8(text) ? std::string(text) : Utf16ToUtf8(Utf8ToUtf16(text));
  std::string out = "\"";
  for (const char c : clean) {
    // Bytes of multi-byte UTF-8 characters are negative where char is signed; compared as such
    // they would fall below 0x20 and be escaped one by one.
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

size_t DisplayWidth(std::string_view text) {
  const std::u16string units = Utf8ToUtf16(text);
  size_t width = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    // Joins a surrogate pair and steps past its second unit, so the pair is measured once. D83D
    // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is wide and counts 2, not 1 for
    // each unit.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size()) cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
    width += IsWide(cp) ? 2 : 1;
  }
  return width;
}

void WidenColumns(const std::vector<std::string_view>& line, std::vector<size_t>* widths) {
  // Widths only grow, so lines may come in any order and differ in length.
  widths->resize(std::max(widths->size(), line.size()));
  for (size_t c = 0; c < line.size(); ++c) (*widths)[c] = std::max((*widths)[c], DisplayWidth(line[c]));
}

void WriteColumnLine(std::ostream& out, const std::vector<std::string_view>& line, const std::vector<size_t>& widths,
                     const std::vector<bool>& right) {
  std::string text;
  for (size_t c = 0; c < line.size(); ++c) {
    const size_t width = DisplayWidth(line[c]);
    // A text wider than its column, or a column without a width, gets no padding; the test also
    // keeps the unsigned subtraction from wrapping.
    const size_t pad = c < widths.size() && widths[c] > width ? widths[c] - width : 0;
    if (c < right.size() && right[c]) {
      text.append(pad, ' ').append(line[c]);
    } else {
      text.append(line[c]);
      // The last column needs no padding on its right, since nothing follows it.
      if (c + 1 < line.size()) text.append(pad, ' ');
    }
    if (c + 1 < line.size()) text += "  ";
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  out << text << '\n';
}

void WriteColumns(std::ostream& out, const std::vector<std::vector<std::string>>& lines,
                  const std::vector<bool>& right) {
  std::vector<size_t> widths;
  std::vector<std::string_view> views;
  for (const auto& line : lines) {
    // The views point into `lines`, which outlives both loops; assign reuses the vector from line
    // to line.
    views.assign(line.begin(), line.end());
    WidenColumns(views, &widths);
  }
  for (const auto& line : lines) {
    views.assign(line.begin(), line.end());
    WriteColumnLine(out, views, widths, right);
  }
}

}  // namespace tovane::cli
