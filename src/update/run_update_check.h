#pragma once
// The About box's update button: one complete update check against the base
// address fixed at build time, and its message. Windows only.

#include "ui/message_port.h"
#include "update/auto_updater.h"

namespace tovane {

// The update base address this build was configured with.
const char* UpdateBaseUrl();

// Runs the check with the Windows ports and shows the result through
// `messages`. The Yes/No question goes through `question`.
UpdateResult RunUpdateCheck(MessagePort& messages, UpdateQuestion& question);
// The same, asking with a message box owned by the active window (the About
// box when its button calls this).
UpdateResult RunUpdateCheck(MessagePort& messages);

}  // namespace tovane
