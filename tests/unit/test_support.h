#pragma once
// Small helpers shared by the unit tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tovane::test {

// UTF-8 text to a path and back (C++20 spells UTF-8 as char8_t).
inline std::filesystem::path U8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string PathText(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("tovane-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return PathText(path_ / U8Path(name)); }

 private:
  std::filesystem::path path_;
};

inline std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(U8Path(path), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Images built by tests/fixtures/build_fixtures.sh, with NAME.truth.tsv and
// NAME.content/ beside each.
inline std::string FixtureDir() { return TOVANE_FIXTURE_DIR; }
inline std::string FixturePath(const std::string& name) { return FixtureDir() + "/" + name; }
// The Windows-made images, unpacked into the build tree; empty when absent
// (callers skip).
inline std::string SharedImage(const std::string& name) {
  const std::string path = FixtureDir() + "/shared/" + name;
  return std::filesystem::exists(U8Path(path)) ? path : std::string();
}

// One line of a fixture's NAME.truth.tsv: what build_fixtures.sh created.
struct TruthRow {
  std::string state, kind, path;
  uint64_t size = 0;
  std::string sha256, notes;
  bool Tagged(const std::string& tag) const {
    std::stringstream s(notes);
    for (std::string t; std::getline(s, t, ',');)
      if (t == tag) return true;
    return false;
  }
  // The named streams: "stream:NAME" tags.
  std::vector<std::string> Streams() const {
    std::vector<std::string> out;
    std::stringstream s(notes);
    for (std::string t; std::getline(s, t, ',');)
      if (t.rfind("stream:", 0) == 0) out.push_back(t.substr(7));
    return out;
  }
};

// The manifest of an image, by its name with or without ".img"; a missing or
// empty manifest fails the calling test (a check against nothing passes).
inline std::vector<TruthRow> ReadTruth(std::string image) {
  if (image.size() > 4 && image.compare(image.size() - 4, 4, ".img") == 0) image.resize(image.size() - 4);
  std::vector<TruthRow> rows;
  std::ifstream in(U8Path(FixturePath(image + ".truth.tsv")));
  if (!in) ADD_FAILURE() << "no manifest for " << image;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::stringstream s(line);
    TruthRow r;
    std::string size;
    std::getline(s, r.state, '\t');
    std::getline(s, r.kind, '\t');
    std::getline(s, r.path, '\t');
    std::getline(s, size, '\t');
    std::getline(s, r.sha256, '\t');
    std::getline(s, r.notes, '\t');
    r.size = std::stoull(size);
    rows.push_back(r);
  }
  if (rows.empty()) ADD_FAILURE() << "empty manifest for " << image;
  return rows;
}

#ifndef _WIN32
// A command's standard output (the paths given to it are our own).
inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// A single-quoted shell word.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
#endif

// A private copy of a fixture image, for tests that write to it or must
// show that nothing was written.
inline std::string CopyFixture(const TempDir& dir, const std::string& image) {
  const std::string copy = dir.file(image);
  std::filesystem::copy_file(U8Path(FixturePath(image)), U8Path(copy));
  return copy;
}

}  // namespace tovane::test
