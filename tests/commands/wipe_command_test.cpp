#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "command_rig.h"
#include "ntfs/ntfs_file_system.h"
#include "platform/le_reader.h"
#include "platform/sha256.h"

namespace tovane::test {
namespace {

bool HasImages() { return std::filesystem::exists(U8Path(FixturePath("ntfs.img"))); }

std::vector<uint8_t> Content(const std::string& image, const std::string& path) {
  return ReadAll(FixturePath(image.substr(0, image.rfind(".img")) + ".content" + path));
}

bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

std::set<std::string> ListedNames(CommandRig& rig) {
  std::set<std::string> names;
  for (const auto& row : rig.list.Rows()) names.insert(row.cells[kColFolder] + "\\" + row.cells[kColName]);
  return names;
}

struct FatLayout {
  uint32_t bytesPerSector, reserved, fatSectors, fats;
};

FatLayout ReadFatLayout(const std::vector<uint8_t>& image) {
  const uint16_t fat16 = LoadU16(&image[22]);
  return {LoadU16(&image[11]), LoadU16(&image[14]), fat16 ? fat16 : LoadU32(&image[36]), image[16]};
}

#ifndef _WIN32
// What fsck.fat says of an image without changing it, the image's own path
// left out.
std::string FsckReport(const std::string& image) {
  const std::string command = "fsck.fat -n '" + image + "' 2>&1";
  std::string report;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) report.append(buffer, got);
    pclose(pipe);
  }
  for (size_t at; (at = report.find(image)) != std::string::npos;) report.erase(at, image.size());
  return report;
}
#endif

// A wiped entry is gone for good: its data where it was free, its name and
// fields in the folder (the long-name slots with it), all but the deleted
// mark; the FAT is left as it was, so that fsck.fat finds the volume as it
// did before.
TEST(WipeCommandTest, FatRowsAreErasedAndNothingElseChanges) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  TempDir dir;
  for (const char* image : {"fat12.img", "fat16.img", "fat32.img"}) {
    SCOPED_TRACE(image);
    const std::string copy = CopyFixture(dir, image);
    const std::vector<uint8_t> before = ReadAll(copy);
#ifndef _WIN32
    const std::string fsckBefore = FsckReport(copy);
#endif
    CommandRig rig(copy);
    rig.messages->SetDefault(Answer::Cancel);
    rig.Scan();
    const auto listedBefore = ListedNames(rig);
    // Two adjacent file rows with a long name and intact data: the second
    // is found again after the first has left the list.
    int first = -1;
    for (int r = 0; r + 1 < rig.list.RowCount() && first < 0; ++r) {
      const FoundEntry a = rig.Entry(r), b = rig.Entry(r + 1);
      if (a.isFolder || b.isFolder || a.state.state != RecoverState::Intact) continue;
      if (std::get<FatEntryKey>(a.key).longSlots > 0) first = r;
    }
    ASSERT_GE(first, 0);
    const FoundEntry wipedEntry = rig.Entry(first);
    const auto& key = std::get<FatEntryKey>(wipedEntry.key);
    const std::string wiped1 = rig.list.Cell(first, kColFolder) + "\\" + rig.list.Cell(first, kColName);
    const std::string wiped2 = rig.list.Cell(first + 1, kColFolder) + "\\" + rig.list.Cell(first + 1, kColName);
    const FatLayout fat = ReadFatLayout(before);
    const auto count = rig.list.RowCount();
    rig.list.Select(first);
    rig.list.Select(first + 1);
    rig.messages->SetDefault(Answer::Ok);
    ASSERT_EQ(rig.Wipe(), 0);
    EXPECT_EQ(rig.list.RowCount(), count - 2);
    EXPECT_TRUE(rig.scanButton.IsEnabled() && rig.recoveryButton.IsEnabled() && rig.wipeButton.IsEnabled());

    // A new scan lists everything but the wiped rows.
    rig.messages->SetDefault(Answer::Cancel);
    rig.Scan();
    auto expected = listedBefore;
    expected.erase(wiped1);
    expected.erase(wiped2);
    EXPECT_EQ(ListedNames(rig), expected);

    const std::vector<uint8_t> after = ReadAll(copy);
    ASSERT_EQ(after.size(), before.size());
    // The FATs are as they were.
    const size_t fatStart = size_t{fat.reserved} * fat.bytesPerSector;
    const size_t fatEnd = fatStart + size_t{fat.fats} * fat.fatSectors * fat.bytesPerSector;
    EXPECT_TRUE(std::equal(before.begin() + fatStart, before.begin() + fatEnd, after.begin() + fatStart));
    // The entry keeps its deleted mark and nothing else; so do its
    // long-name slots before it; every other byte that changed is zero now.
    const size_t entryAt = static_cast<size_t>(key.entryOffset);
    EXPECT_EQ(after[entryAt], 0xE5);
    EXPECT_TRUE(std::all_of(after.begin() + entryAt + 1, after.begin() + entryAt + 32, [](uint8_t b) { return b == 0; }));
    for (size_t k = 1; k <= key.longSlots && k * 32 <= entryAt; ++k) {
      if (before[entryAt - 32 * k + 11] != 0x0F) break;  // in a cluster before this one
      EXPECT_EQ(after[entryAt - 32 * k], 0xE5) << k;
      EXPECT_EQ(after[entryAt - 32 * k + 11], 0) << k;
    }
    size_t changed = 0;
    for (size_t i = fatEnd; i < after.size(); ++i) {
      if (after[i] == before[i]) continue;
      ++changed;
      if (after[i] != 0xE5) {
        ASSERT_EQ(after[i], 0) << "a byte changed to something other than zero at " << i;
      }
    }
    EXPECT_GE(changed, wipedEntry.size) << "the data went too";
#ifndef _WIN32
    EXPECT_EQ(FsckReport(copy), fsckBefore) << "fsck.fat finds the volume as it was";
#endif
  }
}

