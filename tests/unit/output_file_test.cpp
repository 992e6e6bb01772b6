/*
 * Writes files and folders in a temporary directory and then looks at them by other means, such as
 * test::ReadAll and std::filesystem, so OutputFile is not its own witness. The path is Create,
 * Write, Close, and the finished contents are checked after Close. The last test needs no file: it
 * turns a calendar time into a file time and back.
 */
#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/local_time.h"
#include "platform/result_codes.h"
#include "test_support.h"

namespace tovane {
namespace {

TEST(OutputFileTest, CreateNewRefusesAnExistingFileAndReplaceTruncates) {
  test::TempDir dir;
  const std::string path = dir.file("報告書.txt");
  OutputFile file;
  ASSERT_EQ(file.Create(path, CreateMode::New), kOk);
  ASSERT_EQ(file.Write("first version", 13), kOk);
  ASSERT_EQ(file.Close(), kOk);

  OutputFile again;
  EXPECT_EQ(again.Create(path, CreateMode::New), kErrFileExists);
  // The refused Create must leave the old 13 bytes alone, and the same object must still be usable
  // for the Replace that follows.
  EXPECT_EQ(test::ReadAll(path).size(), 13u);

  ASSERT_EQ(again.Create(path, CreateMode::Replace), kOk);
  ASSERT_EQ(again.Write("v2", 2), kOk);
  ASSERT_EQ(again.Close(), kOk);
  const auto bytes = test::ReadAll(path);
  // The new text is shorter than the old, so leftovers of "first version" would show here if the
  // file were not truncated.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "v2");
}

TEST(OutputFileTest, ReadBackAndRewrite) {
  test::TempDir dir;
  OutputFile file;
  ASSERT_EQ(file.Create(dir.file("raw.bin"), CreateMode::Replace), kOk);
  ASSERT_EQ(file.Write("0123456789", 10), kOk);
  char buffer[16] = {};
  size_t got = 0;
  // Asks for 16 bytes at offset 4 of a 10-byte file: the 6 that exist are read, the call still
  // succeeds, and got holds the true count. The file is still open for writing.
  ASSERT_EQ(file.ReadAt(4, buffer, sizeof buffer, &got), kOk);
  EXPECT_EQ(std::string(buffer, got), "456789");
  ASSERT_EQ(file.Rewrite(), kOk);
  ASSERT_EQ(file.Write("ab", 2), kOk);
  // Rewriting starts over at 0, so the position is 2 and not 12, and the closed file is 2 bytes
  // long, with nothing left of the ten digits.
  EXPECT_EQ(file.Position(), 2u);
  ASSERT_EQ(file.Close(), kOk);
  EXPECT_EQ(test::ReadAll(dir.file("raw.bin")).size(), 2u);
}

TEST(OutputFileTest, ReadOnlyAttributeAppliesAfterTheDataIsWritten) {
  test::TempDir dir;
  const std::string path = dir.file("locked.txt");
  OutputFile file;
  ASSERT_EQ(file.Create(path, CreateMode::Replace, kAttrReadOnly | kAttrArchive), kOk);
  ASSERT_EQ(file.Write("kept", 4), kOk);
  ASSERT_EQ(file.Close(), kOk);
  EXPECT_EQ(test::ReadAll(path).size(), 4u);
  // The attribute was passed to Create, yet the write after it succeeded; on the closed file it
  // shows as a missing owner write permission.
  const auto perms = std::filesystem::status(test::U8Path(path)).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none);
  // Recovering the same file again replaces it despite the attribute.
  OutputFile replace;
  EXPECT_EQ(replace.Create(path, CreateMode::Replace), kOk);
}

TEST(OutputFileTest, FoldersAndLastWriteTime) {
  test::TempDir dir;
  const std::string folder = dir.file("old");
  ASSERT_EQ(CreateFolder(folder), kOk);
  // An existing folder has its own code, kErrAlreadyExists, apart from the kErrFileExists of an
  // existing file.
  EXPECT_EQ(CreateFolder(folder), kErrAlreadyExists);
  EXPECT_TRUE(IsDirectory(folder));

  const std::string path = JoinPath(folder, "a.txt");
  OutputFile file;
  ASSERT_EQ(file.Create(path, CreateMode::Replace), kOk);
  // Closed before the time is set, since a later write would move the last write time again.
  ASSERT_EQ(file.Close(), kOk);

  // 2023-07-04 09:05:00 UTC as a file time.
  const uint64_t when = (1688461500ull + kFileTimeUnixEpochSeconds) * kFileTimeTicksPerSecond;
  ASSERT_EQ(SetFileTimes(path, {0, when, 0}), kOk);
  const auto written = std::filesystem::last_write_time(test::U8Path(path));
  // The epoch of file_clock differs between libraries, so the time is converted to the system
  // clock, which counts from 1970.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::file_clock::to_sys(written).time_since_epoch()).count();
  EXPECT_EQ(seconds, 1688461500);
}

// Both directions use the machine's own zone, so the test names none and compares only the fields
// that come back.
TEST(LocalTimeTest, LocalRoundTrip) {
  CalendarTime local{2023, 7, 4, 9, 5, 0};
  uint64_t fileTime = 0;
  ASSERT_TRUE(LocalToFileTime(local, &fileTime));
  CalendarTime back;
  ASSERT_TRUE(FileTimeToLocal(fileTime, &back));
  EXPECT_EQ(back.year, 2023);
  EXPECT_EQ(back.month, 7);
  EXPECT_EQ(back.day, 4);
  EXPECT_EQ(back.hour, 9);
  EXPECT_EQ(back.minute, 5);
  EXPECT_FALSE(LocalToFileTime({2023, 13, 1, 0, 0, 0}, &fileTime));
  // The largest 64-bit value must be refused, not turned into some wrapped date.
  EXPECT_FALSE(FileTimeToLocal(0xFFFFFFFFFFFFFFFFull, &back));
}

}  // namespace
}  // namespace tovane
