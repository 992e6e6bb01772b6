/*
 * Asks through a message box owned by owner_; anything but the Yes button counts as No.
 */
#include <windows.h>

#include "platform/wide_win.h"
#include "update/win32_update_ports.h"

namespace tovane {

bool Win32UpdateQuestion::AskYesNo(const std::string& text) {
  return MessageBoxW(static_cast<HWND>(owner_), Widen(text).c_str(), L"Tovane", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace tovane
