#pragma once

namespace tovane {

// Whether the system shows this user its interface in Japanese. Windows
// knows (the user's UI language); POSIX systems say it only through the
// locale variables, which the command line reads itself: false there.
bool UserInterfaceIsJapanese();

}  // namespace tovane
