/*
 * Writes recovered files and folders through POSIX calls, turning errno into Result codes. An
 * OutputFile takes data between Create and Close, and its read-only mark waits until Close.
 * position_ follows the descriptor's own offset: Write advances both, Rewrite resets both and
 * ReadAt moves neither. The free functions work on paths and share no state with the class.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/errno_map_posix.h"
#include "platform/local_time.h"
#include "platform/output_file.h"
#include "platform/result_codes.h"

extern char** environ;

namespace tovane {

OutputFile::~OutputFile() { Close(); }

bool OutputFile::IsOpen() const { return fd_ >= 0; }

Result OutputFile::Create(const std::string& path, CreateMode mode, uint32_t dosAttributes) {
  // The object can be reused; without this, a file still open would leak its descriptor.
  Close();
  int flags = O_RDWR | O_CREAT | O_CLOEXEC;
  // O_EXCL makes the existence check and the creation one step, so no other process can slip a
  // file in between.
  flags |= mode == CreateMode::New ? O_EXCL : O_TRUNC;
  // A read-only file that is being replaced cannot be opened for writing.
  if (mode == CreateMode::Replace) {
    struct stat st {};
    // Only a regular file without owner write permission is touched. The other mode bits are kept.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
      chmod(path.c_str(), st.st_mode | S_IWUSR);
  }
  const int fd = open(path.c_str(), flags, 0644);
  if (fd < 0) return errno == EEXIST && mode == CreateMode::New ? kErrFileExists : CodeFromErrno(errno);
  fd_ = fd;
  path_ = path;
  // Kept for Close, which looks only at the read-only bit.
  attributes_ = dosAttributes;
  position_ = 0;
  return kOk;
}

Result OutputFile::Write(const void* data, size_t length) {
  if (fd_ < 0) return kErrInvalidHandle;
  const auto* p = static_cast<const uint8_t*>(data);
  while (length > 0) {
    const ssize_t n = write(fd_, p, length);
    if (n < 0) {
      // A signal arrived before anything was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return CodeFromErrno(errno);
    }
    // write may take fewer bytes than asked. Counting each part keeps position_ right even if a
    // later pass fails.
    p += n;
    length -= static_cast<size_t>(n);
    position_ += static_cast<uint64_t>(n);
  }
  return kOk;
}

Result OutputFile::ReadAt(uint64_t offset, void* data, size_t length, size_t* got) {
  *got = 0;
  if (fd_ < 0) return kErrInvalidHandle;
  auto* p = static_cast<uint8_t*>(data);
  while (*got < length) {
    // pread leaves the descriptor's offset alone, so the next Write still continues where the last
    // one ended.
    const ssize_t n = pread(fd_, p + *got, length - *got, static_cast<off_t>(offset + *got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return CodeFromErrno(errno);
    }
    // End of file is not an error; the caller sees it as `*got` below `length`.
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return kOk;
}

Result OutputFile::Rewrite() {
  if (fd_ < 0) return kErrInvalidHandle;
  // ftruncate does not move the offset. Without the seek, the next write would land at the old
  // position and leave a hole of zeros before it.
  if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) return CodeFromErrno(errno);
  position_ = 0;
  return kOk;
}

Result OutputFile::Close() {
  if (fd_ < 0) return kOk;
  Result code = kOk;
  if (attributes_ & kAttrReadOnly) {
    struct stat st {};
    // Must come before close, since it works through the descriptor. It clears write permission
    // for owner, group and others.
    if (fstat(fd_, &st) == 0) fchmod(fd_, st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
  }
  if (close(fd_) != 0) code = CodeFromErrno(errno);
  // Cleared even when close reports an error: Linux has released the number by then, and a second
  // close could hit a file opened since. Closing again returns kOk.
  fd_ = -1;
  return code;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a link whose target is gone still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a folder counts as a folder.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result CreateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0755) == 0) return kOk;
  return CodeFromErrno(errno);
}

namespace {

timespec ToTimespec(uint64_t fileTime) {
  timespec ts{};
  if (fileTime == 0) {
    // Tells utimensat to leave this time unchanged and to ignore tv_sec.
    ts.tv_nsec = UTIME_OMIT;
    return ts;
  }
  const int64_t seconds =
      static_cast<int64_t>(fileTime / kFileTimeTicksPerSecond) - static_cast<int64_t>(kFileTimeUnixEpochSeconds);
  ts.tv_sec = static_cast<time_t>(seconds);
  // The remainder is in 100 ns ticks: 116444736010000005 gives 1 second and 5 ticks, or 500 ns. It
  // counts forward from the second, so it stays valid for times before 1970.
  ts.tv_nsec = static_cast<long>((fileTime % kFileTimeTicksPerSecond) * 100);
  return ts;
}

}  // namespace

Result SetFileTimes(const std::string& path, const FileTimes& times) {
  // POSIX file systems keep no settable creation time; access and
  // modification are set.
  const timespec ts[2] = {ToTimespec(times.lastAccess), ToTimespec(times.lastWrite)};
  // For a symbolic link, the link itself is stamped and not its target.
  if (utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW) != 0) return CodeFromErrno(errno);
  return kOk;
}

Result DeleteFilePath(const std::string& path) {
  if (unlink(path.c_str()) != 0) return CodeFromErrno(errno);
  return kOk;
}

Result RequestCompression(const std::string& path) {
  // The closest thing on Linux is the per-inode compression flag, which
  // btrfs honours; elsewhere it is refused.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return CodeFromErrno(errno);
  int flags = 0;
  Result code = kOk;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    code = kErrNotSupported;
  } else {
    // Adds to the flags just read, so the inode's other flags survive the write back.
    flags |= FS_COMPR_FL;
    if (ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) code = kErrNotSupported;
  }
  close(fd);
  return code;
}

Result ShowFolderInBrowser(const std::string& path) {
  // Only where a desktop is there to show it; argv, never a shell, so the
  // path cannot become a command.
  if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) return kErrNotSupported;
  pid_t pid = 0;
  char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(path.c_str()), nullptr};
  const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  // posix_spawnp returns the error number instead of setting errno. Success means the process was
  // started, not that a window opened.
  if (rc != 0) return CodeFromErrno(rc);
  return kOk;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // Avoids a doubled separator: "/" and "a" give "/a".
  if (folder.back() == kPathSeparator) return folder + name;
  return folder + kPathSeparator + name;
}

}  // namespace tovane
