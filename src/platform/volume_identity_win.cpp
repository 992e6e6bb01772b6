#include <windows.h>

#include <cwctype>

#include "platform/volume_identity.h"
#include "platform/wide_win.h"

namespace tovane {
namespace {

// The drive letter of "\\.\C:", "C:" or "C:\..." (upper case), or 0.
wchar_t DriveLetterOf(const std::wstring& path) {
  std::wstring p = path;
  if (p.rfind(L"\\\\.\\", 0) == 0 || p.rfind(L"\\\\?\\", 0) == 0) p = p.substr(4);
  if (p.size() >= 2 && p[1] == L':' && std::iswalpha(p[0])) return static_cast<wchar_t>(std::towupper(p[0]));
  return 0;
}

}  // namespace

bool VolumeHoldsSystem(const std::string& devicePath) {
  wchar_t system[MAX_PATH] = {};
  if (GetSystemDirectoryW(system, MAX_PATH) == 0) return false;
  const wchar_t letter = DriveLetterOf(Widen(devicePath));
  return letter != 0 && letter == static_cast<wchar_t>(std::towupper(system[0]));
}

bool PathIsOnVolume(const std::string& path, const std::string& devicePath) {
  const wchar_t volume = DriveLetterOf(Widen(devicePath));
  wchar_t full[MAX_PATH * 4] = {};
  if (GetFullPathNameW(Widen(path).c_str(), MAX_PATH * 4, full, nullptr) == 0) return false;
  return volume != 0 && volume == DriveLetterOf(full);
}

}  // namespace tovane
