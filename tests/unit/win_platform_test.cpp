// What only the Windows build has: long-path forms, drive device paths, DOS
// attributes on created files, folder times, the shell's type names, and a
// drive read raw through "\\.\X:". The system's own calls check the results.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_types.h"
#include "platform/output_file.h"
#include "platform/result_codes.h"
#include "platform/system_error.h"
#include "platform/volume.h"
#include "platform/wide_win.h"
#include "test_support.h"

namespace tovane {
namespace {

bool RunningOnWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(WidePath(path).c_str()); }

bool TimesOf(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  return GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, data) != 0;
}

uint64_t Ticks(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  OutputFile file;
  ASSERT_EQ(file.Create(path, CreateMode::Replace), kOk);
  ASSERT_EQ(file.Write(bytes.data(), bytes.size()), kOk);
  ASSERT_EQ(file.Close(), kOk);
}

std::vector<uint8_t> ReadVolume(const std::string& path) {
  VolumeHandle volume;
  if (OpenVolume(path, VolumeAccess::ReadOnly, &volume) != kOk) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(volume->Size()));
  if (volume->ReadAt(0, bytes.data(), bytes.size()) != kOk) return {};
  return bytes;
}

TEST(WinPathTest, LongPathForms) {
  struct Case {
    std::wstring in;
    std::wstring out;
  };
  const Case cases[] = {
      {L"C:\\a\\b.txt", L"\\\\?\\C:\\a\\b.txt"},
      {L"c:/a//b/./c/../d/", L"\\\\?\\c:\\a\\b\\d"},          // cleaned as the system would
      {L"C:\\..\\..\\x", L"\\\\?\\C:\\x"},                      // never above the root
      {L"C:\\", L"\\\\?\\C:\\"},
      {L"C:\\dir\\CON", L"\\\\?\\C:\\dir\\CON"},                // a file named CON, not the console
      {L"C:\\dir\\name.", L"\\\\?\\C:\\dir\\name."},            // trailing dot kept
      {L"\\\\server\\share\\a\\..\\..\\f", L"\\\\?\\UNC\\server\\share\\f"},
      {L"\\\\server\\share", L"\\\\?\\UNC\\server\\share\\"},
      {L"\\\\.\\X:", L"\\\\.\\X:"},                             // device paths as they are
      {L"//./X:", L"\\\\.\\X:"},
      {L"\\\\?\\C:\\a\\..\\b", L"\\\\?\\C:\\a\\..\\b"},        // already verbatim
      {L"relative\\x", L""},
      {L"\\rooted", L""},
      {L"C:drive-relative", L""},
      {L"\\\\server", L""},
      {L"\\\\\\share", L""},
      {std::wstring(L"C:\\a\0b", 6), L""},                      // a NUL would cut the name short
  };
  for (const auto& c : cases) EXPECT_EQ(LongPathForm(c.in), c.out) << Narrow(c.in);
}

TEST(WinPathTest, RelativePathsStartFromTheCurrentFolder) {
  std::wstring current(GetCurrentDirectoryW(0, nullptr), L'\0');
  current.resize(GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data()));
  ASSERT_FALSE(current.empty());
  EXPECT_EQ(WidePath("sub/報告.txt"), LongPathForm(current + L"\\sub\\報告.txt"));
  const std::wstring rooted = WidePath("\\top\\f");
  EXPECT_EQ(rooted, LongPathForm(current.substr(0, 2) + L"\\top\\f"));
  EXPECT_EQ(WidePath(std::string("a\0b", 3)), L"");
  EXPECT_EQ(WidePath(""), L"");
}

TEST(WinPathTest, DriveDevicePaths) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"X:", "\\\\.\\X:"},         {"e:", "\\\\.\\E:"},           {"E:\\", "\\\\.\\E:"},
      {"E:/", "\\\\.\\E:"},        {"\\\\.\\X:", "\\\\.\\X:"},    {"E:\\disk.img", "E:\\disk.img"},
      {"1:", "1:"},                {"XY:", "XY:"},                {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(VolumeDevicePath(c.in), c.out) << c.in;
  EXPECT_EQ(PhysicalDriveNumber("\\\\.\\PhysicalDrive0"), 0);
  EXPECT_EQ(PhysicalDriveNumber("\\\\?\\physicaldrive12"), 12);
  for (const char* other : {"\\\\.\\PhysicalDrive", "\\\\.\\PhysicalDrive1a", "\\\\.\\X:", "PhysicalDrive1",
                            "\\\\.\\PhysicalDrive12345678", "C:\\PhysicalDrive1"})
    EXPECT_EQ(PhysicalDriveNumber(other), -1) << other;
  EXPECT_EQ(JoinPath("C:\\out", "a.txt"), "C:\\out\\a.txt");
  EXPECT_EQ(JoinPath("C:\\", "a.txt"), "C:\\a.txt");
}

