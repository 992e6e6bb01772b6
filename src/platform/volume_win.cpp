#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/result_codes.h"
#include "platform/volume.h"
#include "platform/wide_win.h"

namespace tovane {
namespace {

// ReadFile and WriteFile take a DWORD count; large requests go in pieces.
constexpr size_t kMaxChunk = 64u << 20;

Result LastError() { return static_cast<Result>(GetLastError()); }

// A drive's device ("\\.\X:") or an image file that stands for one. Raw
// volumes take only whole sectors at sector offsets; requests that are not
// aligned go through a bounce buffer here, so callers need not care. Image
// files are treated the same way, so they behave like the volume they hold.
class WinVolume : public Volume {
 public:
  WinVolume(ScopedHandle handle, std::string path, bool writable, bool device)
      : handle_(std::move(handle)), writable_(writable), device_(device) {
    path_ = std::move(path);
    DWORD returned = 0;
    GET_LENGTH_INFORMATION length{};
    if (device_ && DeviceIoControl(handle_.Get(), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length,
                                   sizeof length, &returned, nullptr) &&
        length.Length.QuadPart > 0) {
      size_ = static_cast<uint64_t>(length.Length.QuadPart);
    } else {
      // A file, or a device that does not answer (Wine maps a drive to an
      // image file and answers its size this way).
      LARGE_INTEGER bytes{};
      if (GetFileSizeEx(handle_.Get(), &bytes) && bytes.QuadPart > 0) size_ = static_cast<uint64_t>(bytes.QuadPart);
    }
    DISK_GEOMETRY geometry{};
    if (device_ && DeviceIoControl(handle_.Get(), IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry,
                                   sizeof geometry, &returned, nullptr)) {
      const DWORD sector = geometry.BytesPerSector;
      // Only powers of two from 512 up make sense as an alignment.
      if (sector >= 512 && sector <= 65536 && (sector & (sector - 1)) == 0) sectorSize_ = sector;
    }
  }
  ~WinVolume() override { Unlock(); }

  Result ReadAt(uint64_t offset, void* buffer, size_t length) override {
    if (offset > INT64_MAX || length > INT64_MAX - offset) return kErrNegativeSeek;
    if (length == 0) return kOk;
    std::lock_guard<std::mutex> lock(mutex_);
    if (Aligned(offset, length)) return ReadExact(offset, static_cast<uint8_t*>(buffer), length);
    const uint64_t start = AlignDown(offset);
    const uint64_t end = AlignUp(offset + length);
    std::vector<uint8_t> bounce(static_cast<size_t>(end - start));
    size_t got = 0;
    const Result code = ReadSome(start, bounce.data(), bounce.size(), &got);
    if (code != kOk) return code;
    // An image may end inside its last sector: only the asked part counts.
    if (got < offset - start + length) return kErrHandleEof;
    std::memcpy(buffer, bounce.data() + (offset - start), length);
    return kOk;
  }

  Result WriteAt(uint64_t offset, const void* buffer, size_t length) override {
    if (!writable_) return kErrAccessDenied;
    if (offset > INT64_MAX || length > INT64_MAX - offset) return kErrNegativeSeek;
    // An image stands for a raw volume, which cannot grow: writing past its
    // end would silently extend the file.
    if (size_ != 0 && (offset > size_ || size_ - offset < length)) return kErrWriteFault;
    if (length == 0) return kOk;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto* data = static_cast<const uint8_t*>(buffer);
    if (Aligned(offset, length)) return WriteExact(offset, data, length);
    // Read, change, write back whole sectors.
    const uint64_t start = AlignDown(offset);
    const uint64_t end = AlignUp(offset + length);
    std::vector<uint8_t> bounce(static_cast<size_t>(end - start));
    size_t got = 0;
    const Result code = ReadSome(start, bounce.data(), bounce.size(), &got);
    if (code != kOk) return code;
    const size_t inside = static_cast<size_t>(offset - start);
    if (got < inside + length) return kErrWriteFault;
    std::memcpy(bounce.data() + inside, data, length);
    // An image's partial last sector is written back as long as it was.
    return WriteExact(start, bounce.data(), device_ ? bounce.size() : got);
  }

  uint64_t Size() const override { return size_; }
  uint32_t SectorSize() const override { return sectorSize_; }
  bool Writable() const override { return writable_; }

