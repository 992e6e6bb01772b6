#pragma once
// What the About box's update button shows for a result of CheckForUpdate.

#include "ui/message_port.h"

namespace tovane {

// Strings 128 to 130 as information boxes, the four failure texts as error
// boxes; nothing for a declined update or a code that is not a result.
void ShowUpdateResult(MessagePort& messages, int code);

}  // namespace tovane
