#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>

#include "command_rig.h"
#include "platform/local_time.h"
#include "platform/sha256.h"
#include "session/output_names.h"

namespace tovane::test {
namespace {

bool HasImages() { return std::filesystem::exists(U8Path(FixturePath("ntfs.img"))); }

std::string FileSha(const std::filesystem::path& path) { return Sha256OfFile(PathText(path)); }

// Every regular file below `root` by content hash.
std::multimap<std::string, std::filesystem::path> FilesByHash(const std::filesystem::path& root) {
  std::multimap<std::string, std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.emplace(FileSha(entry.path()), entry.path());
  return files;
}

// Deleted files whose data the volume still holds whole.
std::vector<TruthRow> IntactDeletedFiles(const std::string& image) {
  std::vector<TruthRow> rows;
  for (const auto& row : ReadTruth(image))
    if (row.state == "deleted" && row.kind == "file" && !row.Tagged("reused") &&
        !row.Tagged("partly-overwritten") && !row.Tagged("empty"))
      rows.push_back(row);
  return rows;
}

class RecoverEverything : public ::testing::TestWithParam<const char*> {};

// Every deleted file whose data is intact comes out byte for byte, deleted
// folders come out with their children, and the image is not written.
TEST_P(RecoverEverything, ByteIdenticalWithFolderTrees) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  const std::string image = GetParam();
  TempDir dir;
  // The image is opened read-only; its hash shows that nothing was written
  // (not for the 2 GiB sparse image, where hashing would dominate).
  const std::string path = FixturePath(image);
  const bool small = std::filesystem::file_size(U8Path(path)) < (64u << 20);
  const std::string before = small ? Sha256OfFile(path) : std::string();
  CommandRig rig(path);
  rig.messages->SetDefault(Answer::Cancel);  // no slower scan
  rig.Scan();
  ASSERT_GT(rig.list.RowCount(), 0);

  // Only the folders are selected: every file comes out inside its
  // folder, or directly for the rows in live folders.
  const std::string out = dir.file("out");
  std::filesystem::create_directories(U8Path(out));
  std::set<std::string> deletedFolders;
  for (const auto& row : ReadTruth(image))
    if (row.state == "deleted" && row.kind == "dir") deletedFolders.insert(row.path);
  for (int r = 0; r < rig.list.RowCount(); ++r) rig.list.Select(r);
  rig.folders.Queue(out);
  rig.messages->SetDefault(Answer::Ok);  // overwrite: a child listed twice
  ASSERT_EQ(rig.Recover(), 0);
  EXPECT_TRUE(rig.messages->WasShown(UiString(kStrRecoveryDone)));
  ASSERT_EQ(rig.folders.shown().size(), 1u);
  EXPECT_EQ(rig.folders.shown()[0], out);

