// The commands on exFAT volumes made by mkfs.exfat and exfat-fuse
// (build_exfat_fixtures.sh), driven as the window drives them: the rows of
// both scans against what the fixture deleted, recovery of every row into
// rebuilt trees with its times, and the wipe on a copy.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sys/stat.h>

#include "command_rig.h"
#include "platform/le_reader.h"
#include "platform/local_time.h"
#include "platform/sha256.h"

namespace tovane::test {
namespace {

const char* const kImages[] = {"exfat-4k.img", "exfat-512.img", "exfat-128k.img", "exfat-4kn.img"};

// "/A/B/c" as the folder and name columns of its row.
std::pair<std::string, std::string> RowOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string folder = "X:\\" + path.substr(1, slash == 0 ? 0 : slash - 1);
  for (char& c : folder)
    if (c == '/') c = '\\';
  return {folder, path.substr(slash + 1)};
}

std::multiset<std::pair<std::string, std::string>> Listed(CommandRig& rig) {
  std::multiset<std::pair<std::string, std::string>> listed;
  for (const auto& row : rig.list.Rows()) listed.insert({row.cells[kColFolder], row.cells[kColName]});
  return listed;
}

std::string Unknown() { return "X:\\" + UiString(kStrUnknown); }

// Where a cluster lies in an image, from its boot sector.
uint64_t ClusterOffset(const std::vector<uint8_t>& image, uint32_t cluster) {
  const uint32_t sectorShift = image[108];
  return (uint64_t{LoadU32(&image[88])} + (uint64_t{cluster - 2} << image[109])) << sectorShift;
}

// The volume offset of a row's file entry; the set's secondaries follow it.
uint64_t SetOffset(const std::vector<uint8_t>& image, const FoundEntry& entry) {
  const auto& key = std::get<ExfatSetKey>(entry.key);
  return ClusterOffset(image, key.setCluster) + key.setOffset;
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(U8Path(path), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ExfatCommands : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { ASSERT_TRUE(std::filesystem::exists(U8Path(FixturePath(GetParam())))) << GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Volumes, ExfatCommands, ::testing::ValuesIn(kImages), [](const auto& param) {
  std::string name = param.param;
  name.resize(name.size() - 4);
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
});

// The directory scan lists every deleted entry with data under its folder;
// the free-cluster offer, taken, adds the orphans under <不明>.
TEST_P(ExfatCommands, ScansListWhatWasDeleted) {
  CommandRig rig(FixturePath(GetParam()));
  rig.messages->SetDefault(Answer::Cancel);
  rig.Scan();
  EXPECT_EQ(rig.dialog->LastScanOutcome(), ScanOutcome::Completed);
  EXPECT_EQ(rig.Scanned(), FileSystemKind::ExFat);
  const auto shown = rig.messages->Shown();
  ASSERT_EQ(shown.size(), 1u) << "only the offer: " << shown.front().text;
  EXPECT_EQ(shown[0].kind, MessageKind::FreeClusterOffer);
  EXPECT_EQ(shown[0].text, UiString(kStrFreeClusterOffer));

  std::multiset<std::pair<std::string, std::string>> expected, orphans;
  for (const auto& t : ReadTruth(GetParam())) {
    if (t.state != "deleted" || (t.kind == "file" && t.size == 0) || t.Tagged("slot-reused")) continue;
    if (t.Tagged("orphan")) {
      orphans.insert({Unknown(), RowOf(t.path).second});
    } else {
      expected.insert(RowOf(t.path));
    }
  }
  EXPECT_EQ(Listed(rig), expected);
  for (const auto& row : rig.list.Rows()) {
    const FoundEntry entry = rig.Store().Get(row.entry);
    ASSERT_TRUE(std::holds_alternative<ExfatSetKey>(entry.key)) << entry.name;
    EXPECT_EQ(std::get<ExfatSetKey>(entry.key).setOffset % 32, 0u);
  }

  rig.messages->SetDefault(Answer::Ok);
  rig.Scan();
  expected.insert(orphans.begin(), orphans.end());
  EXPECT_EQ(Listed(rig), expected);
}

// Every row selected: every deleted file comes out byte for byte, inside
// its rebuilt folders where a folder was deleted with it; the image is not
// written; the files whose clusters were guessed are named at the end.
TEST_P(ExfatCommands, RecoveryOfEveryRowRebuildsTheTrees) {
  const std::string image = FixturePath(GetParam());
  const std::string before = Sha256OfFile(image);
  TempDir dir;
  CommandRig rig(image);
  rig.messages->SetDefault(Answer::Ok);
  rig.Scan();
  ASSERT_GT(rig.list.RowCount(), 0);
  std::set<std::string> guessedRows;
  for (const auto& row : rig.list.Rows())
    if (row.cells[kColType].ends_with(UiFormat(kStrNoteDataGuessed, {""})))
      guessedRows.insert(row.cells[kColFolder] + "\\" + row.cells[kColName]);

  std::map<std::string, uint64_t> manifest;
  rig.dialog->SetRecoveredCallback([&](const RecoveredFile& f) { manifest[f.output] = f.size; });
  rig.list.SelectAll();
  const std::string out = dir.file("out");
  std::filesystem::create_directories(U8Path(out));
  rig.folders.Queue(out);
  ASSERT_EQ(rig.Recover(), 0);
  EXPECT_TRUE(rig.messages->WasShown(UiString(kStrRecoveryDone)));

  std::multimap<std::string, std::string> written;  // hash -> path, '/' between its names
  for (const auto& entry : std::filesystem::recursive_directory_iterator(U8Path(out))) {
    if (!entry.is_regular_file()) continue;
    const std::string path = PathText(entry.path());
    const std::u8string generic = entry.path().generic_u8string();
    written.emplace(Sha256OfFile(path), std::string(generic.begin(), generic.end()));
    EXPECT_EQ(manifest.count(path), 1u) << path;
  }
  for (const auto& t : ReadTruth(GetParam())) {
    if (t.state != "deleted" || t.kind != "file" || t.size == 0) continue;
    const auto [from, to] = written.equal_range(t.sha256);
    ASSERT_NE(from, to) << "not recovered intact: " << t.path;
    if (!t.Tagged("tree3")) continue;
    // Below the live folder it was deleted from, as it was.
    const std::string tail = t.path.substr(t.path.find('/', 1));
    bool inTree = false;
    for (auto it = from; it != to; ++it) inTree |= it->second.ends_with(tail);
    EXPECT_TRUE(inTree) << t.path;
  }

  // One message names the guessed files, as their rows did.
  std::vector<std::string> guessedMessages;
  const std::string head = UiFormat(kStrExfatDataGuessed, {std::to_string(guessedRows.size()), ""});
  for (const auto& m : rig.messages->Shown())
    if (m.text.rfind(head, 0) == 0) guessedMessages.push_back(m.text.substr(head.size()));
  if (guessedRows.empty()) {
    EXPECT_TRUE(guessedMessages.empty());
  } else {
    ASSERT_EQ(guessedMessages.size(), 1u);
    for (const auto& name : guessedRows) EXPECT_NE(guessedMessages[0].find(name), std::string::npos) << name;
  }
  EXPECT_EQ(Sha256OfFile(image), before) << "recovery wrote to the scanned image";
}

TEST(ExfatCommandTest, FragmentedFileWithoutItsChainIsMarkedAndNamedAfterRecovery) {
  CommandRig rig(FixturePath("exfat-4k.img"));
  rig.messages->SetDefault(Answer::Cancel);
  rig.Scan();
  // exfat-fuse cleared b's chain; c's and d's were put back, and the
  // contiguous file needs none.
  const int b = rig.FindRow("deleted b.bin");
  const int c = rig.FindRow("deleted c.bin");
  const int contiguous = rig.FindRow("contiguous deleted.bin");
  ASSERT_GE(b, 0);
  ASSERT_GE(c, 0);
  ASSERT_GE(contiguous, 0);
  const std::string plain = rig.list.Cell(c, kColType);
  EXPECT_EQ(rig.list.Cell(b, kColType), UiFormat(kStrNoteDataGuessed, {plain}));
  EXPECT_EQ(rig.list.Cell(contiguous, kColType), plain);

  TempDir dir;
  rig.list.Select(b);
  rig.list.Select(c);
  rig.folders.Queue(PathText(dir.path()));
  rig.messages->SetDefault(Answer::Ok);
  ASSERT_EQ(rig.Recover(), 0);
  EXPECT_TRUE(rig.messages->WasShown(UiFormat(kStrExfatDataGuessed, {"1", "X:\\Fragments\\deleted b.bin"})));
}

#ifndef _WIN32
// The three times of a file entry reach the recovered file: the instant
// where the stamp has its UTC offset, the local time where it has none,
// with the 10 ms fields (POSIX keeps no creation time).
TEST(ExfatCommandTest, RecoveredFilesCarryTheirTimes) {
  TempDir dir;
  CommandRig rig(FixturePath("exfat-4k.img"));
  rig.messages->SetDefault(Answer::Cancel);
  rig.Scan();
  ASSERT_EQ(rig.SelectByName("dated.txt"), 1);
  rig.folders.Queue(PathText(dir.path()));
  ASSERT_EQ(rig.Recover(), 0);
  struct stat st {};
  ASSERT_EQ(stat(dir.file("dated.txt").c_str(), &st), 0);
  // Written as 2019-03-04 05:06:07.89 without an offset: this machine's
  // local time.
  uint64_t modified = 0;
  ASSERT_TRUE(LocalToFileTime(CalendarTime{2019, 3, 4, 5, 6, 7}, &modified));
  EXPECT_EQ(st.st_mtim.tv_sec, static_cast<time_t>(modified / kFileTimeTicksPerSecond - kFileTimeUnixEpochSeconds));
  EXPECT_EQ(st.st_mtim.tv_nsec, 890000000);
  // 2018-12-31 23:59:58 at -05:00.
  EXPECT_EQ(st.st_atim.tv_sec, 1546318798);
  EXPECT_EQ(st.st_atim.tv_nsec, 0);
}
#endif

// A selected folder takes the rows listed inside it along, children first;
// the rows leave the list, a new scan lists the rest, and every byte that
// changed is a zero or an entry type that lost its in-use bit.
TEST(ExfatCommandTest, WipeTakesAFolderWithTheRowsInsideIt) {
  TempDir dir;
  const std::string copy = CopyFixture(dir, "exfat-4k.img");
  const std::vector<uint8_t> before = ReadAll(copy);
  CommandRig rig(copy);
  rig.messages->SetDefault(Answer::Ok);
  rig.Scan();
  auto remaining = Listed(rig);
  const size_t count = remaining.size();
  ASSERT_EQ(rig.SelectByName("Old Tree"), 1);
  ASSERT_EQ(rig.SelectByName("deleted c.bin"), 1);
  const std::string treeFolder = "X:\\Projects\\Old Tree";
  for (auto it = remaining.begin(); it != remaining.end();) {
    const bool wiped = it->second == "Old Tree" || it->second == "deleted c.bin" || it->first.starts_with(treeFolder);
    it = wiped ? remaining.erase(it) : std::next(it);
  }
  ASSERT_EQ(count - remaining.size(), 7u) << "the tree's six rows and c";

  ASSERT_EQ(rig.Wipe(), 0);
  EXPECT_TRUE(rig.scanButton.IsEnabled() && rig.recoveryButton.IsEnabled() && rig.wipeButton.IsEnabled());
  EXPECT_EQ(Listed(rig), remaining);
  rig.Scan();
  EXPECT_EQ(Listed(rig), remaining);

  const std::vector<uint8_t> after = ReadAll(copy);
  ASSERT_EQ(after.size(), before.size());
  size_t changed = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] == before[i]) continue;
    ++changed;
    const bool typeByte = i % 32 == 0 && after[i] == (before[i] & 0x7F);
    ASSERT_TRUE(after[i] == 0 || typeByte) << "byte " << i;
  }
  EXPECT_GT(changed, 0u);
  for (const char* path : {"/Fragments/deleted c.bin", "/Projects/Old Tree/Level Two/level two.bin"}) {
    const auto content = ReadAll(FixturePath(std::string("exfat-4k.content") + path));
    ASSERT_FALSE(content.empty());
    EXPECT_EQ(std::search(after.begin(), after.end(), content.begin(), content.end()), after.end()) << path;
  }
#ifndef _WIN32
  const std::string fsck = RunCommand("fsck.exfat -n " + Quote(copy) + " 2>&1; echo exit=$?");
  EXPECT_NE(fsck.find("exit=0"), std::string::npos) << fsck;
#endif
}

