// The whole update exchange through in-memory ports: one case per way it can
// end, each checked for its code and for everything on the disk afterwards.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fake_update_ports.h"
#include "ui/string_table.h"
#include "update/auto_updater.h"

namespace tovane::test {
namespace {

const std::string kBase = "https://updates.example/quenby/download/Tovane/";
const std::string kFolder = "C:\\Program Files\\Tovane";
const std::string kExe = kFolder + "\\Tovane.exe";
const std::string kBackup = kFolder + "\\OldExecutable.bak";
const std::string kReadme = kFolder + "\\readme.txt";
const std::string kTemp = "C:\\Users\\u\\Temp\\";
const std::string kDownload = kTemp + "Tovane.exe";
const std::string kOldExe = "MZ old executable";
const std::string kNewExe = "MZ new executable, signed by us";
const std::string kNewReadme = "what is new";

// A program at 2.4.8.0 with a readme and a backup from an earlier update;
// the server offers 2.4.9, a signed executable and a readme.
struct Rig {
  FakeServer server;
  FakeFiles files;
  FakeSignature signature{files, kNewExe};
  ScriptedQuestion question;

  Rig() {
    files.ownPath = kExe;
    files.versions[kExe] = {2, 4, 8, 0};
    files.tempFolder = kTemp;
    files.disk = {{kExe, kOldExe}, {kReadme, "old readme"}, {kBackup, "MZ older executable"}};
    server.resources[kBase + "update.txt"] = {"2.4.9"};
    server.resources[kBase + "Tovane.exe"] = {kNewExe, 7};  // arrives in several reads
    server.resources[kBase + "readme.txt"] = {kNewReadme};
  }
  UpdateResult Run() {
    CAutoUpdater updater({server, files, signature, question});
    return updater.CheckForUpdate(kBase);
  }
};

// Files that differ from the starting disk: a text is the new content,
// nullopt a file that is gone.
using Changes = std::vector<std::pair<std::string, std::optional<std::string>>>;

Disk Expected(const Disk& start, const Changes& changes) {
  Disk disk = start;
  for (const auto& [path, content] : changes) {
    if (content)
      disk[path] = *content;
    else
      disk.erase(path);
  }
  return disk;
}

struct Case {
  const char* name;
  std::function<void(Rig&)> setUp;
  UpdateResult code;
  Changes changes;
  bool asked;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Changes kSwitched = {{kExe, kNewExe}, {kBackup, kOldExe}};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

const Case kCases[] = {
    {"updated", [](Rig&) {}, kUpdateDone, {{kExe, kNewExe}, {kBackup, kOldExe}, {kReadme, kNewReadme}}, true},
    {"no connection", [](Rig& r) { r.server.connected = false; }, kUpdateNoConnection, {}, false},
    {"update.txt missing", [](Rig& r) { r.server.resources.erase(kBase + "update.txt"); }, kUpdateOpenFailed, {},
     false},
    {"executable missing", [](Rig& r) { r.server.resources.erase(kBase + "Tovane.exe"); }, kUpdateOpenFailed, {},
     true},
    // The executable has already been replaced when the readme fails.
    {"readme missing", [](Rig& r) { r.server.resources.erase(kBase + "readme.txt"); }, kUpdateOpenFailed, kSwitched,
     true},
    {"update.txt empty", [](Rig& r) { r.server.resources[kBase + "update.txt"].body.clear(); }, kUpdateNoVersionText,
     {}, false},
    {"update.txt unreadable", [](Rig& r) { r.server.resources[kBase + "update.txt"].failReadAt = 0; },
     kUpdateNoVersionText, {}, false},
    {"download cannot be created", [](Rig& r) { r.files.failCreate.insert(kDownload); }, kUpdateDownloadFailed, {},
     true},
    // A broken download stays where it was written; the program is untouched.
    {"download breaks off", [](Rig& r) { r.server.resources[kBase + "Tovane.exe"].failReadAt = 14; },
     kUpdateDownloadFailed, {{kDownload, kNewExe.substr(0, 14)}}, true},
    {"temporary folder full", [](Rig& r) { r.files.writeLimit[kDownload] = 10; }, kUpdateDownloadFailed,
     {{kDownload, kNewExe.substr(0, 10)}}, true},
    // Not what our signer signed: the download is deleted, nothing else moves.
    {"download not authentic", [](Rig& r) { r.server.resources[kBase + "Tovane.exe"].body = "MZ someone else's"; },
     kUpdateDownloadFailed, {}, true},
    {"error page instead of the executable",
     [](Rig& r) { r.server.resources[kBase + "Tovane.exe"].body = "<html>404 Not Found</html>"; },
     kUpdateDownloadFailed, {}, true},
    {"readme breaks off", [](Rig& r) { r.server.resources[kBase + "readme.txt"].failReadAt = 4; },
     kUpdateDownloadFailed, {{kExe, kNewExe}, {kBackup, kOldExe}, {kReadme, kNewReadme.substr(0, 4)}}, true},
    {"no own version", [](Rig& r) { r.files.versions.clear(); }, kUpdateNoOwnVersion, {}, false},
    {"own path unknown", [](Rig& r) { r.files.ownPath.clear(); }, kUpdateNoOwnVersion, {}, false},
    {"same version", [](Rig& r) { r.server.resources[kBase + "update.txt"].body = "2.4.8"; }, kUpdateNotNewer, {},
     false},
    {"older version", [](Rig& r) { r.server.resources[kBase + "update.txt"].body = "2.3.99"; }, kUpdateNotNewer, {},
     false},
    {"trailing line break", [](Rig& r) { r.server.resources[kBase + "update.txt"].body = "2.4.9\r\n"; },
     kUpdateNotNewer, {}, false},
    {"error page instead of update.txt",
     [](Rig& r) { r.server.resources[kBase + "update.txt"].body = "<html>404 Not Found</html>"; }, kUpdateNotNewer,
     {}, false},
    // Read whole, 4096 nines would be a far newer version; with no end inside
    // the buffer the text is not taken as one.
    {"update.txt fills the buffer", [](Rig& r) { r.server.resources[kBase + "update.txt"].body = Repeat('9', 5000); },
     kUpdateNotNewer, {}, false},
    {"text ends at a zero byte",
     [](Rig& r) { r.server.resources[kBase + "update.txt"].body = std::string("2.4.10\0junk", 11); }, kUpdateDone,
     {{kExe, kNewExe}, {kBackup, kOldExe}, {kReadme, kNewReadme}}, true},
    {"user says No", [](Rig& r) { r.question.answer = false; }, kUpdateDeclined, {}, true},
    // The first move fails: the program stays, the checked download too.
    {"backup cannot be made", [](Rig& r) { r.files.failMoves.insert({kExe, kBackup}); }, kUpdateSwitchFailed,
     {{kBackup, std::nullopt}, {kDownload, kNewExe}}, true},
    // The second move fails after the program was moved aside: it is moved
    // back, over the part the failed copy left.
    {"new executable cannot be moved in",
     [](Rig& r) {
       r.files.failMoves.insert({kDownload, kExe});
       r.files.failedMoveLeavesPart = true;
     },
     kUpdateSwitchFailed, {{kBackup, std::nullopt}, {kDownload, kNewExe}}, true},
};

class CheckForUpdateTest : public testing::TestWithParam<Case> {};

TEST_P(CheckForUpdateTest, CodeAndDisk) {
  const Case& c = GetParam();
  Rig rig;
  c.setUp(rig);
  const Disk start = rig.files.disk;

  EXPECT_EQ(rig.Run(), c.code);
  EXPECT_EQ(rig.files.disk, Expected(start, c.changes));
  EXPECT_EQ(rig.server.liveBodies, 0) << "a response was left open";
  EXPECT_EQ(rig.question.asked, c.asked ? std::vector<std::string>{UiString(kStrUpdateQuestion)} : std::vector<std::string>{});
  // Nothing past the question is fetched unless the user said Yes.
  const bool fetchedExecutable =
      std::find(rig.server.opened.begin(), rig.server.opened.end(), kBase + "Tovane.exe") != rig.server.opened.end();
  EXPECT_EQ(fetchedExecutable, c.asked && rig.question.answer);
}

INSTANTIATE_TEST_SUITE_P(Results, CheckForUpdateTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                           std::string name = param.param.name;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(CheckForUpdateTest, AddressesFollowTheProgramsOwnName) {
  Rig rig;
  const std::string exe = "D:\\Tools\\X.exe";
  rig.files.disk = {{exe, kOldExe}};
  rig.files.ownPath = exe;
  rig.files.versions = {{exe, {2, 4, 8, 0}}};
  rig.server.resources[kBase + "X.exe"] = rig.server.resources[kBase + "Tovane.exe"];

  EXPECT_EQ(rig.Run(), kUpdateDone);
  EXPECT_EQ(rig.server.opened,
            (std::vector<std::string>{kBase + "update.txt", kBase + "X.exe", kBase + "readme.txt"}));
  EXPECT_EQ(rig.signature.checked, std::vector<std::string>{kTemp + "X.exe"});
  EXPECT_EQ(rig.files.disk,
            (Disk{{exe, kNewExe}, {"D:\\Tools\\OldExecutable.bak", kOldExe}, {"D:\\Tools\\readme.txt", kNewReadme}}));
}

}  // namespace
}  // namespace tovane::test
