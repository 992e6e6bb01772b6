#include "platform/wide_win.h"

#include <windows.h>

#include <vector>

#include "platform/text.h"

namespace tovane {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide strings are UTF-16");

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Folds "", "." and ".." out of `rest` (already split on '\'), appending
// the kept components to `out`, which ends with the root's separator.
void AppendCleanComponents(std::wstring_view rest, std::wstring* out) {
  std::vector<std::wstring_view> parts;
  size_t start = 0;
  // One pass over the characters: bounded by the path's length.
  while (start <= rest.size()) {
    size_t end = rest.find(L'\\', start);
    if (end == std::wstring_view::npos) end = rest.size();
    const std::wstring_view part = rest.substr(start, end - start);
    if (part == L"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) *out += L'\\';
    *out += parts[i];
  }
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  return std::wstring(units.begin(), units.end());
}

std::string Narrow(std::wstring_view wide) {
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

bool IsVerbatimPath(std::wstring_view path) {
  return path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\") || path.starts_with(L"\\??\\");
}

std::wstring LongPathForm(std::wstring_view fullPath) {
  // A NUL would end the string early at the W call and name another file.
  if (fullPath.find(L'\0') != std::wstring_view::npos) return {};
  if (IsVerbatimPath(fullPath)) return std::wstring(fullPath);
  std::wstring path(fullPath);
  for (auto& c : path)
    if (c == L'/') c = L'\\';
  // "//./X:" is a device path too once its separators are the system's.
  if (IsVerbatimPath(path)) return path;

  std::wstring out;
  if (path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == L':' && path[2] == L'\\') {
    out = L"\\\\?\\";
    out.append(path, 0, 3);
    AppendCleanComponents(std::wstring_view(path).substr(3), &out);
    return out;
  }
  if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\') {
    // \\server\share is the root of a UNC path; ".." stops there.
    const size_t serverEnd = path.find(L'\\', 2);
    if (serverEnd == std::wstring::npos || serverEnd == 2) return {};
    size_t shareEnd = path.find(L'\\', serverEnd + 1);
    if (shareEnd == serverEnd + 1) return {};
    if (shareEnd == std::wstring::npos) shareEnd = path.size();
    out = L"\\\\?\\UNC\\";
    out.append(path, 2, shareEnd - 2);
    out += L'\\';
    if (shareEnd < path.size()) AppendCleanComponents(std::wstring_view(path).substr(shareEnd + 1), &out);
    return out;
  }
  return {};
}

std::wstring WidePath(const std::string& utf8Path) {
  std::wstring path = Widen(utf8Path);
  if (path.empty() || path.find(L'\0') != std::wstring::npos) return {};
  std::wstring full = LongPathForm(path);
  if (!full.empty()) return full;

  // Not a full path: complete it from the current folder, without handing
  // the untrusted part to the system's path parser.
  std::wstring base;
  std::wstring rest = path;
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == L':') {
    // "X:name" is relative to drive X's current folder.
    const wchar_t drive[3] = {path[0], L':', L'\0'};
    const DWORD need = GetFullPathNameW(drive, 0, nullptr, nullptr);
    if (need == 0) return {};
    base.resize(need);
    const DWORD got = GetFullPathNameW(drive, need, base.data(), nullptr);
    if (got == 0 || got >= need) return {};
    base.resize(got);
    rest = path.substr(2);
  } else {
    const DWORD need = GetCurrentDirectoryW(0, nullptr);
    if (need == 0) return {};
    base.resize(need);
    const DWORD got = GetCurrentDirectoryW(need, base.data());
    if (got == 0 || got >= need) return {};
    base.resize(got);
    if (IsSeparator(path[0])) {
      // "\name" is relative to the root of the current folder's drive.
      const std::wstring current = LongPathForm(base);
      if (current.starts_with(L"\\\\?\\UNC\\")) {
        const size_t server = current.find(L'\\', 8);
        const size_t share = server == std::wstring::npos ? server : current.find(L'\\', server + 1);
        base = L"\\\\" + current.substr(8, share == std::wstring::npos ? std::wstring::npos : share - 8);
      } else if (current.size() >= 6) {
        base = current.substr(4, 2);
      } else {
        return {};
      }
    }
  }
  return LongPathForm(base + L'\\' + rest);
}

std::string VolumeDevicePath(const std::string& path) {
  const bool drive = (path.size() == 2 || (path.size() == 3 && (path[2] == '\\' || path[2] == '/'))) &&
                     path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (!drive) return path;
  const char letter = static_cast<char>(path[0] >= 'a' ? path[0] - 'a' + 'A' : path[0]);
  return std::string("\\\\.\\") + letter + ':';
}

int PhysicalDriveNumber(const std::string& path) {
  constexpr std::string_view kName = "physicaldrive";
  if (path.size() <= 4 + kName.size() || (path.rfind("\\\\.\\", 0) != 0 && path.rfind("\\\\?\\", 0) != 0)) return -1;
  for (size_t i = 0; i < kName.size(); ++i) {
    const char c = path[4 + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != kName[i]) return -1;
  }
  int number = 0;
  // Disk numbers are small; more than six digits is not a disk.
  const std::string digits = path.substr(4 + kName.size());
  if (digits.empty() || digits.size() > 6) return -1;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

bool ScopedHandle::Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

Result ScopedHandle::Reset(void* handle) {
  Result code = kOk;
  if (Valid() && !CloseHandle(handle_)) code = static_cast<Result>(GetLastError());
  handle_ = handle;
  return code;
}

}  // namespace tovane
