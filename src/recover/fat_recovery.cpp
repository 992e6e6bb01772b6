// Recovery of FAT rows: a deleted file's data by the deleted-data rule, a
// deleted folder with the rows listed inside it.

#include <algorithm>

#include "recover/recovery_command.h"
#include "platform/local_time.h"
#include "platform/output_file.h"
#include "platform/result_codes.h"
#include "recover/output_names.h"
#include "rows/row_keys.h"
#include "rows/row_read.h"
#include "ui/string_table.h"

namespace tovane {
namespace {

// The progress bar's range is a signed 32-bit value.
constexpr int64_t kProgressLimit = 0x7FFFFFFF;

}  // namespace

RecoveryCommand::RowEnd RecoveryCommand::RecoverFatRow(size_t row, const std::string& destination) {
  const std::string listedName = RunCell(row, kColName);
  const std::string name = CleanEntryName(listedName);
  if (IsSkippedName(name)) return RowEnd::Next;
  const std::string path = JoinPath(destination, name);
  // A folder's size column is empty.
  if (!RowSize(Cells(row))) {
    RecoverFatFolder(path, ChildFolderText(RunCell(row, kColFolder), listedName));
    return RowEnd::Next;
  }
  return WriteFatFile(row, path, true);
}

RecoveryCommand::RowEnd RecoveryCommand::WriteFatFile(size_t row, const std::string& path, bool selected) {
  const int64_t size = static_cast<int64_t>(std::min<uint64_t>(RowSize(Cells(row)).value_or(0), UINT32_MAX));
  FatRowKeys keys;
  if (!DecodeKeys(Cells(row), &keys)) {
    ShowSystemError(*ports_.messages, kErrInvalidParameter);
    return RowEnd::EndRun;
  }

  if (selected && PathExists(path) &&
      !ports_.messages->Ask(UiString(kStrOverwrite) + LastComponent(path), MessageIcon::Warning,
                            MessageKind::Overwrite))
    return RowEnd::EndRun;
  OutputFile out;
  Result code = out.Create(path, CreateMode::Replace, kAttrNormal);
  if (code != kOk) {
    ShowSystemError(*ports_.messages, code);
    return RowEnd::EndRun;
  }
  EnableCommandButtons(false);
  ports_.copyProgress->SetRange(0, std::min(size, kProgressLimit));
  ports_.copyProgress->SetPosition(0);
  ZeroWatch watched(out);
  code = scanned_.fat.CopyClusters(watched, keys.firstCluster, static_cast<uint64_t>(size), ports_.copyProgress);
  // The deleted-data sequence ran into the end of the volume: the file is
  // kept as far as it went, and the row's state says so at the run's end.
  if (code == kErrHandleEof) code = kOk;
  if (code != kOk) {
    ShowSystemError(*ports_.messages, code);
    out.Close();
    return RowEnd::EndRun;
  }
  uint64_t written = 0;
  if (!CloseWritten(out, &written)) return RowEnd::EndRun;
  SetFatTimeStamp(path, row);
  ports_.copyProgress->SetPosition(0);
  NotifyRecovered(row, path, written, watched.AllZero());
  return RowEnd::Next;
}

void RecoveryCommand::SetFatTimeStamp(const std::string& path, size_t row) {
  // The date column: local time as the volume stored it.
  CalendarTime local;
  uint64_t fileTime = 0;
  // A date the volume did not hold validly leaves the time the system set.
  if (!RowLocalTime(Cells(row), &local) || !LocalToFileTime(local, &fileTime)) return;
  SetFileTimes(path, FileTimes{0, fileTime, 0});
}

void RecoveryCommand::RecoverFatFolder(const std::string& destination, const std::string& source) {
  if (!MakeFolder(destination)) return;
  ForEachChild(destination, source, [this](size_t child, const std::string& path, const std::string& inside) {
    if (!RowSize(Cells(child))) {
      RecoverFatFolder(path, inside);
      return true;
    }
    return WriteFatFile(child, path, false) != RowEnd::EndRun;
  });
}

}  // namespace tovane
