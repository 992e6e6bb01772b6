// The message each result of the update check shows.

#include <gtest/gtest.h>

#include "ui/memory_ports.h"
#include "ui/string_table.h"
#include "update/auto_updater.h"
#include "update/update_result.h"

namespace tovane {
namespace {

// Runs ShowUpdateResult once per result code against a scripted message port, then compares the
// text, icon and buttons it was asked to show. A table covers the codes that give one box, and a
// second test the codes that stay silent. Each code gets a fresh ScriptedMessages, so one code's
// box is not counted for the next.
TEST(ShowUpdateResultTest, OneMessagePerCode) {
  struct Case {
    int code;
    std::string text;
    MessageIcon icon;
  };
  const Case cases[] = {
      {kUpdateDone, UiString(kStrUpdateDone), MessageIcon::Information},
      {kUpdateNoConnection, UiString(kStrConnectFailed), MessageIcon::Information},
      {kUpdateOpenFailed, UiString(kStrConnectFailed), MessageIcon::Information},
      {kUpdateNoVersionText, "ConfigDownloadFailure!", MessageIcon::Error},
      {kUpdateDownloadFailed, "FileDownloadFailure!", MessageIcon::Error},
      {kUpdateNoOwnVersion, "NoExecutableVersion!", MessageIcon::Error},
      {kUpdateNotNewer, UiString(kStrAlreadyNewest), MessageIcon::Information},
      {kUpdateSwitchFailed, "FileSwitchFailure!", MessageIcon::Error},
  };
  for (const Case& c : cases) {
    ScriptedMessages messages;
    ShowUpdateResult(messages, c.code);
    const std::vector<Message> shown = messages.Shown();
    // An ASSERT, because the lines below index shown[0], which is out of range when nothing was
    // shown.
    ASSERT_EQ(shown.size(), 1u) << c.code;
    EXPECT_EQ(shown[0].text, c.text) << c.code;
    EXPECT_EQ(shown[0].icon, c.icon) << c.code;
    EXPECT_EQ(shown[0].buttons, MessageButtons::Ok) << c.code;
  }
  // The table compares with UiString itself and would follow a changed text; this literal pins the
  // wording.
  EXPECT_EQ(UiString(kStrUpdateDone), "Update完了! 新バージョンは次回起動時から有効になります");
}

TEST(ShowUpdateResultTest, DeclinedAndUnknownShowNothing) {
  for (const int code : {int{kUpdateDeclined}, 9, -1}) {
    ScriptedMessages messages;
    ShowUpdateResult(messages, code);
    EXPECT_TRUE(messages.Shown().empty()) << code;
  }
}

}  // namespace
}  // namespace tovane
