// The volumes that tests/fixtures/build_fixtures.sh makes with mkntfs and
// libntfs-3g, checked against their manifests: every deleted entry is listed
// with its name, folder and size, and every file's bytes come back exact.

#include <gtest/gtest.h>

#include "ntfs_fixture_support.h"
#include "ui/string_table.h"

namespace tovane {
namespace {

using test::TruthRow;

// FILETIME counts 100-nanosecond ticks from 1601, so this is the tick count at 1970-01-01, where
// Unix time starts.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

// `path` must start with '/', since it is appended directly: "ntfs" and "/a/b" read
// "ntfs.content/a/b". A named stream is asked for as "/a/b:stream".
std::vector<uint8_t> Content(const std::string& image, const std::string& path) {
  return test::ReadAll(test::FixturePath(image + ".content" + path));
}

// "/a/b/name" as GetFileDetail reports the folder: "a\b", or "." for the root.
std::string ParentOf(const std::string& path) {
  // For "/a/b/name" the last slash is at 4, so 3 characters from position 1 give "a/b". For
  // "/name" it is at 0, and 0 - 1 would wrap around and keep the whole name, hence the separate
  // case.
  std::string parent = path.substr(1, path.rfind('/') == 0 ? 0 : path.rfind('/') - 1);
  for (auto& c : parent)
    if (c == '/') c = '\\';
  return parent.empty() ? "." : parent;
}

class NtfsFixtureTest : public ::testing::TestWithParam<std::string> {};

TEST_P(NtfsFixtureTest, EveryEntryOfTheManifestIsListedAndRecovered) {
  const std::string name = GetParam();
  auto image = test::LoadImage(test::FixturePath(name + ".img"));
  // Null covers an image that is absent or can't be opened; one that opens but fails to load is
  // caught by the next assertion instead.
  if (image == nullptr) GTEST_SKIP() << name << ".img was not built (--large)";
  ASSERT_EQ(image->result, kOk);
  EXPECT_TRUE(image->messages.Shown().empty());
  auto& drive = image->drive;

  const auto records = test::AllRecords(drive);
  // A deleted and a live record can share a path, so one key may hold several entries. The
  // pointers refer into `records`, which must stay unchanged while they are used.
  std::multimap<std::string, const test::RecordEntry*> byPath;
  for (const auto& r : records) byPath.emplace(r.path, &r);

  int deletedChecked = 0, liveChecked = 0;
  for (const TruthRow& row : test::ReadTruth(name)) {
    SCOPED_TRACE(row.state + " " + row.path);
    const bool deleted = row.state == "deleted";
    const test::RecordEntry* entry = nullptr;
    // Picks the record whose in-use flag agrees with the row's state; if several agree, the last
    // one wins.
    for (auto [it, end] = byPath.equal_range(row.path); it != end; ++it)
      if (it->second->inUse != deleted) entry = it->second;
    ASSERT_NE(entry, nullptr) << "no record has this path";
    EXPECT_EQ(entry->folder, row.kind == "dir");

    FileDetail detail;
    if (deleted) {
      ASSERT_EQ(drive.GetFileDetail(entry->index, &detail, true), kOk);
      // The substring keeps its leading slash, which is why one is put before the name.
      EXPECT_EQ("/" + detail.name, row.path.substr(row.path.rfind('/')));
      EXPECT_EQ(detail.path, ParentOf(row.path));
      EXPECT_EQ(detail.IsFolder(), row.kind == "dir");
      if (row.kind == "file") {
        EXPECT_EQ(detail.size, row.size);
        EXPECT_EQ(detail.compressed, row.Tagged("compressed"));
        EXPECT_EQ(detail.sparse, row.Tagged("sparse"));
      }
      ++deletedChecked;
    } else {
      // GetFileDetail must refuse a live record, even though AllRecords could list it through
      // GetRecordDetail.
      EXPECT_EQ(drive.GetFileDetail(entry->index, &detail, true), kResultRecordUnusable) << "in use";
      ++liveChecked;
    }
    // "times=C/M/A": the times the builder set, Unix seconds.
    if (const auto at = row.notes.find("times="); deleted && at != std::string::npos) {
      unsigned long long c = 0, m = 0, a = 0;
      ASSERT_EQ(std::sscanf(row.notes.c_str() + at + 6, "%llu/%llu/%llu", &c, &m, &a), 3);
      // One second is 10,000,000 ticks, so a manifest time of 1 becomes 116444736010000000.
      EXPECT_EQ(detail.creationTime, c * 10000000 + kUnixEpochAsFileTime);
      EXPECT_EQ(detail.modificationTime, m * 10000000 + kUnixEpochAsFileTime);
      EXPECT_EQ(detail.accessTime, a * 10000000 + kUnixEpochAsFileTime);
    }
    if (row.kind != "file") continue;

    // Live records are read the same way: their data tests the readers too.
    int result;
    const auto data = test::CopyData(drive, entry->index, &result);
    ASSERT_EQ(result, kOk);
    if (row.Tagged("partly-overwritten") || row.Tagged("reused")) {
      // The record still gives the old size, while the clusters now hold other bytes.
      EXPECT_EQ(data.size(), row.size);
      EXPECT_NE(data, Content(name, row.path)) << "the manifest says another file took its clusters";
    } else {
      EXPECT_TRUE(data == Content(name, row.path)) << "the bytes differ";
    }

    std::vector<NamedStream> streams;
    ASSERT_EQ(drive.ListNamedStreams(entry->index, &streams), kOk);
    const auto expected = row.Streams();
    // Equal counts plus a successful read of each expected name leave no room for an unlisted
    // extra stream.
    ASSERT_EQ(streams.size(), expected.size());
    for (const auto& stream : expected) {
      MemorySink sink;
      ASSERT_EQ(drive.CopyNamedStream(entry->index, stream, sink, nullptr), kOk) << stream;
      EXPECT_EQ(sink.bytes(), Content(name, row.path + ":" + stream)) << stream;
    }
  }
  // Without these two checks, a manifest with no rows of one state would pass unnoticed.
  EXPECT_GT(deletedChecked, 0);
  EXPECT_GT(liveChecked, 0);
}

INSTANTIATE_TEST_SUITE_P(Images, NtfsFixtureTest,
                         ::testing::Values("ntfs", "ntfs-512", "ntfs-4k-records", "ntfs-2m-clusters", "ntfs-many"),
                         [](const auto& param) {
                           // GoogleTest doesn't accept '-' in parameter names, so
                           // "ntfs-4k-records" runs as "ntfs_4k_records".
                           std::string n = param.param;
                           for (auto& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
}  // namespace tovane