TEST(WinOutputTest, DeepLongPathIsCreatedWrittenAndReadBack) {
  test::TempDir dir;
  // 20 folders deep, well past the 260 characters of a plain path.
  std::string folder = test::PathText(dir.path());
  std::vector<std::string> folders;
  for (int depth = 0; depth < 20; ++depth) {
    folder = JoinPath(folder, "フォルダ-" + std::to_string(depth) + "-abcdefghij");
    ASSERT_EQ(CreateFolder(folder), kOk) << depth;
    folders.push_back(folder);
  }
  const std::string path = JoinPath(folder, "recovered-file-with-a-long-name.bin");
  ASSERT_GT(Widen(path).size(), 260u);
  EXPECT_TRUE(IsDirectory(folder));

  std::vector<uint8_t> bytes(100000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
  WriteBytes(path, bytes);
  EXPECT_TRUE(PathExists(path));
  EXPECT_FALSE(IsDirectory(path));
  EXPECT_EQ(ReadVolume(path), bytes);

  EXPECT_EQ(DeleteFilePath(path), kOk);
  EXPECT_FALSE(PathExists(path));
  // The temporary folder's own clean-up takes plain paths; empty the deep
  // part here.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    EXPECT_TRUE(RemoveDirectoryW(WidePath(*it).c_str())) << *it;
}

TEST(WinOutputTest, AttributesAreSetAndAnAttributedFileCanBeReplaced) {
  test::TempDir dir;
  const std::string path = dir.file("隠し.txt");
  OutputFile file;
  // Attributes that describe storage, not the file, are not applied.
  ASSERT_EQ(file.Create(path, CreateMode::New,
                        kAttrReadOnly | kAttrHidden | kAttrArchive | kAttrEncrypted | kAttrCompressed | kAttrSparse),
            kOk);
  ASSERT_EQ(file.Write("data", 4), kOk);
  ASSERT_EQ(file.Close(), kOk);
  DWORD attributes = AttributesOf(path);
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_SPARSE_FILE), 0u);
  EXPECT_EQ(test::ReadAll(path).size(), 4u);

  // Times can be set on the read-only file.
  const uint64_t when = (1688461500ull + 11644473600ull) * 10000000ull + 1234567;
  ASSERT_EQ(SetFileTimes(path, {0, when, 0}), kOk);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(TimesOf(path, &data));
  EXPECT_EQ(Ticks(data.ftLastWriteTime), when);

  OutputFile again;
  EXPECT_EQ(again.Create(path, CreateMode::New), kErrFileExists);
  ASSERT_EQ(again.Create(path, CreateMode::Replace, kAttrSystem), kOk);
  ASSERT_EQ(again.Write("new", 3), kOk);
  ASSERT_EQ(again.Close(), kOk);
  attributes = AttributesOf(path);
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            static_cast<DWORD>(FILE_ATTRIBUTE_SYSTEM));
  const auto bytes = test::ReadAll(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");

  // Removal, like unlink, does not depend on the file's read-only mark.
  ASSERT_EQ(again.Create(path, CreateMode::Replace, kAttrReadOnly), kOk);
  ASSERT_EQ(again.Close(), kOk);
  EXPECT_EQ(DeleteFilePath(path), kOk);
  EXPECT_FALSE(PathExists(path));
  EXPECT_EQ(DeleteFilePath(path), kErrFileNotFound);
}

