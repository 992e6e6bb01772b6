/*
 * Passes the caller's message port straight to the shared update check.
 */
#include "win32/update_button.h"

#include "update/run_update_check.h"

namespace tovane::win32 {

void RunAboutUpdateCheck(MessagePort& messages) { RunUpdateCheck(messages); }

}  // namespace tovane::win32
