#include "update/auto_updater.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "ui/string_table.h"

namespace tovane {
namespace {

// Windows paths use "\"; "/" cannot be part of a file name there, so it is a
// separator too.
constexpr char kSeparators[] = "\\/";

}  // namespace

std::string FolderOfPath(const std::string& path) {
  const size_t last = path.find_last_of(kSeparators);
  return last == std::string::npos ? std::string() : path.substr(0, last);
}

std::string NameOfPath(const std::string& path) {
  const size_t last = path.find_last_of(kSeparators);
  return last == std::string::npos ? path : path.substr(last + 1);
}

bool CAutoUpdater::IsConnected() { return ports_.http.IsConnected(); }

std::unique_ptr<HttpBody> CAutoUpdater::OpenUrl(const std::string& url) { return ports_.http.Open(url); }

bool CAutoUpdater::ReadOnce(HttpBody& body, std::span<uint8_t> buffer, size_t* delivered) {
  size_t got = 0;
  const bool ok = body.Read(buffer.data(), buffer.size(), &got) && got > 0 && got <= buffer.size();
  if (delivered) *delivered = ok ? got : 0;
  return ok;
}

bool CAutoUpdater::DownloadToFile(HttpBody& body, const std::string& path) {
  std::unique_ptr<UpdateWriter> file = ports_.files.CreateForWriting(path);
  if (!file) return false;
  std::vector<uint8_t> chunk(kDownloadChunk);
  // Bounded by kMaxDownloadBytes: every pass but the last writes a byte.
  for (uint64_t total = 0;;) {
    size_t got = 0;
    if (!body.Read(chunk.data(), chunk.size(), &got) || got > chunk.size()) return false;
    if (got == 0) return file->Close();
    total += got;
    if (total > kMaxDownloadBytes) return false;
    if (!file->Write(chunk.data(), got)) return false;
  }
}

std::string CAutoUpdater::GetOwnPath() { return ports_.files.OwnPath(); }

std::string CAutoUpdater::GetOwnVersion(const std::string& path) {
  if (path.empty()) return {};
  const std::optional<FileVersion> version = ports_.files.VersionOf(path);
  if (!version) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned{(*version)[0]}, unsigned{(*version)[1]},
                unsigned{(*version)[2]}, unsigned{(*version)[3]});
  return text;
}

bool CAutoUpdater::VerifyDownloadedExecutable(const std::string& path) {
  return ports_.signature.VerifyDownloadedExecutable(path);
}

bool CAutoUpdater::SwitchExecutable(const std::string& executablePath, const std::string& newFilePath) {
  const std::string backup = FolderOfPath(executablePath) + "\\" + kUpdateBackupFile;
  ports_.files.Delete(backup);  // a missing backup is fine; one that stays makes the next move fail
  if (!ports_.files.Move(executablePath, backup, false)) return false;
  if (ports_.files.Move(newFilePath, executablePath, false)) return true;
  // Put the previous executable back (over anything a failed copy left) so
  // that the program can still be started.
  ports_.files.Move(backup, executablePath, true);
  return false;
}

UpdateResult CAutoUpdater::CheckForUpdate(const std::string& baseUrl) {
  if (!IsConnected()) return kUpdateNoConnection;

  std::array<uint8_t, kVersionBufferSize> buffer{};
  size_t got = 0;
  {
    std::unique_ptr<HttpBody> body = OpenUrl(baseUrl + kUpdateVersionFile);
    if (!body) return kUpdateOpenFailed;
    if (!ReadOnce(*body, buffer, &got)) return kUpdateNoVersionText;
  }

  const std::string ownPath = GetOwnPath();
  const std::string ownVersion = GetOwnVersion(ownPath);
  if (ownVersion.empty()) return kUpdateNoOwnVersion;

  // The version text ends at the first zero byte. One that fills the whole
  // buffer has no end in sight: not a version text.
  const auto textEnd = std::find(buffer.begin(), buffer.begin() + got, uint8_t{0});
  if (textEnd == buffer.end()) return kUpdateNotNewer;
  const std::string remoteVersion(buffer.begin(), textEnd);
  if (CompareVersions(remoteVersion, ownVersion) != 1) return kUpdateNotNewer;

  if (!ports_.question.AskYesNo(UiString(kStrUpdateQuestion))) return kUpdateDeclined;

  const std::string tempFolder = ports_.files.TempFolder();
  const std::string ownName = NameOfPath(ownPath);
  // Without a temporary folder the download would land wherever the current
  // folder happens to be.
  if (tempFolder.empty() || ownName.empty()) return kUpdateDownloadFailed;
  const std::string download = tempFolder + ownName;
  {
    std::unique_ptr<HttpBody> body = OpenUrl(baseUrl + ownName);
    if (!body) return kUpdateOpenFailed;
    if (!DownloadToFile(*body, download)) return kUpdateDownloadFailed;
  }
  if (!VerifyDownloadedExecutable(download)) {
    ports_.files.Delete(download);
    return kUpdateDownloadFailed;
  }
  if (!SwitchExecutable(ownPath, download)) return kUpdateSwitchFailed;

  std::unique_ptr<HttpBody> readme = OpenUrl(baseUrl + kUpdateReadmeFile);
  if (!readme) return kUpdateOpenFailed;
  return DownloadToFile(*readme, FolderOfPath(ownPath) + "\\" + kUpdateReadmeFile) ? kUpdateDone
                                                                                     : kUpdateDownloadFailed;
}

}  // namespace tovane
