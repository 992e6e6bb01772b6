#include <windows.h>
#include <winioctl.h>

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

// True when the volume of drive `letter` has a part on physical disk `disk`
// (a basic volume has one extent, a spanned one several).
bool DriveLiesOnDisk(wchar_t letter, int disk) {
  if (letter == 0 || disk < 0) return false;
  wchar_t device[] = L"\\\\.\\X:";
  device[4] = letter;
  // No access is needed to ask a volume where it lies.
  ScopedHandle volume(
      CreateFileW(device, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!volume.Valid()) return false;
  constexpr DWORD kMaxExtents = 32;
  union {
    VOLUME_DISK_EXTENTS extents;
    uint8_t bytes[sizeof(VOLUME_DISK_EXTENTS) + (kMaxExtents - 1) * sizeof(DISK_EXTENT)];
  } answer{};
  DWORD returned = 0;
  if (!DeviceIoControl(volume.Get(), IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, &answer, sizeof answer,
                       &returned, nullptr))
    return false;
  for (DWORD i = 0; i < answer.extents.NumberOfDiskExtents && i < kMaxExtents; ++i)
    if (answer.extents.Extents[i].DiskNumber == static_cast<DWORD>(disk)) return true;
  return false;
}

}  // namespace

bool VolumeHoldsSystem(const std::string& devicePath) {
  wchar_t system[MAX_PATH] = {};
  if (GetSystemDirectoryW(system, MAX_PATH) == 0) return false;
  const auto systemLetter = static_cast<wchar_t>(std::towupper(system[0]));
  // A whole disk holds the system when the system's volume lies on it.
  if (const int disk = PhysicalDriveNumber(devicePath); disk >= 0) return DriveLiesOnDisk(systemLetter, disk);
  const wchar_t letter = VolumeLetterOf(Widen(devicePath));
  return letter != 0 && letter == systemLetter;
}

bool PathIsOnVolume(const std::string& path, const std::string& devicePath) {
  wchar_t full[MAX_PATH * 4] = {};
  if (GetFullPathNameW(Widen(path).c_str(), MAX_PATH * 4, full, nullptr) == 0) return false;
  // On a whole disk, any of its volumes may be the one recovered from.
  if (const int disk = PhysicalDriveNumber(devicePath); disk >= 0) return DriveLiesOnDisk(DriveLetterOf(full), disk);
  // An image file is not the drive it lies on: writing beside it does not
  // touch the image's bytes.
  const wchar_t volume = VolumeLetterOf(Widen(devicePath));
  return volume != 0 && volume == DriveLetterOf(full);
}

}  // namespace tovane
