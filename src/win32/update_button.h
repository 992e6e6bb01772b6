#pragma once
// What the About box's update button runs: one complete update check with
// its message, on the calling (user-interface) thread.

#include "ui/message_port.h"

namespace tovane::win32 {

void RunAboutUpdateCheck(MessagePort& messages);

}  // namespace tovane::win32
