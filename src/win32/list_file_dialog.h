#pragma once
// The standard Save As and Open dialogs for a saved list (*.tvscan).

#include <windows.h>

#include <string>

namespace tovane::win32 {

// Asks where to save the list; `suggested` is the name offered. False when
// the user cancelled. The dialog asks before replacing a file.
bool ChooseListToSave(HWND owner, const std::string& suggested, std::string* path);
// Asks for a saved list to open. False when the user cancelled.
bool ChooseListToOpen(HWND owner, std::string* path);

}  // namespace tovane::win32
