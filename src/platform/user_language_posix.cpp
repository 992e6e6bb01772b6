/*
 * Answers with a constant, without asking the system for any language.
 */
#include "platform/user_language.h"

namespace tovane {

bool UserInterfaceIsJapanese() { return false; }

}  // namespace tovane
