#pragma once
#include <string>

namespace tovane {

// Whether standard input / standard error are interactive terminals.
bool StdinIsTerminal();
bool StderrIsTerminal();
// Makes the console show UTF-8 (Windows); nothing to do elsewhere.
void PrepareConsole();

}  // namespace tovane
