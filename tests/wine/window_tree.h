#pragma once
// Walking a window's controls, for the tests that look at Tovane's windows
// from outside (gui_driver) and from inside (dialog_layout_test).

#include <windows.h>

#include <string>
#include <vector>

namespace tovane::wine_tests {

inline std::wstring ClassOf(HWND hwnd) {
  wchar_t name[128] = {};
  GetClassNameW(hwnd, name, 128);
  return name;
}

inline std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(
      parent,
      [](HWND hwnd, LPARAM out) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(out)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace tovane::wine_tests