// An entry found in a free cluster loses its slot and the long-name slots
// before it, and nothing else.
TEST(WipeCommandTest, FreeClusterRowLosesOnlyItsSlots) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  TempDir dir;
  const std::string copy = CopyFixture(dir, "fat16-deep.img");
  const std::vector<uint8_t> before = ReadAll(copy);
  CommandRig rig(copy);
  rig.messages->SetDefault(Answer::Ok);  // the free-cluster scan too
  rig.Scan();
  int row = -1;
  for (int r = 0; r < rig.list.RowCount() && row < 0; ++r)
    if (std::atoi(rig.list.Cell(r, kColKey2).c_str()) >= 2) row = r;
  ASSERT_GE(row, 0);
  const FoundEntry entry = rig.Entry(row);
  const auto& key = std::get<FatFreeSlotKey>(entry.key);
  rig.list.Select(row);
  ASSERT_EQ(rig.Wipe(), 0);
  const std::vector<uint8_t> after = ReadAll(copy);
  size_t first = SIZE_MAX, last = 0, changed = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] == before[i]) continue;
    first = std::min(first, i), last = i, ++changed;
    EXPECT_EQ(after[i], 0) << i;
  }
  ASSERT_GT(changed, 0u);
  EXPECT_LT(last - first, 32u * (1 + key.longSlots)) << "only the slots change";
  EXPECT_EQ(first % 32, 0u);
}

