#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <winioctl.h>

#include <algorithm>

#include "platform/output_file.h"
#include "platform/result_codes.h"
#include "platform/wide_win.h"

namespace tovane {
namespace {

constexpr size_t kMaxChunk = 64u << 20;

Result LastError() { return static_cast<Result>(GetLastError()); }

// The attributes a file can be given at creation. Directory, sparse,
// reparse, compressed and encrypted describe how the data is held and come
// from their own calls (FILE_ATTRIBUTE_ENCRYPTED here would encrypt the
// file, and recovered encrypted files are imported in their raw form).
constexpr DWORD kCreatable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                             FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// Attributes that make CreateFileW refuse to replace an existing file.
constexpr DWORD kBlocksReplace = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// SetFileTime takes all-ones and 0xFFFFFFFE as orders to stop or resume
// updating the time, and nothing at or above 2^63 is a time.
bool Representable(uint64_t fileTime) { return fileTime <= 0x7FFFFFFFFFFFFFFFull; }

FILETIME ToFileTime(uint64_t value) {
  FILETIME ft{};
  ft.dwLowDateTime = static_cast<DWORD>(value);
  ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return ft;
}

}  // namespace

OutputFile::~OutputFile() { Close(); }

bool OutputFile::IsOpen() const { return handle_ != nullptr; }

Result OutputFile::Create(const std::string& path, CreateMode mode, uint32_t dosAttributes) {
  Close();
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return kErrInvalidName;
  // Replacing a read-only, hidden or system file is refused unless its
  // attributes are cleared first; they come back if the file stays.
  DWORD cleared = INVALID_FILE_ATTRIBUTES;
  if (mode == CreateMode::Replace) {
    const DWORD existing = GetFileAttributesW(wide.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES && !(existing & FILE_ATTRIBUTE_DIRECTORY) &&
        (existing & kBlocksReplace) && SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL))
      cleared = existing;
  }
  // Read-only is applied at Close, once the data is in.
  DWORD attributes = dosAttributes & kCreatable & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         mode == CreateMode::New ? CREATE_NEW : CREATE_ALWAYS, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const Result code = LastError();
    if (cleared != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(wide.c_str(), cleared);
    return code == ERROR_ALREADY_EXISTS && mode == CreateMode::New ? kErrFileExists : code;
  }
  // Windows gives a replaced file the asked attributes as well, Wine keeps
  // the old ones: set them so both end alike.
  if (mode == CreateMode::Replace && GetLastError() == ERROR_ALREADY_EXISTS) {
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
      basic.FileAttributes = attributes;
      SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
    }
  }
  handle_ = h;
  path_ = path;
  attributes_ = dosAttributes;
  position_ = 0;
  return kOk;
}

Result OutputFile::Write(const void* data, size_t length) {
  if (!handle_) return kErrInvalidHandle;
  const auto* p = static_cast<const uint8_t*>(data);
  // Each pass moves at least one byte or fails: bounded by `length`.
  while (length > 0) {
    const DWORD ask = static_cast<DWORD>(std::min(length, kMaxChunk));
    DWORD n = 0;
    if (!WriteFile(handle_, p, ask, &n, nullptr)) return LastError();
    if (n == 0) return kErrWriteFault;
    p += n;
    length -= n;
    position_ += n;
  }
  return kOk;
}

Result OutputFile::ReadAt(uint64_t offset, void* data, size_t length, size_t* got) {
  *got = 0;
  if (!handle_) return kErrInvalidHandle;
  if (offset > INT64_MAX) return kErrNegativeSeek;
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) return LastError();
  auto* p = static_cast<uint8_t*>(data);
  Result code = kOk;
  // Each pass moves at least one byte or stops: bounded by `length`.
  while (*got < length) {
    const DWORD ask = static_cast<DWORD>(std::min(length - *got, kMaxChunk));
    DWORD n = 0;
    if (!ReadFile(handle_, p + *got, ask, &n, nullptr)) {
      code = LastError();
      break;
    }
    if (n == 0) break;
    *got += n;
  }
  // Writes go on where the last one ended.
  to.QuadPart = static_cast<LONGLONG>(position_);
  if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) && code == kOk) code = LastError();
  return code;
}

