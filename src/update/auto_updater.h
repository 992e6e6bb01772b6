#pragma once
// The update check: asks our web server for the newest version, and when it
// is newer and the user agrees, downloads the new executable, checks its
// signature, puts it in place of the running one (kept as OldExecutable.bak)
// and fetches readme.txt beside it. One synchronous exchange per call.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "update/update_ports.h"

namespace tovane {

enum UpdateResult : int {
  kUpdateDone = 0,           // executable replaced and readme written
  kUpdateNoConnection = 1,   // no Internet client or no connection
  kUpdateOpenFailed = 2,     // one of the three addresses did not open
  kUpdateNoVersionText = 3,  // update.txt gave no byte
  kUpdateDownloadFailed = 4, // executable or readme not written completely, or not authentic
  kUpdateNoOwnVersion = 5,   // the running executable's version is unreadable
  kUpdateNotNewer = 6,       // no newer version, or a version text is not valid
  kUpdateDeclined = 7,       // the user answered No
  kUpdateSwitchFailed = 8,   // replacing the executable failed
};

// CompareVersions' answers besides 1, 0 and -1.
inline constexpr int kVersionFirstInvalid = -21;
inline constexpr int kVersionSecondInvalid = -22;

inline constexpr char kUpdateVersionFile[] = "update.txt";
inline constexpr char kUpdateReadmeFile[] = "readme.txt";
inline constexpr char kUpdateBackupFile[] = "OldExecutable.bak";
// update.txt is read once into this many bytes.
inline constexpr size_t kVersionBufferSize = 4096;
// Downloads are copied in pieces of this size.
inline constexpr size_t kDownloadChunk = 4096;
// A body longer than this is not one of our files; stops a server that never
// ends its answer from filling the disk while the window waits.
inline constexpr uint64_t kMaxDownloadBytes = uint64_t{1} << 30;

class CAutoUpdater {
 public:
  explicit CAutoUpdater(const UpdatePorts& ports) : ports_(ports) {}
  virtual ~CAutoUpdater() = default;
  CAutoUpdater(const CAutoUpdater&) = delete;
  CAutoUpdater& operator=(const CAutoUpdater&) = delete;

  // The whole exchange against `baseUrl` (ending in "/"); one of UpdateResult.
  UpdateResult CheckForUpdate(const std::string& baseUrl);

  bool IsConnected();
  std::unique_ptr<HttpBody> OpenUrl(const std::string& url);
  // True when one read of at most buffer.size() bytes delivered a byte.
  bool ReadOnce(HttpBody& body, std::span<uint8_t> buffer, size_t* delivered = nullptr);
  // True when the whole body was written to `path`. A failed download leaves
  // what was written.
  bool DownloadToFile(HttpBody& body, const std::string& path);
  std::string GetOwnPath();
  // "a.b.c.d" from the version resource, or empty.
  std::string GetOwnVersion(const std::string& path);
  bool VerifyDownloadedExecutable(const std::string& path);
  // Moves `executablePath` to OldExecutable.bak beside it and `newFilePath`
  // into its place. When the second move fails the backup is moved back, so
  // the program's file is never missing.
  bool SwitchExecutable(const std::string& executablePath, const std::string& newFilePath);

  // 1 when `a` is the newer version, 0 when equal, -1 when older;
  // kVersionFirstInvalid / kVersionSecondInvalid when a text is not one to
  // four dot-separated decimal numbers (empty pieces are skipped).
  static int CompareVersions(std::string_view a, std::string_view b);
  // True when every character is a decimal digit; an empty text passes.
  static bool IsAllDigits(std::string_view text);

 private:
  UpdatePorts ports_;
};

// The folder part of a path (up to its last separator) and the name after it.
std::string FolderOfPath(const std::string& path);
std::string NameOfPath(const std::string& path);

}  // namespace tovane