  const auto files = FilesByHash(U8Path(out));
  for (const auto& row : IntactDeletedFiles(image)) {
    EXPECT_GT(files.count(row.sha256), 0u) << "not recovered intact: " << row.path << " (" << row.notes << ")";
  }
  // Named streams come out beside their file, as "name:stream" here.
  for (const auto& row : IntactDeletedFiles(image)) {
    for (const std::string& stream : row.Streams()) {
      const std::string tag = "streamsha:" + stream + "=";
      const size_t at = row.notes.find(tag);
      ASSERT_NE(at, std::string::npos) << row.notes;
      const std::string sha = row.notes.substr(at + tag.size(), 64);
      const std::string name = row.path.substr(row.path.rfind('/') + 1);
      const std::string written = Sha256OfFile(out + "/" + name + ":" + stream);
#ifdef _WIN32
      // A destination without alternate streams (Wine's) gets a message
      // naming the stream instead.
      if (written.empty()) {
        bool named = false;
        for (const auto& m : rig.messages->Shown()) named |= m.text.find(stream) != std::string::npos;
        EXPECT_TRUE(named) << row.path << ":" << stream;
        continue;
      }
#endif
      EXPECT_EQ(written, sha) << row.path << ":" << stream;
    }
  }
  // A file of a deleted tree is inside its rebuilt folders too.
  for (const auto& row : IntactDeletedFiles(image)) {
    if (!row.Tagged("tree3")) continue;
    bool found = false;
    for (auto [it, end] = files.equal_range(row.sha256); it != end; ++it) {
      const std::u8string generic = it->second.generic_u8string();
      const std::string written(generic.begin(), generic.end());
      std::string tail = row.path.substr(row.path.find('/', 1));  // below the live parent
      // A deleted 8.3 name has lost its first letter to the deletion mark.
      if (row.Tagged("shortonly")) tail.replace(tail.rfind('/') + 1, 1, "$");
      if (written.size() >= tail.size() && written.compare(written.size() - tail.size(), tail.size(), tail) == 0)
        found = true;
    }
    EXPECT_TRUE(found) << "not rebuilt in its folders: " << row.path;
  }
  if (small) {
    EXPECT_EQ(Sha256OfFile(path), before) << "recovery wrote to the scanned image";
  }
}

INSTANTIATE_TEST_SUITE_P(Images, RecoverEverything,
                         ::testing::Values("ntfs.img", "ntfs-512.img", "ntfs-4k-records.img", "ntfs-2m-clusters.img", "fat12.img",
                                           "fat16.img", "fat32.img", "fat16-4k.img", "fat32-bigclus.img"));

TEST(RecoveryCommandTest, NothingSelectedOrFolderCancelled) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  CommandRig rig(FixturePath("ntfs.img"));
  rig.messages->SetDefault(Answer::Cancel);
  rig.Scan();
  const size_t shownAfterScan = rig.messages->Shown().size();
  EXPECT_EQ(rig.Recover(), 1);
  EXPECT_EQ(rig.folders.asked(), 0);
  ASSERT_EQ(rig.messages->Shown().size(), shownAfterScan + 1);
  EXPECT_EQ(rig.messages->Shown().back().text, UiString(kStrChooseRecover));

  rig.list.Select(0);
  EXPECT_EQ(rig.Recover(), 1);  // the folder chooser answers Cancel
  EXPECT_EQ(rig.folders.asked(), 1);
  EXPECT_EQ(rig.messages->Shown().size(), shownAfterScan + 1) << "a cancelled choice shows nothing";
  EXPECT_TRUE(rig.scanButton.IsEnabled() && rig.recoveryButton.IsEnabled() && rig.wipeButton.IsEnabled());
}

TEST(RecoveryCommandTest, OverwriteQuestionAnsweredBothWays) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  TempDir dir;
  CommandRig rig(FixturePath("ntfs.img"));
  rig.messages->SetDefault(Answer::Cancel);
  rig.Scan();
  ASSERT_EQ(rig.SelectByName("deleted tiny.txt"), 1);
  ASSERT_EQ(rig.SelectByName("deleted report.pdf"), 1);
  const std::string out = dir.file("out");
  std::filesystem::create_directories(U8Path(out));
  const std::string existing = out + "/deleted tiny.txt";
  std::ofstream(U8Path(existing)) << "keep me";

  // Cancel ends the whole run: the file keeps its content, no later row is
  // written, and there is no end message.
  rig.folders.Queue(out);
  rig.messages->Queue(Answer::Cancel);
  EXPECT_EQ(rig.Recover(), 1);
  EXPECT_EQ(ReadAll(existing).size(), 7u);
  EXPECT_FALSE(std::filesystem::exists(U8Path(out + "/deleted report.pdf")));
  EXPECT_FALSE(rig.messages->WasShown(UiString(kStrRecoveryDone)));
  EXPECT_EQ(rig.messages->Shown().back().text, UiString(kStrOverwrite) + "deleted tiny.txt");

  // OK replaces it.
  rig.folders.Queue(out);
  rig.messages->Queue(Answer::Ok);
  EXPECT_EQ(rig.Recover(), 0);
  EXPECT_EQ(ReadAll(existing).size(), 25u);
  EXPECT_TRUE(std::filesystem::exists(U8Path(out + "/deleted report.pdf")));
}

