// Recovery of FAT rows: a deleted file's data by the deleted-data rule, a
// deleted folder with the rows listed inside it.

#include <algorithm>

#include "app/tovane_dlg.h"
#include "platform/local_time.h"
#include "platform/output_file.h"
#include "platform/result_codes.h"
#include "recover/output_names.h"
#include "ui/string_table.h"

namespace tovane {
namespace {

// The progress bar's range is a signed 32-bit value.
constexpr int64_t kProgressLimit = 0x7FFFFFFF;

}  // namespace

CTovaneDlg::RowEnd CTovaneDlg::RecoverFatRow(size_t row, const std::string& destination) {
  const std::string listedName = RunCell(row, kColName);
  const std::string name = CleanEntryName(listedName);
  if (IsSkippedName(name)) return RowEnd::Next;
  const std::string path = JoinPath(destination, name);
  // FAT scans list no empty file: a size of 0 is a folder.
  if (ParseRowNumber(RunCell(row, kColSize)) == 0) {
    RecoverFatFolder(path, ChildFolderText(RunCell(row, kColFolder), listedName));
    return RowEnd::Next;
  }
  return WriteFatFile(row, path, true);
}

CTovaneDlg::RowEnd CTovaneDlg::WriteFatFile(size_t row, const std::string& path, bool selected) {
  const int64_t size = std::clamp<int64_t>(ParseRowNumber(RunCell(row, kColSize)), 0, UINT32_MAX);
  const auto firstCluster = static_cast<uint32_t>(ParseRowNumber(RunCell(row, kColKey1)));

  if (selected && PathExists(path) &&
      !ports_.messages->Ask(UiString(kStrOverwrite) + LastComponent(path), MessageIcon::Warning))
    return RowEnd::EndRun;
  OutputFile out;
  int code = out.Create(path, CreateMode::Replace, kAttrNormal);
  if (code != kOk) {
    ShowSystemError(*ports_.messages, code);
    return RowEnd::EndRun;
  }
  EnableCommandButtons(false);
  ports_.copyProgress->SetRange(0, std::min(size, kProgressLimit));
  ports_.copyProgress->SetPosition(0);
  code = m_fatDrive.CopyClusters(out, firstCluster, static_cast<uint64_t>(size), ports_.copyProgress);
  if (code != kOk) {
    ShowSystemError(*ports_.messages, code);
    out.Close();
    return RowEnd::EndRun;
  }
  const uint64_t written = out.Position();
  code = out.Close();
  if (code != kOk) {
    ShowSystemError(*ports_.messages, code);
    return RowEnd::EndRun;
  }
  SetFatTimeStamp(path, RunCell(row, kColDate));
  ports_.copyProgress->SetPosition(0);
  NotifyRecovered(row, path, written);
  return RowEnd::Next;
}

void CTovaneDlg::SetFatTimeStamp(const std::string& path, const std::string& dateText) {
  // "YYYY/MM/DD hh:mm", local time as the volume stored it.
  if (dateText.size() < 16) return;
  CalendarTime local;
  local.year = static_cast<int>(ParseRowNumber(dateText.substr(0, 4)));
  local.month = static_cast<int>(ParseRowNumber(dateText.substr(5, 2)));
  local.day = static_cast<int>(ParseRowNumber(dateText.substr(8, 2)));
  local.hour = static_cast<int>(ParseRowNumber(dateText.substr(11, 2)));
  local.minute = static_cast<int>(ParseRowNumber(dateText.substr(14, 2)));
  uint64_t fileTime = 0;
  // A date the volume did not hold validly leaves the time the system set.
  if (!LocalToFileTime(local, &fileTime)) return;
  SetFileTimes(path, FileTimes{0, fileTime, 0});
}

void CTovaneDlg::RecoverFatFolder(const std::string& destination, const std::string& source) {
  const int code = CreateFolder(destination);
  if (code != kOk) {
    ShowSystemError(*ports_.messages, code);
    return;
  }
  for (const size_t child : ChildRows(source)) {
    const std::string listedName = RunCell(child, kColName);
    const std::string name = CleanEntryName(listedName);
    if (IsSkippedName(name)) continue;
    // Two deleted generations of one name both get written: the later one
    // under a free name.
    const std::string path = FreePath(destination, name);
    if (ParseRowNumber(RunCell(child, kColSize)) == 0) {
      RecoverFatFolder(path, ChildFolderText(RunCell(child, kColFolder), listedName));
      continue;
    }
    if (WriteFatFile(child, path, false) == RowEnd::EndRun) return;
  }
}

}  // namespace tovane
