/*
 * Asks _isatty about descriptors 0 and 2, and sets both console code pages to UTF-8.
 */
#include <io.h>
#include <windows.h>

#include "platform/console.h"

namespace tovane {

bool StdinIsTerminal() { return _isatty(0) != 0; }
bool StderrIsTerminal() { return _isatty(2) != 0; }
void PrepareConsole() {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
}

}  // namespace tovane