// After the scan a listed set was taken back into use (as an undelete by
// another program would): its wipe writes nothing and says so, the other
// rows are wiped. A set whose first cluster changed is refused by recovery
// as a volume that changed.
TEST(ExfatCommandTest, SetsThatChangedAfterTheScanAreLeftAlone) {
  TempDir dir;
  const std::string copy = CopyFixture(dir, "exfat-4k.img");
  CommandRig rig(copy);
  rig.messages->SetDefault(Answer::Cancel);
  rig.Scan();
  const int taken = rig.FindRow("vdl.bin");
  const int moved = rig.FindRow("dated.txt");
  const int other = rig.FindRow("contiguous deleted.bin");
  ASSERT_GE(taken, 0);
  ASSERT_GE(moved, 0);
  ASSERT_GE(other, 0);

  std::vector<uint8_t> image = ReadAll(copy);
  const uint64_t takenAt = SetOffset(image, rig.Entry(taken));
  const uint32_t entries = 1u + image[takenAt + 1];
  for (uint32_t k = 0; k < entries; ++k) image[takenAt + 32 * k] |= 0x80;
  const uint64_t movedAt = SetOffset(image, rig.Entry(moved));
  image[movedAt + 32 + 20] ^= 0x01;  // the stream entry's first cluster
  WriteAll(copy, image);

  const std::string out = dir.file("out");
  std::filesystem::create_directories(U8Path(out));
  rig.list.Select(moved);
  rig.folders.Queue(out);
  EXPECT_EQ(rig.Recover(), 1);
  EXPECT_EQ(rig.messages->Shown().back().text, "dated.txt: " + UiString(kStrResultVolumeChanged));
  EXPECT_TRUE(std::filesystem::is_empty(U8Path(out)));

  for (int r = 0; r < rig.list.RowCount(); ++r) rig.list.Select(r, r == taken || r == other);
  const std::string listedTaken = rig.list.Cell(taken, kColFolder) + "\\" + rig.list.Cell(taken, kColName);
  rig.messages->SetDefault(Answer::Ok);
  EXPECT_EQ(rig.Wipe(), 1);
  EXPECT_TRUE(rig.messages->WasShown(UiFormat(kStrExfatWipeNotThere, {listedTaken})));
  EXPECT_GE(rig.FindRow("vdl.bin"), 0) << "its row stays";
  EXPECT_LT(rig.FindRow("contiguous deleted.bin"), 0);
  const std::vector<uint8_t> after = ReadAll(copy);
  EXPECT_TRUE(std::equal(after.begin() + static_cast<ptrdiff_t>(takenAt),
                         after.begin() + static_cast<ptrdiff_t>(takenAt + 32 * entries),
                         image.begin() + static_cast<ptrdiff_t>(takenAt)))
      << "nothing written over the set in use";
}

