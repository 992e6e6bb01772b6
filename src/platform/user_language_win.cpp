/*
 * Compares only the primary language of the user's interface, ignoring regional variants.
 */
#include <windows.h>

#include "platform/user_language.h"

namespace tovane {

bool UserInterfaceIsJapanese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE; }

}  // namespace tovane
