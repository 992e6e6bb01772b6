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

// The letter of a drive named as a whole ("\\.\C:", "C:" or "C:\"), or 0 for
// anything else, such as an image file that merely lies on a drive.
wchar_t VolumeLetterOf(const std::wstring& devicePath) {
  std::wstring p = devicePath;
  if (p.rfind(L"\\\\.\\", 0) == 0 || p.rfind(L"\\\\?\\", 0) == 0) p = p.substr(4);
  if (p.size() == 3 && (p[2] == L'\\' || p[2] == L'/')) p.resize(2);
  return p.size() == 2 ? DriveLetterOf(p) : 0;
}

}  // namespace

bool VolumeHoldsSystem(const std::string& devicePath) {
  wchar_t system[MAX_PATH] = {};
  if (GetSystemDirectoryW(system, MAX_PATH) == 0) return false;
  const wchar_t letter = VolumeLetterOf(Widen(devicePath));
  return letter != 0 && letter == static_cast<wchar_t>(std::towupper(system[0]));
}

bool PathIsOnVolume(const std::string& path, const std::string& devicePath) {
  // An image file is not the drive it lies on: writing beside it does not
  // touch the image's bytes.
  const wchar_t volume = VolumeLetterOf(Widen(devicePath));
  if (volume == 0) return false;
  wchar_t full[MAX_PATH * 4] = {};
  if (GetFullPathNameW(Widen(path).c_str(), MAX_PATH * 4, full, nullptr) == 0) return false;
  return volume == DriveLetterOf(full);
}

}  // namespace tovane
