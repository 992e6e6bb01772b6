/*
 * Asks isatty about descriptors 0 and 2; PrepareConsole does nothing.
 */
#include <unistd.h>

#include "platform/console.h"

namespace tovane {

bool StdinIsTerminal() { return isatty(0) == 1; }
bool StderrIsTerminal() { return isatty(2) == 1; }
void PrepareConsole() {}

}  // namespace tovane