TEST(WipeCommandTest, CancelOrNothingSelectedChangesNothing) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  TempDir dir;
  for (const char* image : {"fat16.img", "ntfs.img"}) {
    SCOPED_TRACE(image);
    const std::string copy = CopyFixture(dir, image);
    const std::string before = Sha256OfFile(copy);
    CommandRig rig(copy);
    rig.messages->SetDefault(Answer::Cancel);
    rig.Scan();
    const int rows = rig.list.RowCount();
    EXPECT_EQ(rig.Wipe(), 1);  // nothing selected
    EXPECT_EQ(rig.messages->Shown().back().text, UiString(kStrChooseWipe));
    rig.list.Select(0);
    EXPECT_EQ(rig.Wipe(), 1);  // Cancel at the confirmation
    EXPECT_EQ(rig.messages->Shown().back().text, UiString(kStrWipeConfirm));
    EXPECT_EQ(rig.list.RowCount(), rows);
    EXPECT_EQ(Sha256OfFile(copy), before);
  }
}

TEST(WipeCommandTest, NtfsNormalScanRowLosesItsRecordAndItsFreeClusters) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  TempDir dir;
  const std::string copy = CopyFixture(dir, "ntfs.img");
  CommandRig rig(copy);
  rig.messages->SetDefault(Answer::Cancel);
  rig.Scan();
  const auto listedBefore = ListedNames(rig);
  // A non-resident file whose clusters are still free, and one that a live
  // file partly took since its deletion.
  const auto report = Content("ntfs.img", "/Trash/deleted report.pdf");
  const auto growing = Content("ntfs.img", "/Documents/growing log.txt");
  ASSERT_FALSE(report.empty());
  ASSERT_FALSE(growing.empty());
  ASSERT_TRUE(Contains(ReadAll(copy), report));
  ASSERT_EQ(rig.SelectByName("deleted report.pdf"), 1);
  ASSERT_EQ(rig.SelectByName("big overwritten.bin"), 1);
  ASSERT_EQ(rig.SelectByName("deleted tiny.txt"), 1);
  rig.messages->SetDefault(Answer::Ok);
  ASSERT_EQ(rig.Wipe(), 0);
  EXPECT_EQ(WaitOpens(rig.wait, 2), 1);
  EXPECT_EQ(rig.wait.openCount(), 0);

  const std::vector<uint8_t> after = ReadAll(copy);
  EXPECT_FALSE(Contains(after, report)) << "the deleted file's content can still be carved";
  EXPECT_TRUE(Contains(after, growing)) << "a live file's clusters were written";
  const std::vector<uint8_t> tiny = Content("ntfs.img", "/Trash/deleted tiny.txt");
  EXPECT_FALSE(Contains(after, tiny)) << "resident data goes with the record";

  rig.messages->SetDefault(Answer::Cancel);
  rig.Scan();
  auto expected = listedBefore;
  expected.erase("X:\\Trash\\deleted report.pdf");
  expected.erase("X:\\Trash\\big overwritten.bin");
  expected.erase("X:\\Trash\\deleted tiny.txt");
  EXPECT_EQ(ListedNames(rig), expected);
}

TEST(WipeCommandTest, NtfsFullScanRowIsZeroedWhereItWasFound) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  TempDir dir;
  const std::string copy = CopyFixture(dir, "ntfs.img");
  CommandRig rig(copy);
  rig.messages->SetDefault(Answer::Ok);
  rig.Scan();
  const int row = rig.FindRow("deleted tiny.txt");
  ASSERT_GE(row, 0);
  const uint64_t cluster = std::stoull(rig.list.Cell(row, kColKey2));
  const uint64_t position = std::stoull(rig.list.Cell(row, kColKey3));
  const CNTFSDrive& drive = static_cast<NtfsFileSystem*>(rig.dialog->GetSession().Engine())->Drive();
  const uint64_t offset = cluster * drive.ClusterSize() + position * drive.RecordSize();
  const uint32_t recordSize = drive.RecordSize();
  const std::vector<uint8_t> before = ReadAll(copy);
  ASSERT_EQ(before[offset], 'F');
  rig.list.Select(row);
  ASSERT_EQ(rig.Wipe(), 0);
  const std::vector<uint8_t> after = ReadAll(copy);
  for (uint64_t i = 0; i < recordSize; ++i) ASSERT_EQ(after[offset + i], 0) << i;
}

}  // namespace
}  // namespace tovane::test
