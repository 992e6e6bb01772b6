#pragma once
// Small helpers shared by the unit tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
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

}  // namespace tovane::test