TEST(WinOutputTest, FolderTimesAndUnsetMembers) {
  test::TempDir dir;
  const std::string folder = dir.file("古い");
  ASSERT_EQ(CreateFolder(folder), kOk);
  const uint64_t write1 = 133000000000000000ull + 1;
  const uint64_t access1 = 133000000000000000ull + 2;
  ASSERT_EQ(SetFileTimes(folder, {0, write1, access1}), kOk);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(TimesOf(folder, &data));
  EXPECT_EQ(Ticks(data.ftLastWriteTime), write1);
  EXPECT_EQ(Ticks(data.ftLastAccessTime), access1);

  // A zero member leaves that time alone.
  const uint64_t write2 = 134000000000000000ull;
  ASSERT_EQ(SetFileTimes(folder, {0, write2, 0}), kOk);
  ASSERT_TRUE(TimesOf(folder, &data));
  EXPECT_EQ(Ticks(data.ftLastWriteTime), write2);
  EXPECT_EQ(Ticks(data.ftLastAccessTime), access1);

  // All ones would tell the system to stop updating the time: refused.
  EXPECT_EQ(SetFileTimes(folder, {0, 0xFFFFFFFFFFFFFFFFull, 0}), kErrInvalidParameter);
  ASSERT_TRUE(TimesOf(folder, &data));
  EXPECT_EQ(Ticks(data.ftLastWriteTime), write2);

  // Wine keeps no creation time of its own (it reports the last change), so
  // a set creation time is only checked to be accepted.
  EXPECT_EQ(SetFileTimes(folder, {write1, 0, 0}), kOk);
  EXPECT_EQ(SetFileTimes(dir.file("missing"), {0, write1, 0}), kErrFileNotFound);
}

TEST(WinOutputTest, CompressionIsRequestedOrRefusedCleanly) {
  test::TempDir dir;
  const std::string path = dir.file("c.txt");
  WriteBytes(path, std::vector<uint8_t>(100, 'c'));
  // NTFS compresses; other file systems, and Wine's, refuse.
  const int code = RequestCompression(path);
  EXPECT_TRUE(code == kOk || code == kErrNotSupported) << code;
  EXPECT_EQ(RequestCompression(test::PathText(dir.path())), code);
  EXPECT_EQ(RequestCompression(dir.file("missing")), kErrFileNotFound);
  EXPECT_EQ(ShowFolderInBrowser(path), kErrDirectory);
}

TEST(WinVolumeTest, UnalignedRequestsOnAnImageGoThroughWholeSectors) {
  test::TempDir dir;
  const std::string image = dir.file("odd.img");
  // 1000 bytes: the last sector is cut short.
  std::vector<uint8_t> bytes(1000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
  WriteBytes(image, bytes);

  VolumeHandle volume;
  ASSERT_EQ(OpenVolume(image, VolumeAccess::ReadWrite, &volume), kOk);
  EXPECT_EQ(volume->Size(), 1000u);
  EXPECT_EQ(volume->SectorSize(), 512u);
  struct Read {
    uint64_t offset;
    size_t length;
    int code;
  };
  const Read reads[] = {
      {3, 10, kOk}, {500, 24, kOk}, {511, 2, kOk}, {0, 1000, kOk}, {990, 10, kOk},
      {995, 10, kErrHandleEof}, {1000, 1, kErrHandleEof}, {5000, 3, kErrHandleEof},
  };
  for (const auto& r : reads) {
    std::vector<uint8_t> got(r.length + 1, 0xEE);  // a sentinel after the asked bytes
    ASSERT_EQ(volume->ReadAt(r.offset, got.data(), r.length), r.code) << r.offset;
    EXPECT_EQ(got.back(), 0xEE) << r.offset;
    if (r.code == kOk) {
      EXPECT_TRUE(std::equal(got.begin(), got.end() - 1, bytes.begin() + static_cast<ptrdiff_t>(r.offset)))
          << r.offset;
    }
  }

  // Writes read, change and write back whole sectors; the image keeps its
  // size and every byte around the change.
  const uint8_t patch[4] = {1, 2, 3, 4};
  ASSERT_EQ(volume->WriteAt(510, patch, 4), kOk);
  ASSERT_EQ(volume->WriteAt(996, patch, 4), kOk);
  EXPECT_EQ(volume->WriteAt(997, patch, 4), kErrWriteFault);
  volume.reset();
  std::copy(patch, patch + 4, bytes.begin() + 510);
  std::copy(patch, patch + 4, bytes.begin() + 996);
  EXPECT_EQ(test::ReadAll(image), bytes);
}

TEST(WinVolumeTest, ImageLockIsExclusive) {
  test::TempDir dir;
  const std::string image = dir.file("lock.img");
  WriteBytes(image, std::vector<uint8_t>(4096, 0x42));
  VolumeHandle first;
  VolumeHandle second;
  ASSERT_EQ(OpenVolume(image, VolumeAccess::ReadWrite, &first), kOk);
  ASSERT_EQ(OpenVolume(image, VolumeAccess::ReadWrite, &second), kOk);
  ASSERT_EQ(first->Lock(), kOk);
  EXPECT_EQ(second->Lock(), kErrAccessDenied);
  uint8_t sector[512];
  EXPECT_EQ(first->ReadAt(0, sector, sizeof sector), kOk);
  // Windows keeps other handles out of a locked range; Wine's locks bind
  // only other lockers.
  if (!RunningOnWine()) {
    EXPECT_NE(second->ReadAt(0, sector, sizeof sector), kOk);
  }
  ASSERT_EQ(first->Unlock(), kOk);
  EXPECT_EQ(second->Lock(), kOk);
  EXPECT_EQ(second->Unlock(), kOk);
}

TEST(WinShellTest, TypeNamesFromAWorkerThread) {
  FileTypeInfo text;
  FileTypeInfo folder;
  bool textFound = false;
  bool folderFound = false;
  // Scans ask from their worker thread, which has no COM set up.
  std::thread worker([&] {
    textFound = LookupFileType(".txt", &text);
    folderFound = LookupFolderType(&folder);
  });
  worker.join();
  ASSERT_TRUE(textFound);
  ASSERT_TRUE(folderFound);
  EXPECT_FALSE(text.typeName.empty());
  EXPECT_FALSE(folder.typeName.empty());
  EXPECT_NE(text.typeName, folder.typeName);
  FileTypeInfo again;
  ASSERT_TRUE(LookupFileType(".txt", &again));
  EXPECT_EQ(again.typeName, text.typeName);
  EXPECT_EQ(again.iconIndex, text.iconIndex);
  // A name the shell cannot take is no answer, not a fault.
  FileTypeInfo unused;
  EXPECT_FALSE(LookupFileType("." + std::string(300, 'x'), &unused));
}

TEST(WinErrorTest, SystemTextsWithoutLineBreaks) {
  const std::string text = SystemErrorText(kErrFileNotFound);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.back(), '\r');
  EXPECT_NE(text, SystemErrorText(kErrAccessDenied));
  EXPECT_EQ(SystemErrorText(0x2345678), "Error 36984440");
  SetLastError(ERROR_SHARING_VIOLATION);
  EXPECT_EQ(LastSystemError(), kErrSharingViolation);
}

