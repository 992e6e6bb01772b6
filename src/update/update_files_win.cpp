/*
 * Gives the updater its file access through Win32 calls, converting between the narrow strings of
 * the port interface and wide paths around each call. Failures come back as an empty string, null,
 * nothing or false. CreateForWriting hands its open handle to a Win32Writer; the caller writes the
 * pieces and then needs Close to succeed before it may count the file as complete.
 */
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/wide_win.h"
#include "update/win32_update_ports.h"

namespace tovane {
namespace {

// Longest path the system hands out with the "\\?\" form.
constexpr DWORD kMaxPathChars = 32768;

class Win32Writer : public UpdateWriter {
 public:
  explicit Win32Writer(ScopedHandle file) : file_(std::move(file)) {}

  bool Write(const uint8_t* data, size_t size) override {
    // Bounded: every pass writes at least one byte or returns.
    while (size > 0) {
      // WriteFile takes a 32-bit count, so a larger size_t would lose its high bits in the cast.
      // Each request is capped at 1 GiB and the loop writes the rest.
      const DWORD ask = static_cast<DWORD>(size < (DWORD{1} << 30) ? size : (DWORD{1} << 30));
      DWORD written = 0;
      if (!file_.Valid() || !WriteFile(file_.Get(), data, ask, &written, nullptr) || written == 0) return false;
      data += written;
      size -= written;
    }
    return true;
  }

  bool Close() override { return file_.Valid() && file_.Reset() == 0; }

 private:
  ScopedHandle file_;
};

}  // namespace

std::string Win32UpdateFiles::OwnPath() {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  // Doubles up to the longest path there is.
  while (buffer.size() <= kMaxPathChars) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A path that does not fit is cut off and the buffer's full size returned, so only a smaller
    // length means a whole path.
    if (length < buffer.size()) return Narrow(std::wstring_view(buffer.data(), length));
    buffer.resize(buffer.size() * 2);
  }
  return {};
}

std::optional<FileVersion> Win32UpdateFiles::VersionOf(const std::string& path) {
  // The version calls load the file as a data module, which takes the plain
  // form of the path.
  const std::wstring wide = Widen(path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<uint8_t> block(size);
  if (!GetFileVersionInfoW(wide.c_str(), 0, size, block.data())) return std::nullopt;
  void* fixed = nullptr;
  UINT fixedSize = 0;
  if (!VerQueryValueW(block.data(), L"\\", &fixed, &fixedSize) || !fixed || fixedSize < sizeof(VS_FIXEDFILEINFO))
    return std::nullopt;
  VS_FIXEDFILEINFO info;
  // The pointer leads into block, a plain byte buffer; copying the structure out avoids relying on
  // its alignment there.
  std::memcpy(&info, fixed, sizeof info);
  // Each 32-bit half packs two parts, the high word first: a dwFileVersionMS of 0x00010002 gives 1
  // and 2.
  return FileVersion{HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS), HIWORD(info.dwFileVersionLS),
                     LOWORD(info.dwFileVersionLS)};
}

std::string Win32UpdateFiles::TempFolder() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  // On success the length leaves out the closing null. A length above the buffer size is the size
  // needed, and the buffer then holds no path.
  if (length == 0 || length > MAX_PATH + 1) return {};
  std::string folder = Narrow(std::wstring_view(buffer, length));
  // CheckForUpdate appends the file name directly, so the separator has to be here.
  if (folder.back() != '\\') folder += '\\';
  return folder;
}

std::unique_ptr<UpdateWriter> Win32UpdateFiles::CreateForWriting(const std::string& path) {
  ScopedHandle file(CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return nullptr;
  return std::make_unique<Win32Writer>(std::move(file));
}

bool Win32UpdateFiles::Delete(const std::string& path) {
  if (DeleteFileW(WidePath(path).c_str())) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool Win32UpdateFiles::Move(const std::string& from, const std::string& to, bool replaceExisting) {
  // The temporary folder may be on another volume than the program, where a move without the copy
  // flag fails.
  const DWORD flags = MOVEFILE_COPY_ALLOWED | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), flags) != FALSE;
}

}  // namespace tovane
