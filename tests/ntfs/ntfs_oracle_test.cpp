// The Sleuth Kit as an independent reader: every deleted record that
// `fls -rd` names is reported by GetFileDetail with the same name, folder and
// size, and CopyRecordData gives the bytes TSK recovers (`icat -r`).

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ntfs_fixture_support.h"

namespace tovane {
namespace {

struct OracleImage {
  const char* label;
  std::string (*path)();
  uint64_t sectorOffset;  // where the volume starts, in 512-byte sectors
};
void PrintTo(const OracleImage& image, std::ostream* os) { *os << image.label; }

struct FlsEntry {
  uint32_t record = 0;
  bool folder = false;
  std::string path;  // from the root, '/' separated
  uint64_t size = 0;
};

// Parses `fls -rdp -l`: "r/r * 33-128-1:<TAB>path<TAB>4 times<TAB>size...".
// Names TSK found in index slack without a record (inode 0) and names whose
// record went to another file since ("(realloc)") are not deleted records.
std::vector<FlsEntry> ParseFls(const std::string& output) {
  std::vector<FlsEntry> out;
  std::set<uint32_t> seen;
  std::stringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::stringstream s(line);
    for (std::string f; std::getline(s, f, '\t');) fields.push_back(f);
    if (fields.size() < 7 || fields[0].find(" * ") == std::string::npos) continue;
    if (fields[0].find("(realloc)") != std::string::npos) continue;
    const std::string id = fields[0].substr(fields[0].find(" * ") + 3);
    const uint32_t record = static_cast<uint32_t>(std::stoul(id));
    if (record == 0 || !seen.insert(record).second) continue;
    FlsEntry e;
    e.record = record;
    e.folder = fields[0][2] == 'd';
    e.path = fields[1];
    e.size = std::stoull(fields[6]);
    out.push_back(e);
  }
  return out;
}

class NtfsOracleTest : public ::testing::TestWithParam<OracleImage> {};

TEST_P(NtfsOracleTest, DeletedRecordsMatchTheSleuthKit) {
  const auto& param = GetParam();
  const std::string path = param.path();
  auto image = test::LoadImage(path, param.sectorOffset * 512);
  if (image == nullptr) GTEST_SKIP() << param.label << " is not there";
  ASSERT_EQ(image->result, kOk);
  const std::string where = " -o " + std::to_string(param.sectorOffset) + " " + test::Quote(path);
  const auto entries = ParseFls(test::RunCommand("fls -rdp -l" + where));

  // TSK's bytes of every deleted file, from tsk_recover (one process, the
  // reader `icat -r` uses) by path; a path that fls gives twice is asked of
  // icat -r by record.
  test::TempDir recovered;
  const std::string recoveredDir = test::PathText(recovered.path());
  test::RunCommand("tsk_recover" + where + " " + test::Quote(recoveredDir) + " >/dev/null");
  std::map<std::string, int> pathCount;
  for (const auto& e : entries) ++pathCount[e.path];
  auto tskBytes = [&](const FlsEntry& e) {
    if (pathCount[e.path] == 1) return test::ReadAll(recoveredDir + "/" + e.path);
    const std::string out = test::RunCommand("icat -r" + where + " " + std::to_string(e.record));
    return std::vector<uint8_t>(out.begin(), out.end());
  };

  size_t named = 0, compared = 0;
  for (const auto& e : entries) {
    SCOPED_TRACE(std::to_string(e.record) + " " + e.path);
    const bool orphan = e.path.rfind("$OrphanFiles/", 0) == 0;
    // Records that never held a file: TSK gives them a made-up name.
    if (orphan && e.path.find("/OrphanFile-") != std::string::npos) continue;
    ++named;
    FileDetail detail;
    ASSERT_EQ(image->drive.GetFileDetail(e.record, &detail, true), kOk);
    const size_t slash = e.path.rfind('/');
    EXPECT_EQ(detail.name, e.path.substr(slash == std::string::npos ? 0 : slash + 1));
    if (!orphan) {
      std::string parent = slash == std::string::npos ? "." : e.path.substr(0, slash);
      for (auto& c : parent)
        if (c == '/') c = '\\';
      EXPECT_EQ(detail.path, parent);
    }
    EXPECT_EQ(detail.IsFolder(), e.folder);
    if (e.folder) continue;
    EXPECT_EQ(detail.size, e.size);

    int result;
    const auto ours = test::CopyData(image->drive, e.record, &result);
    EXPECT_EQ(result, kOk);
    const auto theirs = e.size == 0 ? std::vector<uint8_t>() : tskBytes(e);
    EXPECT_EQ(ours.size(), theirs.size());
    EXPECT_TRUE(ours == theirs) << "bytes differ from TSK's";
    ++compared;
  }
  RecordProperty("deleted_records", static_cast<int>(named));
  RecordProperty("files_compared", static_cast<int>(compared));
  EXPECT_GT(named, 0u);
}

std::string Fixture(const char* name) { return test::FixturePath(name); }

INSTANTIATE_TEST_SUITE_P(
    Images, NtfsOracleTest,
    ::testing::Values(OracleImage{"ntfs", [] { return Fixture("ntfs.img"); }, 0},
                      OracleImage{"ntfs_512", [] { return Fixture("ntfs-512.img"); }, 0},
                      OracleImage{"ntfs_4k_records", [] { return Fixture("ntfs-4k-records.img"); }, 0},
                      OracleImage{"ntfs_many", [] { return Fixture("ntfs-many.img"); }, 0},
                      OracleImage{"jpeg_search_xp", [] { return test::SharedImage("8-jpeg-search.dd"); }, 0},
                      OracleImage{"windows10", [] { return test::SharedImage("ntfs.bin"); }, 0}),
    [](const auto& p) { return std::string(p.param.label); });

}  // namespace
}  // namespace tovane
