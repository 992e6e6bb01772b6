/*
 * Opens a block device or a regular image file and gives positioned reads and writes on it through
 * one descriptor. OpenVolume checks the file type and hands the descriptor to a PosixVolume, which
 * reads size and sector size once and closes the descriptor when destroyed. Transfers don't check
 * the lock, so callers that need exclusive use must call Lock first.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errno_map_posix.h"
#include "platform/result_codes.h"
#include "platform/volume.h"

namespace tovane {
namespace {

class PosixVolume : public Volume {
 public:
  PosixVolume(int fd, std::string path, bool writable, bool blockDevice)
      : fd_(fd), writable_(writable), blockDevice_(blockDevice) {
    path_ = std::move(path);
    struct stat st {};
    // A block device reports st_size as 0, so its length has to come from an ioctl.
    if (blockDevice_) {
      uint64_t bytes = 0;
      if (ioctl(fd_, BLKGETSIZE64, &bytes) == 0) size_ = bytes;
      int sector = 0;
      if (ioctl(fd_, BLKSSZGET, &sector) == 0 && sector > 0) sectorSize_ = static_cast<uint32_t>(sector);
    } else if (fstat(fd_, &st) == 0) {
      size_ = static_cast<uint64_t>(st.st_size);
    }
  }
  ~PosixVolume() override {
    // Must run before the close, because flushing and unlocking still use fd_.
    Unlock();
    close(fd_);
  }

  // Loops because pread may return less than asked. At the end of the volume the bytes already
  // read stay in the buffer: 200 bytes at offset 4000 of a 4096-byte image fill 96, then give
  // kErrHandleEof.
  Result ReadAt(uint64_t offset, void* buffer, size_t length) override {
    if (offset > INT64_MAX) return kErrNegativeSeek;
    auto* p = static_cast<uint8_t*>(buffer);
    while (length > 0) {
      const ssize_t n = pread(fd_, p, length, static_cast<off_t>(offset));
      if (n < 0) {
        if (errno == EINTR) continue;
        return CodeFromErrno(errno);
      }
      if (n == 0) return kErrHandleEof;
      p += n;
      offset += static_cast<uint64_t>(n);
      length -= static_cast<size_t>(n);
    }
    return kOk;
  }

  // The end check subtracts so that offset + length cannot overflow: with size 1000, offset 900
  // and length 200, only 100 bytes remain and nothing is written.
  Result WriteAt(uint64_t offset, const void* buffer, size_t length) override {
    if (!writable_) return kErrAccessDenied;
    if (offset > INT64_MAX) return kErrNegativeSeek;
    // An image stands for a raw volume, which cannot grow: writing past its
    // end would silently extend the file.
    if (size_ != 0 && (offset > size_ || size_ - offset < length)) return kErrWriteFault;
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (length > 0) {
      const ssize_t n = pwrite(fd_, p, length, static_cast<off_t>(offset));
      if (n < 0) {
        if (errno == EINTR) continue;
        return CodeFromErrno(errno);
      }
      if (n == 0) return kErrWriteFault;
      p += n;
      offset += static_cast<uint64_t>(n);
      length -= static_cast<size_t>(n);
    }
    return kOk;
  }

  uint64_t Size() const override { return size_; }
  uint32_t SectorSize() const override { return sectorSize_; }
  bool Writable() const override { return writable_; }

  Result Lock() override {
    if (locked_) return kOk;
    if (blockDevice_) {
      // O_EXCL on a block device fails with EBUSY while a file system has it
      // mounted: that is what a volume lock means here.
      const int fd = open(path_.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
      if (fd < 0) return errno == EBUSY ? kErrAccessDenied : CodeFromErrno(errno);
      exclusiveFd_ = fd;
    } else if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      return errno == EWOULDBLOCK ? kErrAccessDenied : CodeFromErrno(errno);
    }
    locked_ = true;
    return kOk;
  }

  Result Unlock() override {
    if (!locked_) return kOk;
    // Cleared first, so a second call returns kOk even if this one fails.
    locked_ = false;
    if (exclusiveFd_ >= 0) {
      // Data was written through fd_, so that is flushed before the exclusive claim ends.
      fsync(fd_);
      close(exclusiveFd_);
      exclusiveFd_ = -1;
      return kOk;
    }
    if (writable_) fsync(fd_);
    return flock(fd_, LOCK_UN) == 0 ? kOk : CodeFromErrno(errno);
  }

 private:
  int fd_;
  int exclusiveFd_ = -1;
  bool writable_;
  bool blockDevice_;
  bool locked_ = false;
  // 0 if the size query failed or the image is empty; WriteAt then skips its end check.
  uint64_t size_ = 0;
  uint32_t sectorSize_ = 512;
};

}  // namespace

Result OpenVolume(const std::string& path, VolumeAccess access, VolumeHandle* out) {
  const bool writable = access == VolumeAccess::ReadWrite;
  const int fd = open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return CodeFromErrno(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    // Saved before close, which may change errno.
    const Result code = CodeFromErrno(errno);
    close(fd);
    return code;
  }
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    close(fd);
    // A character device, a pipe, a socket: nothing that holds a volume.
    return S_ISDIR(st.st_mode) ? kErrDirectory : kErrNotSupported;
  }
  *out = std::make_shared<PosixVolume>(fd, path, writable, S_ISBLK(st.st_mode));
  return kOk;
}

}  // namespace tovane
