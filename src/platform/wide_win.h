#pragma once
// The Win32 edge: Tovane's UTF-8 texts and paths become the UTF-16 strings
// the W functions take, and back. Paths handed to the file system get the
// long-path form so that neither depth nor name length is cut at 260
// characters. Header free of <windows.h> so tests can reach the pure parts.

#include <string>
#include <string_view>

#include "platform/result_codes.h"

namespace tovane {

// UTF-8 to UTF-16 and back; invalid sequences become U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// True for paths that already name an object in the system's own form:
// "\\?\", "\\.\" (devices, such as "\\.\X:") and "\??\". They are used as
// they stand.
bool IsVerbatimPath(std::wstring_view path);

// The long-path form of a full path: "C:\a\b" → "\\?\C:\a\b",
// "\\server\share\a" → "\\?\UNC\server\share\a"; verbatim paths unchanged.
// The "\\?\" prefix turns off the system's own path clean-up, so that is done
// here first, as the system would do it: "/" becomes "\", repeated
// separators and "." fold away, ".." goes up but never above the root. What
// the prefix adds is only that reserved names such as "CON" or "NUL" stay
// ordinary file names instead of reaching a device. Returns an empty string
// for a path that is not full (relative, or rooted without a drive).
std::wstring LongPathForm(std::wstring_view fullPath);

// Any UTF-8 path as the W functions should get it: relative paths are taken
// from the current folder first, then put in the long-path form.
std::wstring WidePath(const std::string& utf8Path);

// The device path of a drive: "X:" (or "X:\") → "\\.\X:". Other paths are
// returned unchanged.
std::string VolumeDevicePath(const std::string& path);

// The number N of a whole disk's device path "\\.\PhysicalDriveN" (any
// case, "\\?\" too), or -1 for any other path.
int PhysicalDriveNumber(const std::string& path);

// Owns a kernel handle (HANDLE is void*); closes it once.
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(void* handle) : handle_(handle) {}
  ~ScopedHandle() { Reset(); }
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.Release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  // False for both null and INVALID_HANDLE_VALUE, which CreateFileW returns.
  bool Valid() const;
  void* Get() const { return handle_; }
  void* Release() {
    void* h = handle_;
    handle_ = nullptr;
    return h;
  }
  // Closes the held handle; 0 or the system error of the close.
  Result Reset(void* handle = nullptr);

 private:
  void* handle_ = nullptr;
};

}  // namespace tovane
