#pragma once
// Files and folders that recovery writes through the file system of the
// destination. Paths are UTF-8; on Windows they are widened at the edge and
// given the long-path prefix, so no depth or name length is cut.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_times.h"
#include "platform/data_sink.h"

namespace tovane {

// The separator of the destination's file system.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

enum class CreateMode {
  Replace,   // create, or truncate an existing file
  New,       // fail with kErrFileExists when the file exists
};

// DOS attribute bits as NTFS and FAT store them.
enum : uint32_t {
  kAttrReadOnly = 0x0001,
  kAttrHidden = 0x0002,
  kAttrSystem = 0x0004,
  kAttrDirectory = 0x0010,
  kAttrArchive = 0x0020,
  kAttrNormal = 0x0080,
  kAttrTemporary = 0x0100,
  kAttrSparse = 0x0200,
  kAttrReparse = 0x0400,
  kAttrCompressed = 0x0800,
  kAttrOffline = 0x1000,
  kAttrEncrypted = 0x4000,
};

class OutputFile : public DataSink {
 public:
  OutputFile() = default;
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens for reading and writing, not shared. The attributes that the
  // platform can carry (Windows: all of them at creation; POSIX: read-only
  // is applied at Close, so the file can still be written) are set.
  Result Create(const std::string& path, CreateMode mode, uint32_t dosAttributes = kAttrNormal);
  Result Write(const void* data, size_t length) override;
  // Reads back what was written, from `offset`; `*got` < length at the end.
  Result ReadAt(uint64_t offset, void* data, size_t length, size_t* got) override;
  // Empties the file and goes back to its start (the encrypted raw form
  // rewrites a file it has read back).
  Result Rewrite() override;
  uint64_t Position() const override { return position_; }
  Result Close();
  bool IsOpen() const;
  const std::string& Path() const { return path_; }

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  std::string path_;
  uint32_t attributes_ = 0;
  uint64_t position_ = 0;
};

// NTFS-style time stamps: 100-nanosecond intervals since 1601-01-01 UTC.
// A zero member leaves that time as the system set it.

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
// Creates one folder; kErrAlreadyExists when it exists.
Result CreateFolder(const std::string& path);
Result SetFileTimes(const std::string& path, const FileTimes& times);
Result DeleteFilePath(const std::string& path);
// Asks the destination's file system to compress a file or folder with its
// default format; kErrNotSupported where it cannot.
Result RequestCompression(const std::string& path);
// Shows a folder in the desktop's file browser.
Result ShowFolderInBrowser(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace tovane