Result OutputFile::Rewrite() {
  if (!handle_) return kErrInvalidHandle;
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(handle_, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_)) return LastError();
  position_ = 0;
  return kOk;
}

Result OutputFile::Close() {
  if (!handle_) return kOk;
  Result code = kOk;
  if (attributes_ & kAttrReadOnly) {
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(handle_, FileBasicInfo, &basic, sizeof basic)) {
      basic.FileAttributes = (basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)) |
                             FILE_ATTRIBUTE_READONLY;
      if (!SetFileInformationByHandle(handle_, FileBasicInfo, &basic, sizeof basic)) code = LastError();
    } else {
      code = LastError();
    }
  }
  if (!CloseHandle(handle_) && code == kOk) code = LastError();
  handle_ = nullptr;
  return code;
}

bool PathExists(const std::string& path) {
  const std::wstring wide = WidePath(path);
  return !wide.empty() && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::string& path) {
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Result CreateFolder(const std::string& path) {
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return kErrInvalidName;
  if (CreateDirectoryW(wide.c_str(), nullptr)) return kOk;
  const Result code = LastError();
  // Some file systems answer "file exists" for a folder that is there.
  return code == ERROR_FILE_EXISTS ? kErrAlreadyExists : code;
}

Result SetFileTimes(const std::string& path, const FileTimes& times) {
  if (!Representable(times.creation) || !Representable(times.lastWrite) || !Representable(times.lastAccess))
    return kErrInvalidParameter;
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return kErrInvalidName;
  // Attribute access alone works on read-only files; backup semantics lets
  // the same call open folders.
  ScopedHandle handle(CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.Valid()) return LastError();
  const FILETIME creation = ToFileTime(times.creation);
  const FILETIME access = ToFileTime(times.lastAccess);
  const FILETIME write = ToFileTime(times.lastWrite);
  if (!SetFileTime(handle.Get(), times.creation ? &creation : nullptr, times.lastAccess ? &access : nullptr,
                   times.lastWrite ? &write : nullptr))
    return LastError();
  return handle.Reset();
}

Result DeleteFilePath(const std::string& path) {
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return kErrInvalidName;
  if (DeleteFileW(wide.c_str())) return kOk;
  Result code = LastError();
  // Like unlink, removal does not depend on the file's own read-only mark.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_READONLY)) {
    if (SetFileAttributesW(wide.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
      if (DeleteFileW(wide.c_str())) return kOk;
      code = LastError();
      SetFileAttributesW(wide.c_str(), attributes);
    }
  }
  return code;
}

Result RequestCompression(const std::string& path) {
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return kErrInvalidName;
  ScopedHandle handle(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.Valid()) return LastError();
  USHORT format = COMPRESSION_FORMAT_DEFAULT;
  DWORD returned = 0;
  if (!DeviceIoControl(handle.Get(), FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr, 0, &returned,
                       nullptr)) {
    const Result code = LastError();
    // File systems without compression (FAT, exFAT) refuse the request.
    return code == ERROR_INVALID_FUNCTION ? kErrNotSupported : code;
  }
  return kOk;
}

Result ShowFolderInBrowser(const std::string& path) {
  // Only a folder: a text that named a file or a URL would be opened or run.
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return kErrInvalidName;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return kErrDirectory;
  // The file browser does not take the "\\?\" form; give it the plain
  // full path unless only the long form can name the folder.
  std::wstring shown = wide;
  if (shown.starts_with(L"\\\\?\\UNC\\") && shown.size() < MAX_PATH)
    shown = L"\\\\" + shown.substr(8);
  else if (shown.starts_with(L"\\\\?\\") && shown.size() < MAX_PATH)
    shown = shown.substr(4);
  // The shell may hand the request to COM objects; this thread may be a
  // worker that has not set COM up.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"explore", shown.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  const Result code = LastError();
  if (SUCCEEDED(com)) CoUninitialize();
  if (result > 32) return kOk;
  // Values up to 32 are the shell's failure codes; the low ones are system
  // errors of the same number.
  return result == 0 ? kErrOutOfMemory : (code != kOk ? code : static_cast<Result>(result));
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == kPathSeparator || folder.back() == '/') return folder + name;
  return folder + kPathSeparator + name;
}

}  // namespace tovane
