/*
 * Turns a result code into at most one message: table strings go through Inform, fixed English
 * texts through Fail.
 */
#include "update/update_result.h"

#include "ui/string_table.h"
#include "update/auto_updater.h"

namespace tovane {

void ShowUpdateResult(MessagePort& messages, int code) {
  switch (code) {
    case kUpdateDone: messages.Inform(UiString(kStrUpdateDone)); break;
    case kUpdateNoConnection:
    // Covers the readme's address too, which is opened only after the executable was replaced.
    case kUpdateOpenFailed: messages.Inform(UiString(kStrConnectFailed)); break;
    case kUpdateNoVersionText: messages.Fail("ConfigDownloadFailure!"); break;
    case kUpdateDownloadFailed: messages.Fail("FileDownloadFailure!"); break;
    case kUpdateNoOwnVersion: messages.Fail("NoExecutableVersion!"); break;
    // Also reached for a malformed version text, since CompareVersions then returns something
    // other than 1.
    case kUpdateNotNewer: messages.Inform(UiString(kStrAlreadyNewest)); break;
    case kUpdateSwitchFailed: messages.Fail("FileSwitchFailure!"); break;
    default: break;  // kUpdateDeclined: the user already knows
  }
}

}  // namespace tovane
