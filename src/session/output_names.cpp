/*
 * Turns names found on a volume into names and paths for output. Cleaning has to come before the
 * skip test, because removing characters can leave nothing or only dots. The search for a free
 * path looks at the disk but creates nothing, so its answer holds only until something else takes
 * that path.
 */
#include "session/output_names.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/output_file.h"
#include "session/name_filter.h"

namespace tovane {
namespace {

bool Unwanted(char c) {
  if (c == '\\' || c == '/' || c == '?' || c == '\0') return true;
#ifdef _WIN32
  if (c == ':' || c == '*' || c == '"' || c == '<' || c == '>' || c == '|') return true;
  if (static_cast<unsigned char>(c) < 0x20) return true;
#endif
  return false;
}

#ifdef _WIN32
bool IsDeviceName(const std::string& name) {
  static constexpr std::array<const char*, 22> kDevices = {
      "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  // Whatever follows the first dot is ignored: "nul .txt" gives the stem "nul ", which loses its
  // space and becomes "NUL", a match.
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  std::transform(stem.begin(), stem.end(), stem.begin(), [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  return std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end();
}
#endif

}  // namespace

std::string CleanEntryName(const std::string& name) {
  std::string clean;
  clean.reserve(name.size());
  for (const char c : name)
    if (!Unwanted(c)) clean += c;
#ifdef _WIN32
  // Tested on the stripped name, since "C?ON" turns into "CON" only then.
  if (IsDeviceName(clean)) clean = "_" + clean;
#endif
  return clean;
}

bool IsSkippedName(const std::string& cleanName) {
  return cleanName.empty() || cleanName == "." || cleanName == "..";
}

std::string FreePath(const std::string& folder, const std::string& name) {
  std::string path = JoinPath(folder, name);
  if (!PathExists(path)) return path;
  const std::string extension = ExtensionOf(name);
  // "a.txt" splits into "a" and ".txt" and gives "a (2).txt"; ".profile" is all extension, so it
  // stays whole as the stem and gives ".profile (2)".
  const std::string stem = extension.size() < name.size() ? name.substr(0, name.size() - extension.size()) : name;
  // Bounded: a folder cannot hold more generations of one name than this.
  for (int n = 2; n < 1000000; ++n) {
    path = JoinPath(folder, stem + " (" + std::to_string(n) + ")" + (stem == name ? "" : extension));
    if (!PathExists(path)) return path;
  }
  return path;
}

namespace {

size_t LastSeparator(const std::string& path) { return path.find_last_of(kPathSeparator == '\\' ? "\\/" : "/"); }

}  // namespace

std::string LastComponent(const std::string& path) {
  const size_t at = LastSeparator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t at = LastSeparator(path);
  if (at == std::string::npos) return ".";
  // A separator at the very start is the root and is kept: "/a" gives "/", while "/a/b" gives
  // "/a".
  return at == 0 ? path.substr(0, 1) : path.substr(0, at);
}

}  // namespace tovane
