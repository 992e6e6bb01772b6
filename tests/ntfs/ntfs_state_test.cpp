// The state of deleted records' data on the volumes build_fixtures.sh makes:
// as the manifest says (its states are checked against The Sleuth Kit), and
// the same whether the scan judges a record while the MFT streams past,
// recovery asks GetFileDetail, or the full scan finds the record where it
// lies.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "ui/event_messages.h"
#include "ntfs_fixture_support.h"

namespace tovane {
namespace {

using test::TruthRow;

struct Collected : DeletedRecordSink {
  std::map<uint32_t, FileDetail> details;
  FolderTable folders;
  void OnRecord(uint32_t index, const FileDetail& detail) override { details[index] = detail; }
};

// The value of the manifest's "NAME=" tag, or `otherwise`.
std::string Tag(const TruthRow& row, const std::string& name, const std::string& otherwise = {}) {
  std::stringstream s(row.notes);
  for (std::string t; std::getline(s, t, ',');)
    if (t.rfind(name + "=", 0) == 0) return t.substr(name.size() + 1);
  return otherwise;
}

class NtfsStateTest : public ::testing::TestWithParam<std::string> {};

TEST_P(NtfsStateTest, DeletedRecordsHaveTheManifestsStatesWhicheverWayTheyAreRead) {
  const std::string name = GetParam();
  auto image = test::LoadImage(test::FixturePath(name + ".img"));
  ASSERT_NE(image, nullptr) << name << ".img is missing";
  ASSERT_EQ(image->result, kOk);
  auto& drive = image->drive;
  Collected scanned;
  ASSERT_EQ(drive.ScanDeleted(scanned, scanned.folders, nullptr, nullptr), kOk);
  ASSERT_TRUE(drive.Allocation().Loaded());

  std::multimap<std::string, test::RecordEntry> byPath;
  for (const auto& r : test::AllRecords(drive)) byPath.emplace(r.path, r);
  int checked = 0;
  for (const TruthRow& row : test::ReadTruth(name)) {
    const std::string state = Tag(row, "state");
    if (row.state != "deleted" || state.empty()) continue;
    SCOPED_TRACE(row.path);
    const test::RecordEntry* entry = nullptr;
    for (auto [it, end] = byPath.equal_range(row.path); it != end; ++it)
      if (!it->second.inUse) entry = &it->second;
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(scanned.details.count(entry->index), 1u) << "not listed";
    const Recoverability& got = scanned.details[entry->index].recoverability;
    EXPECT_STREQ(RecoverStateKey(got.state), state.c_str());
    EXPECT_EQ(got.overwrittenBytes, std::stoull(Tag(row, "overwritten", "0")));
    EXPECT_FALSE(got.sequenceSkipped || got.ranOffEnd) << "NTFS knows where its data lies";

    FileDetail asked;
    ASSERT_EQ(drive.GetFileDetail(entry->index, &asked, false), kOk);
    EXPECT_EQ(asked.recoverability, got) << "recovery's question";
    Recoverability again;
    ASSERT_EQ(drive.RecoverabilityOf(RecordPlace{entry->index}, &again), kOk);
    EXPECT_EQ(again, got);

    // The record as the full scan finds it: its bytes where they lie.
    uint64_t at = 0;
    ASSERT_TRUE(drive.LocateRecord(entry->index, &at));
    std::vector<uint8_t> raw(drive.RecordSize());
    ASSERT_EQ(image->volume->ReadAt(at, raw.data(), raw.size()), kOk);
    FileDetail found;
    ASSERT_EQ(drive.DetailOfFoundRecord(raw, &found), kOk);
    EXPECT_EQ(found.recoverability, got) << "the full scan's reading";
    ++checked;
  }
  EXPECT_GT(checked, 0) << "no state in the manifest";
}

// What RecordStreams names (the clusters `show` draws, and whose live
// owners it finds) is what recovery reads and the state is judged by: no
// cluster past the initialized size, none in use where the state is
// intact, and the owners the manifest names where it is not.
TEST_P(NtfsStateTest, StreamsNameTheClustersRecoveryReads) {
  const std::string name = GetParam();
  auto image = test::LoadImage(test::FixturePath(name + ".img"));
  ASSERT_NE(image, nullptr) << name << ".img is missing";
  ASSERT_EQ(image->result, kOk);
  auto& drive = image->drive;
  Collected scanned;
  ASSERT_EQ(drive.ScanDeleted(scanned, scanned.folders, nullptr, nullptr), kOk);
  const auto records = test::AllRecords(drive);
  std::map<uint64_t, std::string> paths;
  for (const auto& r : records) paths[r.index] = r.path;
  const AllocationMap& map = drive.Allocation();
  int checked = 0;
  for (const TruthRow& row : test::ReadTruth(name)) {
    const std::string state = Tag(row, "state");
    if (row.state != "deleted" || state.empty()) continue;
    SCOPED_TRACE(row.path);
    const auto entry = std::find_if(records.begin(), records.end(),
                                    [&](const test::RecordEntry& r) { return r.path == row.path && !r.inUse; });
    ASSERT_NE(entry, records.end());
    std::vector<RecordStream> streams;
    ASSERT_EQ(drive.RecordStreams(RecordPlace{entry->index}, &streams), kOk);
    std::vector<ClusterRun> used;
    for (const RecordStream& s : streams) {
      const uint64_t limit = StreamReadLimit(s.layout.flags, s.layout.dataSize, s.layout.initializedSize);
      const uint64_t needed = (limit + drive.ClusterSize() - 1) / drive.ClusterSize();
      for (const DataRun& run : s.layout.runs) {
        EXPECT_LE(run.vcn + run.length, needed) << "a cluster past what recovery reads";
        if (run.sparse) continue;
        for (uint64_t c = run.lcn; c < run.lcn + run.length; ++c)
          if (map.InUse(c)) used.push_back({c, 1});
      }
    }
    EXPECT_EQ(used.empty(), state == "intact");
    std::set<std::string> owners, tagged;
    std::vector<CNTFSDrive::ClusterOwner> found;
    if (!used.empty()) {
      ASSERT_EQ(drive.FindClusterOwners(used, &found), kOk);
    }
    for (const auto& o : found) owners.insert(paths[o.record]);
    std::stringstream tags(row.notes);
    for (std::string t; std::getline(tags, t, ',');)
      if (t.rfind("owner=", 0) == 0) tagged.insert(t.substr(6));
    EXPECT_EQ(owners, tagged);
    if (row.Tagged("initsize")) {
      // The clusters past its initialized size are another file's now
      // (taken-past-init, checked with The Sleuth Kit): its bytes are whole.
      EXPECT_FALSE(Tag(row, "taken-past-init").empty());
      int result = -1;
      const auto bytes = test::CopyData(drive, entry->index, &result);
      ASSERT_EQ(result, kOk);
      EXPECT_EQ(bytes, test::ReadAll(test::FixturePath(name + ".content") + row.path));
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Images, NtfsStateTest, ::testing::Values("ntfs", "ntfs-overwrite"),
                         [](const auto& param) {
                           std::string n = param.param;
                           for (auto& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

TEST(NtfsStateTest, AnUnreadableBitmapLeavesTheStatesUnknownAndTheScanGoesOn) {
  const std::string path = test::FixturePath("ntfs-overwrite.img");
  auto probe = test::LoadImage(path);
  ASSERT_NE(probe, nullptr);
  ASSERT_EQ(probe->result, kOk);
  uint64_t bitmapRecord = 0;
  ASSERT_TRUE(probe->drive.LocateRecord(6, &bitmapRecord));
  // Record 6 ($Bitmap) wiped in a copy of the volume.
  auto bytes = test::ReadAll(path);
  std::fill_n(bytes.begin() + static_cast<ptrdiff_t>(bitmapRecord), probe->drive.RecordSize(), uint8_t{0});
  CNTFSDrive drive;
  ScriptedMessages messages;
  EventMessages events(&messages);
  drive.SetEventSink(&events);
  drive.SetVolumeHandle(std::make_shared<MemoryVolume>(std::move(bytes)));
  drive.SetVolumeOrigin(0, 512, false);
  uint32_t records = 0;
  ASSERT_EQ(drive.Initialize(&records), kOk);
  Collected scanned;
  ASSERT_EQ(drive.ScanDeleted(scanned, scanned.folders, nullptr, nullptr), kOk);
  EXPECT_FALSE(drive.Allocation().Loaded());
  ASSERT_FALSE(scanned.details.empty());
  for (const auto& [index, detail] : scanned.details)
    EXPECT_EQ(detail.recoverability.state, RecoverState::Unknown) << detail.name << " is said to be known";
}

}  // namespace
}  // namespace tovane
