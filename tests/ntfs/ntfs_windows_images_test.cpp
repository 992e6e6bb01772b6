// Volumes that Windows itself wrote (see ../shared/fixtures/README.md): an XP
// volume with two deleted files of known MD5, a Windows 10 volume with a
// large LZNT1-compressed file and 210 deleted files in nested folders, and a
// Windows 10 volume that starts 64 KiB into its disk image.

#include <gtest/gtest.h>

#include "ntfs_fixture_support.h"

namespace tovane {
namespace {

// The digest comes from the md5sum command, which reads the bytes back from a file in a temporary
// folder. Its output line starts with 32 hex digits and goes on with the file name, so only the
// first 32 characters are kept.
std::string Md5(const std::vector<uint8_t>& bytes) {
  test::TempDir dir;
  const std::string file = dir.file("data");
  // The stream is a temporary that dies at the end of this statement, which flushes and closes the
  // file before md5sum opens it.
  std::ofstream(test::U8Path(file), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return test::RunCommand("md5sum " + test::Quote(file)).substr(0, 32);
}

// Compares whole paths and gives the first match, or null when there is none, so callers assert
// before they use it. The pointer leads into the caller's vector and holds only while that vector
// lives unchanged.
const test::RecordEntry* Find(const std::vector<test::RecordEntry>& records, const std::string& path) {
  for (const auto& r : records)
    if (r.path == path) return &r;
  return nullptr;
}

TEST(WindowsImagesTest, XpVolumeGivesBackBothDeletedFiles) {
  auto image = test::LoadImage(test::SharedImage("8-jpeg-search.dd"));
  // A null image means a missing sample and skips the test; an image that is there but does not
  // load fails at the next line instead.
  if (image == nullptr) GTEST_SKIP() << "8-jpeg-search.dd is not there";
  ASSERT_EQ(image->result, kOk);
  struct Case {
    uint32_t record;
    const char* name;
    const char* folder;
    const char* md5;
  } cases[] = {{32, "file6.jpg", "del1", "afd55222024a4e22f7f5a3a665320763"},
               {31, "file7.hmm", "del2", "0c452c5800fcfa7c66027ae89c4f068a"}};
  for (const auto& c : cases) {
    FileDetail detail;
    ASSERT_EQ(image->drive.GetFileDetail(c.record, &detail, true), kOk);
    EXPECT_EQ(detail.name, c.name);
    // The path here is the bare folder, "del1", without the file's name; the paths searched by
    // Find start with a slash and end in the name.
    EXPECT_EQ(detail.path, c.folder);
    int result;
    const auto data = test::CopyData(image->drive, c.record, &result);
    ASSERT_EQ(result, kOk);
    EXPECT_EQ(data.size(), detail.size);
    EXPECT_EQ(Md5(data), c.md5) << c.name;
  }

  // The alternate stream "here" of a live file is kept apart from its data.
  const auto records = test::AllRecords(image->drive);
  const auto* dll = Find(records, "/misc/file13.dll");
  ASSERT_NE(dll, nullptr);
  std::vector<NamedStream> streams;
  ASSERT_EQ(image->drive.ListNamedStreams(dll->index, &streams), kOk);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].name, "here");
  MemorySink here;
  ASSERT_EQ(image->drive.CopyNamedStream(dll->index, "here", here, nullptr), kOk);
  // icat's address reads record 44, attribute type 128 ($DATA), attribute id 5. The id picks the
  // named stream, since the unnamed data of the file has the same type.
  const auto theirs = test::RunCommand("icat " + test::Quote(test::SharedImage("8-jpeg-search.dd")) + " 44-128-5");
  EXPECT_EQ(std::string(here.bytes().begin(), here.bytes().end()), theirs);
}

TEST(WindowsImagesTest, Windows10CompressedFilesAndDeletedTree) {
  auto image = test::LoadImage(test::SharedImage("ntfs.bin"));
  if (image == nullptr) GTEST_SKIP() << "ntfs.bin is not there";
  ASSERT_EQ(image->result, kOk);
  EXPECT_EQ(image->drive.ClusterSize(), 4096u);
  int result;
  const auto small = test::CopyData(image->drive, 41, &result);
  ASSERT_EQ(result, kOk);
  EXPECT_EQ(std::string(small.begin(), small.end()), "Contents here");
  const auto large = test::CopyData(image->drive, 44, &result);
  ASSERT_EQ(result, kOk);
  // 2 MiB of one letter is 512 clusters of 4096 bytes, or 32 compression units of 16 clusters, so
  // the copy has to carry on correctly from unit to unit.
  EXPECT_EQ(large, std::vector<uint8_t>(2097152, 'A'));

  // 210 deleted, empty "File N.txt" in "Large Directory\Directory N".
  int found = 0;
  FileDetail detail;
  // Records 0 to 15 belong to NTFS's own metadata files. A record that gives no detail is passed
  // over without failing; the exact count after the loop catches one that should have been found.
  for (uint32_t i = 16; i < image->records; ++i) {
    if (image->drive.GetFileDetail(i, &detail, true) != kOk || detail.IsFolder()) continue;
    const auto space = detail.name.find(' ');
    const auto dot = detail.name.rfind(".txt");
    ASSERT_NE(space, std::string::npos) << detail.name;
    ASSERT_NE(dot, std::string::npos) << detail.name;
    // For "File 12.txt" the space is at 4 and the dot at 7, so substr(5, 2) gives "12" and the
    // folder must be "Directory 12".
    EXPECT_EQ(detail.path, "Large Directory\\Directory " + detail.name.substr(space + 1, dot - space - 1));
    EXPECT_EQ(detail.size, 0u);
    ++found;
  }
  EXPECT_EQ(found, 210);
}

TEST(WindowsImagesTest, VolumeInsideADiskImage) {
  const std::string path = test::SharedImage("ntfs-ramslack.raw");
  // The volume's start is given three ways in this test: 65536 bytes here, and 128 sectors of 512
  // bytes both for icat and for SetVolumeOrigin.
  auto image = test::LoadImage(path, 65536);
  if (image == nullptr) GTEST_SKIP() << "ntfs-ramslack.raw is not there";
  ASSERT_EQ(image->result, kOk);
  const auto records = test::AllRecords(image->drive);
  const auto* text = Find(records, "/1.txt");
  ASSERT_NE(text, nullptr);
  int result;
  const auto data = test::CopyData(image->drive, text->index, &result);
  ASSERT_EQ(result, kOk);
  EXPECT_EQ(data.size(), 6460u);
  const auto theirs = test::RunCommand("icat -o 128 " + test::Quote(path) + " " + std::to_string(text->index));
  EXPECT_EQ(std::string(data.begin(), data.end()), theirs);

  // The same through the drive's own start sector instead of a window.
  VolumeHandle disk;
  ASSERT_EQ(OpenVolume(path, VolumeAccess::ReadOnly, &disk), kOk);
  CNTFSDrive drive;
  drive.SetVolumeHandle(disk);
  // The handle and the origin are both set before Initialize, which needs them to find the volume.
  drive.SetVolumeOrigin(128, 512, false);
  uint32_t count = 0;
  ASSERT_EQ(drive.Initialize(&count), kOk);
  EXPECT_EQ(count, image->records);
  // The result code is not looked at: a copy that failed or stopped short would differ from the
  // 6460 bytes already checked against icat.
  EXPECT_EQ(test::CopyData(drive, text->index, &result), data);
}

}  // namespace
}  // namespace tovane
