// The Windows ports of the updater on real files: the version resource of
// this test program (2.4.8.0), writing with sharing, moves, the switch with
// its move-back, and the signature check on files without a signature.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "../unit/test_support.h"
#include "update/auto_updater.h"
#include "update/win32_update_ports.h"

namespace tovane {
namespace {

// Runs the updater's Windows ports on real files, partly directly and partly through the
// CAutoUpdater that WinRig wires to them. The tests write small texts into a temporary folder, let
// a port or the updater act on them, and read the outcome back from disk. WriteText uses
// Win32UpdateFiles itself, so a broken writer fails the other tests too. NoQuestion answers no, so
// nothing waits for a user.
class NoQuestion : public UpdateQuestion {
 public:
  bool AskYesNo(const std::string&) override { return false; }
};

struct WinRig {
  WinInetHttp http;
  Win32UpdateFiles files;
  AuthenticodeCheck signature;
  NoQuestion question;
  // Stays last: members are constructed in declaration order, so the four ports exist before the
  // updater receives them, and they are destroyed after it.
  CAutoUpdater updater{{http, files, signature, question}};
};

// A failed ASSERT returns from this helper only, which is why it returns void; the calling test
// carries on.
void WriteText(const std::string& path, const std::string& text) {
  std::unique_ptr<UpdateWriter> file = Win32UpdateFiles().CreateForWriting(path);
  ASSERT_TRUE(file) << path;
  ASSERT_TRUE(file->Write(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(file->Close());
}

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = test::ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

// True for folders as well as files, which the check of the temporary folder relies on.
bool Exists(const std::string& path) { return GetFileAttributesW(test::U8Path(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(WinUpdateFilesTest, OwnPathAndVersion) {
  WinRig rig;
  const std::string own = rig.updater.GetOwnPath();
  EXPECT_EQ(NameOfPath(own), "update_win_tests.exe") << own;
  EXPECT_EQ(rig.updater.GetOwnVersion(own), "2.4.8.0");

  test::TempDir dir;
  const std::string text = dir.file("plain.txt");
  WriteText(text, "no resources here");
  // A file without a version resource and a missing file both give an empty text.
  EXPECT_EQ(rig.updater.GetOwnVersion(text), "");
  EXPECT_EQ(rig.updater.GetOwnVersion(dir.file("missing.exe")), "");

  const std::string temp = rig.files.TempFolder();
  // Must stop here on failure, since back() on an empty string is undefined.
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(Exists(temp));
}

TEST(WinUpdateFilesTest, WriterReplacesAndLetsOthersReadAndWrite) {
  test::TempDir dir;
  const std::string path = dir.file("readme.txt");
  // Longer than the "new" written later, so leftover bytes would show if the file were not
  // truncated.
  WriteText(path, "an older and longer readme");

  Win32UpdateFiles files;
  std::unique_ptr<UpdateWriter> writer = files.CreateForWriting(path);
  ASSERT_TRUE(writer);
  // Opened while the writer still holds the file. Sharing is checked both ways: the writer must
  // permit reading and writing, and this handle must permit the access the writer already has.
  HANDLE other = CreateFileW(test::U8Path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(other, INVALID_HANDLE_VALUE) << "the download must not lock others out";
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  const std::string text = "new";
  ASSERT_TRUE(writer->Write(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(writer->Close());
  EXPECT_EQ(ReadText(path), "new");
}

TEST(WinUpdateFilesTest, MoveAndDelete) {
  test::TempDir dir;
  const std::string a = dir.file("a"), b = dir.file("b");
  WriteText(a, "A");
  WriteText(b, "B");
  Win32UpdateFiles files;
  // The refused move must leave the source in place as well, because the next move uses it.
  EXPECT_FALSE(files.Move(a, b, false)) << "an existing target is kept unless asked";
  EXPECT_EQ(ReadText(b), "B");
  EXPECT_TRUE(files.Move(a, b, true));
  EXPECT_EQ(ReadText(b), "A");
  EXPECT_FALSE(Exists(a));
  EXPECT_FALSE(files.Move(a, b, true)) << "moving a missing file";

  EXPECT_TRUE(files.Delete(b));
  EXPECT_FALSE(Exists(b));
  EXPECT_TRUE(files.Delete(b)) << "a missing file is already deleted";
}

TEST(WinSwitchExecutableTest, SwitchesAndMovesBackOnFailure) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "app");
  std::filesystem::create_directories(dir.path() / "temp");
  // The backup path is not passed to SwitchExecutable; the updater has to arrive at this name
  // beside the program by itself.
  const std::string exe = dir.file("app\\X.exe"), backup = dir.file("app\\OldExecutable.bak");
  const std::string download = dir.file("temp\\X.exe");
  WriteText(exe, "old");
  // A backup from an earlier update already exists, so the switch has to replace it: "older" gives
  // way to "old".
  WriteText(backup, "older");
  WriteText(download, "new");

  WinRig rig;
  ASSERT_TRUE(rig.updater.SwitchExecutable(exe, download));
  EXPECT_EQ(ReadText(exe), "new");
  EXPECT_EQ(ReadText(backup), "old");
  EXPECT_FALSE(Exists(download));

  // The second move cannot happen (nothing to move in): the program's file
  // comes back from the backup.
  EXPECT_FALSE(rig.updater.SwitchExecutable(exe, dir.file("temp\\gone.exe")));
  EXPECT_EQ(ReadText(exe), "new");
  // The backup was moved back to the program's name, so none remains, and the "old" text from the
  // first switch is gone as well.
  EXPECT_FALSE(Exists(backup));
}

TEST(WinAuthenticodeTest, UnsignedFilesFail) {
  WinRig rig;
  test::TempDir dir;
  const std::string text = dir.file("update.exe");
  WriteText(text, "<html>404 Not Found</html>");
  // A real executable, so what fails here is the missing signature; the next two cases are a text
  // under a program's name and a file that does not exist.
  EXPECT_FALSE(rig.updater.VerifyDownloadedExecutable(rig.updater.GetOwnPath())) << "this test program is unsigned";
  EXPECT_FALSE(rig.updater.VerifyDownloadedExecutable(text));
  EXPECT_FALSE(rig.updater.VerifyDownloadedExecutable(dir.file("missing.exe")));
}

}  // namespace
}  // namespace tovane
