// The session's saved scans: the entries of the last scan written to a
// file with the volume's identity, and taken up again without scanning.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "session/saved_scan.h"
#include "session/session.h"

namespace tovane {
namespace {

std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

Result Session::SaveScan(const std::string& path) {
  if (!engine_) return kErrInvalidParameter;
  SavedScanHeader header;
  header.source = source_;
  header.volume = store_.Volume();
  if (const Result code = engine_->Identity(&header.identity); code != kOk) return code;
  const std::vector<uint8_t> bytes = WriteSavedScan(header, store_);
  // Written beside the file and moved over it, so that a failed write
  // never leaves half a scan under its name.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(PathOf(temporary), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      std::filesystem::remove(PathOf(temporary), ignored);
      return kErrWriteFault;
    }
  }
  std::error_code ec;
  std::filesystem::rename(PathOf(temporary), PathOf(path), ec);
  if (ec) {
    std::filesystem::remove(PathOf(temporary), ec);
    return kErrWriteFault;
  }
  return kOk;
}

ScanOutcome Session::LoadScan(const std::string& path, const SourceChoice* source) {
  store_.Clear();
  ui_.OnEntriesListed(0);
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in) {
      Tell({SessionEventKind::SavedScanUnreadable, kErrFileNotFound, {}, path});
      return ScanOutcome::Failed;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  SavedScanHeader header;
  if (!ReadSavedScanHeader(bytes, &header)) {
    Tell({SessionEventKind::SavedScanDamaged, kOk, {}, path});
    return ScanOutcome::Failed;
  }
  SourceChoice chosen = source != nullptr ? *source : header.source;
  // A list found by content on a source without a file system is taken up
  // on that source as it is.
  if (OpenEngine(chosen, header.volume.fileSystem == FileSystemKind::Unknown ? Raw::Open : Raw::Refuse) != kOk) {
    Close();
    return ScanOutcome::Failed;
  }
  VolumeIdentity identity;
  if (const Result code = engine_->Identity(&identity); code != kOk || !(identity == header.identity) ||
                                                         engine_->Kind() != header.volume.fileSystem) {
    Tell({SessionEventKind::SavedScanMismatch});
    return ScanOutcome::Failed;
  }
  ui_.OnScanStart();
  const bool read = ReadSavedScan(bytes, &header, &store_);
  if (!read) Tell({SessionEventKind::SavedScanDamaged, kOk, {}, path});
  // The drive the entries' folders start with is the one chosen now.
  store_.SetVolume({chosen.DriveRoot(), engine_->Kind()});
  ui_.OnEntriesListed(store_.LiveCount());
  ui_.OnScanEnd();
  return read ? ScanOutcome::Completed : ScanOutcome::Failed;
}

}  // namespace tovane