TEST(ExfatCommandTest, NameFilterAppliesToBothScans) {
  CommandRig rig(FixturePath("exfat-4k.img"));
  rig.filterBox.SetText("CHILD");
  rig.messages->SetDefault(Answer::Ok);
  rig.Scan();
  std::multiset<std::pair<std::string, std::string>> expected{{Unknown(), "child one.txt"},
                                                              {Unknown(), "child two.bin"}};
  EXPECT_EQ(Listed(rig), expected);
  rig.filterBox.SetText("level");
  rig.Scan();
  EXPECT_EQ(rig.list.RowCount(), 5) << "level one, Level Two, level two, Level Three, level three";
}

// An exFAT volume whose boot regions both fail their checksum is damaged,
// not unknown: the FAT engine's message does not come.
TEST(ExfatCommandTest, DamagedBootRegionsEndTheScanWithTheirOwnMessage) {
  TempDir dir;
  const std::string copy = CopyFixture(dir, "exfat-4k.img");
  std::vector<uint8_t> image = ReadAll(copy);
  const size_t sector = size_t{1} << image[108];
  image[sector + 100] ^= 0xFF;       // an extended boot sector of the main region
  image[13 * sector + 100] ^= 0xFF;  // and of the backup
  WriteAll(copy, image);
  CommandRig rig(copy);
  rig.Scan();
  EXPECT_EQ(rig.dialog->LastScanOutcome(), ScanOutcome::Failed);
  ASSERT_EQ(rig.messages->Shown().size(), 1u);
  EXPECT_EQ(rig.messages->Shown()[0].text, UiString(kStrResultVolumeDamaged));
  EXPECT_EQ(rig.list.RowCount(), 0);
  EXPECT_EQ(rig.Scanned(), FileSystemKind::Unknown);
}

// Cancel while the free-cluster offer is up: the engine's scan sees the
// stop at once, and the rows of the directory scan stay.
TEST(ExfatCommandTest, CancelReachesTheFreeClusterScan) {
  auto gate = std::make_unique<GateMessages>(UiString(kStrFreeClusterOffer));
  GateMessages* gatePtr = gate.get();
  CommandRig rig(FixturePath("exfat-4k.img"), std::move(gate));
  rig.messages->SetDefault(Answer::Ok);
  rig.dialog->OnScanButton();
  gatePtr->WaitUntilReached();
  const int listed = rig.list.RowCount();
  rig.dialog->OnScanButton();
  EXPECT_EQ(rig.scanButton.Caption(), UiString(kStrStopping));
  gatePtr->Release();
  rig.dialog->WaitForWorker();
  EXPECT_EQ(rig.dialog->LastScanOutcome(), ScanOutcome::Stopped);
  EXPECT_GT(listed, 0);
  EXPECT_EQ(rig.list.RowCount(), listed);
  for (const auto& row : rig.list.Rows()) EXPECT_NE(row.cells[kColFolder], Unknown());
}

}  // namespace
}  // namespace tovane::test