TEST(RecoveryCommandTest, NamesLoseQuestionMarksAndSeparators) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  TempDir dir;
  CommandRig rig(FixturePath("fat16.img"));
  rig.messages->SetDefault(Answer::Cancel);
  rig.Scan();
  ASSERT_GT(rig.list.RowCount(), 2);
  int file = -1;
  for (int r = 0; r < rig.list.RowCount() && file < 0; ++r)
    if (!rig.list.Cell(r, kColSize).empty()) file = r;
  ASSERT_GE(file, 0);
  // The user renamed the row; the name must still name one file inside
  // the destination.
  rig.Rename(file, "../a?b/c.txt");
  rig.list.Select(file);
  const std::string out = dir.file("out");
  std::filesystem::create_directories(U8Path(out));
  rig.folders.Queue(out);
  EXPECT_EQ(rig.Recover(), 0);
  EXPECT_TRUE(std::filesystem::exists(U8Path(out + "/..abc.txt")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "nothing written beside out";
}

TEST(RecoveryCommandTest, TimeStamps) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  TempDir dir;
  const std::string out = dir.file("out");
  std::filesystem::create_directories(U8Path(out));

  // NTFS: the modification and access times of $STANDARD_INFORMATION.
  CommandRig ntfs(FixturePath("ntfs.img"));
  ntfs.messages->SetDefault(Answer::Cancel);
  ntfs.Scan();
  ASSERT_EQ(ntfs.SelectByName("dated deleted.txt"), 1);
  ntfs.folders.Queue(out);
  ASSERT_EQ(ntfs.Recover(), 0);
  struct stat st {};
  ASSERT_EQ(stat((out + "/dated deleted.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1100000000);
  EXPECT_EQ(st.st_atime, 1200000000);

  // FAT: the local date and time the entry stored, to its two seconds.
  CommandRig fat(FixturePath("fat32.img"));
  fat.messages->SetDefault(Answer::Cancel);
  fat.Scan();
  ASSERT_EQ(fat.SelectByName("Quarterly Report.docx"), 1);
  const std::string listed = fat.list.Cell(fat.FindRow("Quarterly Report.docx"), kColDate);
  CalendarTime stored;
  uint32_t ticks = 0;
  ASSERT_TRUE(DosFields(fat.Entry(fat.FindRow("Quarterly Report.docx")).times.modified, &stored, &ticks));
  fat.folders.Queue(out);
  ASSERT_EQ(fat.Recover(), 0);
  ASSERT_EQ(stat((out + "/Quarterly Report.docx").c_str(), &st), 0);
  CalendarTime local;
  ASSERT_TRUE(FileTimeToLocal((static_cast<uint64_t>(st.st_mtime) + kFileTimeUnixEpochSeconds) * kFileTimeTicksPerSecond,
                              &local));
  char text[32];
  std::snprintf(text, sizeof text, "%4d/%02d/%02d %02d:%02d", local.year, local.month, local.day, local.hour,
                local.minute);
  EXPECT_EQ(listed, text);
  EXPECT_EQ(local.second, stored.second);
}

TEST(RecoveryCommandTest, TwoGenerationsInsideAFolderBothSurvive) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  TempDir dir;
  CommandRig rig(FixturePath("ntfs.img"));
  rig.messages->SetDefault(Answer::Cancel);
  rig.Scan();
  // Make two children of the deleted tree carry one name, as two deleted
  // generations of one file do.
  const int first = rig.FindRow("level one.txt");
  ASSERT_GE(first, 0);
  const int second = rig.FindRow("Level Two");
  ASSERT_GE(second, 0);
  const int third = rig.FindRow("level two.bin");
  ASSERT_GE(third, 0);
  FoundEntry twin = rig.Entry(third);
  twin.parent = rig.Entry(first).parent;
  twin.name = "level one.txt";
  rig.Store().Replace(rig.list.EntryAt(third), twin);
  ASSERT_EQ(rig.SelectByName("Old Tree"), 1);
  const std::string out = dir.file("out");
  std::filesystem::create_directories(U8Path(out));
  rig.folders.Queue(out);
  ASSERT_EQ(rig.Recover(), 0);
  EXPECT_EQ(ReadAll(out + "/Old Tree/level one.txt").size(), 150u);
  EXPECT_EQ(ReadAll(out + "/Old Tree/level one (2).txt").size(), 9000u);
}

TEST(RecoveryCommandTest, FailedCopyEndsAFatRunButNotAnNtfsRun) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  TempDir dir;
  const std::string out = dir.file("out");
  std::filesystem::create_directories(U8Path(out));
  struct Case {
    const char* image;
    bool fat;
  };
  for (const Case c : {Case{"fat16.img", true}, Case{"ntfs.img", false}}) {
    SCOPED_TRACE(c.image);
    const std::string copy = CopyFixture(dir, c.image);
    CommandRig rig(copy);
    rig.messages->SetDefault(Answer::Cancel);
    rig.Scan();
    // Make one listed file's data unreadable and keep a later row's: NTFS
    // keeps small files in their records, so the image is cut behind the
    // MFT (clusters 4 to 105), before the data of the large files; on FAT
    // the row's first cluster is moved past the volume (as a damaged entry
    // would have it).
    int failing = -1, after = -1;
    for (int r = 0; r < rig.list.RowCount() && after < 0; ++r) {
      const int64_t rowSize = std::atoll(rig.list.Cell(r, kColSize).c_str());
      if (failing < 0 && rowSize > (c.fat ? 0 : 30000)) failing = r;
      else if (failing >= 0 && rowSize > 0 && rowSize < (c.fat ? 100000 : 300)) after = r;
    }
    ASSERT_GE(failing, 0);
    ASSERT_GE(after, 0);
    if (c.fat) {
      FoundEntry moved = rig.Entry(failing);
      std::get<FatEntryKey>(moved.key).firstCluster = 4000000;
      rig.Store().Replace(rig.list.EntryAt(failing), moved);
    } else {
      std::filesystem::resize_file(U8Path(copy), 512 * 1024);
    }
    rig.list.Select(failing);
    rig.list.Select(after);
    const std::string runOut = out + "/" + (c.fat ? "fat" : "ntfs");
    std::filesystem::create_directories(U8Path(runOut));
    rig.folders.Queue(runOut);
    rig.messages->SetDefault(Answer::Ok);
    const int result = rig.Recover();
    const bool laterWritten =
        std::filesystem::exists(U8Path(runOut + "/" + CleanEntryName(rig.list.Cell(after, kColName))));
    if (c.fat) {
      EXPECT_EQ(result, 1);
      EXPECT_FALSE(laterWritten);
      EXPECT_FALSE(rig.messages->WasShown(UiString(kStrRecoveryDone)));
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(laterWritten);
      EXPECT_TRUE(rig.messages->WasShown(rig.list.Cell(failing, kColName) + " failed!!"));
    }
    EXPECT_TRUE(rig.scanButton.IsEnabled() && rig.recoveryButton.IsEnabled() && rig.wipeButton.IsEnabled());
  }
}

// The user sorts the list while a run waits at a question: the rows after
// it still come out with their own names and data.
TEST(RecoveryCommandTest, SortingDuringARunMovesNoData) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  TempDir dir;
  const std::string out = dir.file("out");
  std::filesystem::create_directories(U8Path(out));
  std::ofstream(U8Path(out + "/deleted tiny.txt")) << "old";

  MemoryFoundList* list = nullptr;
  // A sort: the same rows, other positions (and the selection with them).
  auto reverse = [&list] { list->Reverse(); };
  CommandRig rig(FixturePath("ntfs.img"),
                 std::make_unique<ActingMessages>(UiString(kStrOverwrite) + "deleted tiny.txt", reverse));
  list = &rig.list;
  rig.messages->SetDefault(Answer::Cancel);
  rig.Scan();
  ASSERT_EQ(rig.SelectByName("deleted tiny.txt"), 1);
  ASSERT_EQ(rig.SelectByName("deleted report.pdf"), 1);
  ASSERT_EQ(rig.SelectByName("deleted fixup.txt"), 1);
  rig.folders.Queue(out);
  rig.messages->SetDefault(Answer::Ok);
  ASSERT_EQ(rig.Recover(), 0);
  const auto truth = ReadTruth("ntfs.img");
  for (const char* name : {"deleted tiny.txt", "deleted report.pdf", "deleted fixup.txt"}) {
    const auto it = std::find_if(truth.begin(), truth.end(),
                                 [&](const TruthRow& t) { return t.path == std::string("/Trash/") + name; });
    ASSERT_NE(it, truth.end());
    EXPECT_EQ(Sha256OfFile(out + "/" + name), it->sha256) << name;
  }
}

}  // namespace
}  // namespace tovane::test