  Result Lock() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (locked_) return kOk;
    DWORD returned = 0;
    if (device_) {
      if (!DeviceIoControl(handle_.Get(), FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr))
        return LastError();
    } else {
      OVERLAPPED whole{};
      if (!LockFileEx(handle_.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                      &whole)) {
        const Result code = LastError();
        return code == ERROR_LOCK_VIOLATION ? kErrAccessDenied : code;
      }
    }
    locked_ = true;
    return kOk;
  }

  Result Unlock() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!locked_) return kOk;
    locked_ = false;
    if (writable_) FlushFileBuffers(handle_.Get());
    DWORD returned = 0;
    if (device_) {
      if (!DeviceIoControl(handle_.Get(), FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr))
        return LastError();
      return kOk;
    }
    OVERLAPPED whole{};
    return UnlockFileEx(handle_.Get(), 0, MAXDWORD, MAXDWORD, &whole) ? kOk : LastError();
  }

 private:
  bool Aligned(uint64_t offset, size_t length) const {
    return offset % sectorSize_ == 0 && length % sectorSize_ == 0;
  }
  uint64_t AlignDown(uint64_t offset) const { return offset - offset % sectorSize_; }
  uint64_t AlignUp(uint64_t offset) const { return AlignDown(offset + sectorSize_ - 1); }

  Result Seek(uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(handle_.Get(), to, nullptr, FILE_BEGIN) ? kOk : LastError();
  }

  // Reads up to `length` bytes; `*got` short only at the end of the volume.
  Result ReadSome(uint64_t offset, uint8_t* buffer, size_t length, size_t* got) {
    *got = 0;
    if (const Result code = Seek(offset); code != kOk) return code;
    // Each pass moves at least one byte or stops: bounded by `length`.
    while (*got < length) {
      const DWORD ask = static_cast<DWORD>(std::min(length - *got, kMaxChunk));
      DWORD n = 0;
      if (!ReadFile(handle_.Get(), buffer + *got, ask, &n, nullptr)) {
        const Result code = LastError();
        return code == ERROR_HANDLE_EOF ? kOk : code;
      }
      if (n == 0) break;
      *got += n;
    }
    return kOk;
  }

  Result ReadExact(uint64_t offset, uint8_t* buffer, size_t length) {
    size_t got = 0;
    const Result code = ReadSome(offset, buffer, length, &got);
    if (code != kOk) return code;
    return got == length ? kOk : kErrHandleEof;
  }

  Result WriteExact(uint64_t offset, const uint8_t* buffer, size_t length) {
    if (const Result code = Seek(offset); code != kOk) return code;
    size_t done = 0;
    // Each pass moves at least one byte or fails: bounded by `length`.
    while (done < length) {
      const DWORD ask = static_cast<DWORD>(std::min(length - done, kMaxChunk));
      DWORD n = 0;
      if (!WriteFile(handle_.Get(), buffer + done, ask, &n, nullptr)) return LastError();
      if (n == 0) return kErrWriteFault;
      done += n;
    }
    return kOk;
  }

  ScopedHandle handle_;
  std::mutex mutex_;
  bool writable_;
  bool device_;
  bool locked_ = false;
  uint64_t size_ = 0;
  uint32_t sectorSize_ = 512;
};

}  // namespace

Result OpenVolume(const std::string& path, VolumeAccess access, VolumeHandle* out) {
  const std::string devicePath = VolumeDevicePath(path);
  const std::wstring wide = WidePath(devicePath);
  if (wide.empty()) return kErrInvalidName;
  // "\\.\X:", "\\.\PhysicalDrive0", "\\?\Volume{...}": devices, not files.
  const bool verbatimFile = wide.starts_with(L"\\\\?\\UNC\\") ||
                            (wide.size() >= 7 && wide.starts_with(L"\\\\?\\") && wide[5] == L':' && wide[6] == L'\\');
  const bool device = wide.starts_with(L"\\\\.\\") || (wide.starts_with(L"\\\\?\\") && !verbatimFile);
  if (!device) {
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return kErrDirectory;
  }
  const bool writable = access == VolumeAccess::ReadWrite;
  ScopedHandle handle(CreateFileW(wide.c_str(), GENERIC_READ | (writable ? GENERIC_WRITE : 0),
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.Valid()) return LastError();
  *out = std::make_shared<WinVolume>(std::move(handle), devicePath, writable, device);
  return kOk;
}

}  // namespace tovane
