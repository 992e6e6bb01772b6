// Recovery of exFAT rows: each row's entry set read again where the scan
// found it, its data written by the rule that finds it now, its three times
// put back; folders with the rows listed inside them.

#include <algorithm>

#include "exfat/exfat_time.h"
#include "platform/output_file.h"
#include "platform/result_codes.h"
#include "recover/output_names.h"
#include "recover/recovery_command.h"
#include "rows/row_keys.h"
#include "rows/row_read.h"
#include "scan/exfat_rows.h"
#include "ui/string_table.h"

namespace tovane {
namespace {

constexpr int64_t kProgressLimit = 0x7FFFFFFF;
// The message after a run names at most this many files that were guessed.
constexpr size_t kGuessedNamesShown = 20;

// A stamp that is no date leaves that time as the system set it (0).
FileTimes ExfatTimes(const ExfatEntry& entry) {
  FileTimes times;
  uint64_t t = 0;
  if (ExfatStampToFileTime(entry.created, &t)) times.creation = t;
  if (ExfatStampToFileTime(entry.modified, &t)) times.lastWrite = t;
  if (ExfatStampToFileTime(entry.accessed, &t)) times.lastAccess = t;
  return times;
}

}  // namespace

bool RecoveryCommand::ExfatRowEntry(size_t row, ExfatEntry* entry) {
  ExfatRowKeys keys;
  Result code = DecodeKeys(Cells(row), &keys) ? scanned_.exfat.ReadEntrySet(keys.setCluster, keys.setOffset, entry)
                                              : kErrInvalidParameter;
  // No set there any more, or another file's: the volume is not what the
  // scan listed.
  if (code == kResultRecordUnusable || (code == kOk && entry->firstCluster != keys.firstCluster))
    code = kResultVolumeChanged;
  if (code == kOk) return true;
  ShowSystemErrorWithPrefix(*ports_.messages, RunCell(row, kColName) + ": ", code);
  return false;
}

RecoveryCommand::RowEnd RecoveryCommand::RecoverExfatRow(size_t row, const std::string& destination) {
  const std::string listedName = RunCell(row, kColName);
  const std::string name = CleanEntryName(listedName);
  if (IsSkippedName(name)) return RowEnd::Next;
  ExfatEntry entry;
  // A volume that changed under one row has changed under the others too.
  if (!ExfatRowEntry(row, &entry)) return RowEnd::EndRun;
  const std::string path = JoinPath(destination, name);
  if (entry.isDirectory) {
    RecoverExfatFolder(path, ChildFolderText(RunCell(row, kColFolder), listedName), entry);
    return RowEnd::Next;
  }
  return WriteExfatFile(row, entry, path, true);
}

RecoveryCommand::RowEnd RecoveryCommand::WriteExfatFile(size_t row, const ExfatEntry& entry, const std::string& path,
                                                        bool selected) {
  MessagePort& messages = *ports_.messages;
  if (selected && PathExists(path) &&
      !messages.Ask(UiString(kStrOverwrite) + LastComponent(path), MessageIcon::Warning, MessageKind::Overwrite))
    return RowEnd::EndRun;
  OutputFile out;
  Result code = out.Create(path, CreateMode::Replace, kAttrNormal);
  if (code != kOk) {
    ShowSystemError(messages, code);
    return RowEnd::EndRun;
  }
  EnableCommandButtons(false);
  ports_.copyProgress->SetRange(0, static_cast<int64_t>(std::min<uint64_t>(entry.dataLength, kProgressLimit)));
  ports_.copyProgress->SetPosition(0);
  ExfatDataRule rule = ExfatDataRule::Contiguous;
  ZeroWatch watched(out);
  code = scanned_.exfat.CopyData(entry, watched, ports_.copyProgress, &rule);
  if (code != kOk) {
    // The file is left as far as it was written; the message names it.
    ShowSystemErrorWithPrefix(messages, RunCell(row, kColName) + ": ", code);
    out.Close();
    ports_.copyProgress->SetPosition(0);
    return selected ? RowEnd::Next : RowEnd::EndRun;
  }
  uint64_t written = 0;
  if (!CloseWritten(out, &written)) return selected ? RowEnd::Next : RowEnd::EndRun;
  SetFileTimes(path, ExfatTimes(entry));
  if (ExfatDataGuessed(rule, entry, scanned_.exfat.BytesPerCluster()))
    m_guessed.push_back(ChildFolderText(RunCell(row, kColFolder), RunCell(row, kColName)));
  ports_.copyProgress->SetPosition(0);
  NotifyRecovered(row, path, written, watched.AllZero());
  return RowEnd::Next;
}

void RecoveryCommand::RecoverExfatFolder(const std::string& destination, const std::string& source,
                                         const ExfatEntry& folder) {
  if (!MakeFolder(destination)) return;
  ForEachChild(destination, source, [this](size_t child, const std::string& path, const std::string& inside) {
    ExfatEntry entry;
    if (!ExfatRowEntry(child, &entry)) return false;
    if (entry.isDirectory) {
      RecoverExfatFolder(path, inside, entry);
      return true;
    }
    return WriteExfatFile(child, entry, path, false) != RowEnd::EndRun;
  });
  // Last: writing the children changed the folder's times.
  SetFileTimes(destination, ExfatTimes(folder));
}

void RecoveryCommand::ReportGuessedData() {
  if (m_guessed.empty()) return;
  std::string names;
  for (size_t i = 0; i < m_guessed.size() && i < kGuessedNamesShown; ++i) names += (i ? "\n" : "") + m_guessed[i];
  if (m_guessed.size() > kGuessedNamesShown) names += "\n…";
  ports_.messages->Warn(UiFormat(kStrExfatDataGuessed, {std::to_string(m_guessed.size()), names}));
  m_guessed.clear();
}

}  // namespace tovane