// A drive whose device is an image file (see tests/wine/raw-drive.sh), named
// by TOVANE_RAW_DRIVE; the image's own path is TOVANE_RAW_IMAGE.
TEST(WinRawDriveTest, BootSectorThroughTheDevicePath) {
  const char* drive = std::getenv("TOVANE_RAW_DRIVE");
  const char* image = std::getenv("TOVANE_RAW_IMAGE");
  if (!drive || !image) GTEST_SKIP() << "no raw drive set up";
  const std::vector<uint8_t> expected = ReadVolume(image);
  ASSERT_GE(expected.size(), 1024u);

  VolumeHandle volume;
  ASSERT_EQ(OpenVolume(drive, VolumeAccess::ReadWrite, &volume), kOk);
  EXPECT_EQ(volume->Path(), VolumeDevicePath(drive));
  // Windows answers a volume's size; Wine does not, or answers the image's.
  EXPECT_TRUE(volume->Size() == 0 || volume->Size() == expected.size()) << volume->Size();
  EXPECT_EQ(volume->SectorSize(), 512u);

  std::vector<uint8_t> boot(512);
  ASSERT_EQ(volume->ReadAt(0, boot.data(), boot.size()), kOk);
  EXPECT_TRUE(std::equal(boot.begin(), boot.end(), expected.begin()));
  EXPECT_EQ(boot[510], 0x55);
  EXPECT_EQ(boot[511], 0xAA);
  EXPECT_EQ(std::string(boot.begin() + 54, boot.begin() + 62), "FAT12   ");
  char oem[8];
  ASSERT_EQ(volume->ReadAt(3, oem, sizeof oem), kOk);
  EXPECT_EQ(std::string(oem, sizeof oem), "mkfs.fat");

  ASSERT_EQ(volume->Lock(), kOk);
  const uint8_t patch[3] = {0xA1, 0xB2, 0xC3};
  ASSERT_EQ(volume->WriteAt(0x1F0, patch, sizeof patch), kOk);
  ASSERT_EQ(volume->Unlock(), kOk);
  volume.reset();
  const std::vector<uint8_t> after = ReadVolume(image);
  ASSERT_EQ(after.size(), expected.size());
  std::vector<uint8_t> want = expected;
  std::copy(patch, patch + 3, want.begin() + 0x1F0);
  EXPECT_EQ(after, want);
}

}  // namespace
}  // namespace tovane