namespace tovane::test {
namespace {

// The value of a manifest's "NAME=" tag, or empty.
std::string TagValue(const TruthRow& row, const std::string& name) {
  std::stringstream s(row.notes);
  for (std::string t; std::getline(s, t, ',');)
    if (t.rfind(name + "=", 0) == 0) return t.substr(name.size() + 1);
  return {};
}

// Whether a listed source ("X:\Data\name") is the manifest's path; a
// deleted FAT short name has lost its first letter.
bool SameFile(const std::string& source, const std::string& truthPath) {
  std::string path = "X:" + truthPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  const size_t name = path.rfind('\\') + 1;
  return source.size() == path.size() && source.compare(0, name, path, 0, name) == 0 &&
         source.compare(name + 1, std::string::npos, path, name + 1, std::string::npos) == 0;
}

// Deleted files whose clusters later files took are written as far as they
// go, and the run's end names them; a file whose clusters read back as
// zeros (a trimmed SSD gives them so) is named too.
TEST(RecoveryCommandTest, OverwrittenAndZeroFilesAreToldAtTheEnd) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  for (const std::string image : {"fat16-overwrite.img", "ntfs-overwrite.img"}) {
    SCOPED_TRACE(image);
    TempDir dir;
    const std::string copy = CopyFixture(dir, image);
    // An intact file's data zeroed where it lies in the copy.
    const std::string stem = image.substr(0, image.size() - 4);
    std::string zeroed;
    {
      std::vector<uint8_t> bytes = ReadAll(copy);
      for (const TruthRow& t : ReadTruth(stem)) {
        if (t.state != "deleted" || TagValue(t, "state") != "intact" || t.kind != "file" || t.size < 1024) continue;
        const std::vector<uint8_t> content = ReadAll(FixturePath(stem + ".content") + t.path);
        ASSERT_EQ(content.size(), t.size);
        const auto at = std::search(bytes.begin(), bytes.end(), content.begin(), content.end());
        ASSERT_NE(at, bytes.end()) << t.path << " is not in one piece";
        std::fill_n(at, content.size(), uint8_t{0});
        zeroed = t.path;
        break;
      }
      ASSERT_FALSE(zeroed.empty());
      std::ofstream(U8Path(copy), std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    CommandRig rig(copy);
    rig.messages->SetDefault(Answer::Cancel);
    rig.Scan();
    for (int r = 0; r < rig.list.RowCount(); ++r) rig.list.Select(r);
    std::vector<RecoveredFile> written;
    rig.dialog->SetRecoveredCallback([&written](const RecoveredFile& file) { written.push_back(file); });
    rig.folders.Queue(dir.file("out"));
    std::filesystem::create_directories(U8Path(dir.file("out")));
    rig.messages->SetDefault(Answer::Ok);
    ASSERT_EQ(rig.Recover(), 0);

    std::map<std::string, size_t> counts;
    for (const TruthRow& t : ReadTruth(stem)) {
      const std::string state = TagValue(t, "state");
      if (t.state != "deleted" || t.kind != "file" || state.empty()) continue;
      SCOPED_TRACE(t.path);
      const auto file = std::find_if(written.begin(), written.end(), [&](const RecoveredFile& f) {
        return f.stream.empty() && SameFile(rig.dialog->GetSession().DisplayPath(f.entry), t.path);
      });
      ASSERT_NE(file, written.end()) << "not written";
      EXPECT_STREQ(RecoverStateKey(file->state.state), state.c_str());
      // The hash taken while the file was written is the file's.
      EXPECT_EQ(file->sha256, Sha256OfFile(file->output));
      EXPECT_EQ(file->allZero, t.path == zeroed);
      // Written as far as it goes, whatever took its clusters; a sequence
      // that ran into the volume's end is short.
      EXPECT_EQ(file->size < t.size, t.Tagged("ranoff"));
      ++counts[state];
    }
    ASSERT_GT(counts["partial"], 0u);
    // Each message counts its files and names them after the count.
    const auto told = [&](int id, size_t count, const std::string& name) {
      const std::string head = UiFormat(id, {std::to_string(count), ""});
      for (const Message& m : rig.messages->Shown())
        if (m.text.rfind(head, 0) == 0 && m.text.find(name) != std::string::npos) return true;
      return false;
    };
    EXPECT_TRUE(told(kStrRecoveredPartial, counts["partial"], ""));
    EXPECT_EQ(told(kStrRecoveredOverwritten, counts["overwritten"], ""), counts["overwritten"] > 0);
    EXPECT_TRUE(told(kStrRecoveredZeros, 1, zeroed.substr(zeroed.rfind('/') + 2)));
    EXPECT_TRUE(rig.messages->WasShown(UiString(kStrRecoveryDone)));
  }
}

}  // namespace
}  // namespace tovane::test
