// The Recovery button and what the FAT and NTFS recovery runs share: the
// selection, the destination, the row loop, the end.

#include "recover/recovery_command.h"

#include "platform/output_file.h"
#include "platform/volume_identity.h"
#include "recover/output_names.h"
#include "rows/row_read.h"
#include "rows/row_state.h"
#include "ui/string_table.h"

namespace tovane {

// Run turns the buttons on again on both ways out of its row loop, so a file writer that turned
// them off can return early without restoring them.
void RecoveryCommand::EnableCommandButtons(bool enabled) {
  ports_.scanButton->Enable(enabled);
  ports_.recoveryButton->Enable(enabled);
  ports_.wipeButton->Enable(enabled);
}

// A folder on the scanned volume needs a yes to the warning; a no opens the chooser again, and
// only the chooser's own false ends the loop without a folder.
bool RecoveryCommand::ChooseDestination(std::string* destination) {
  for (;;) {
    if (!ports_.folders->ChooseFolder(UiString(kStrChooseDestination), destination)) return false;
    // Writing to the drive being recovered can overwrite what is recovered.
    if (!PathIsOnVolume(*destination, scanned_.volumePath)) return true;
    if (ports_.messages->Ask(UiString(kStrSameDriveWarning), MessageIcon::Warning, MessageKind::SameDrive)) return true;
  }
}

// The index covers every row of the run, selected or not, so a selected folder brings its
// unselected children. Once built it stays unchanged until the next Run, so a walk may hold the
// returned reference while nested folders look up theirs.
const std::vector<size_t>& RecoveryCommand::ChildRows(const std::string& folderText) {
  if (!m_rowsIndexed) {
    for (size_t r = 0; r < m_runRows.size(); ++r) m_rowsByFolder[RunCell(r, kColFolder)].push_back(r);
    m_rowsIndexed = true;
  }
  static const std::vector<size_t> kNone;
  const auto it = m_rowsByFolder.find(folderText);
  return it == m_rowsByFolder.end() ? kNone : it->second;
}

bool RecoveryCommand::CloseWritten(OutputFile& out, uint64_t* written) {
  *written = out.Position();
  const Result code = out.Close();
  if (code == kOk) return true;
  ShowSystemError(*ports_.messages, code);
  return false;
}

bool RecoveryCommand::MakeFolder(const std::string& destination) {
  const Result code = CreateFolder(destination);
  if (code == kOk) return true;
  ShowSystemError(*ports_.messages, code);
  return false;
}

void RecoveryCommand::ForEachChild(
    const std::string& destination, const std::string& source,
    const std::function<bool(size_t child, const std::string& path, const std::string& inside)>& visit) {
  for (const size_t child : ChildRows(source)) {
    // The listed name, not the cleaned one, builds the folder text for the rows inside, because
    // ChildRows matches that text exactly against the folder column.
    const std::string& listedName = RunCell(child, kColName);
    const std::string name = CleanEntryName(listedName);
    if (IsSkippedName(name)) continue;
    // The free path is picked right before each visit, when earlier children are already written,
    // so a second a.txt finds the name taken. A false from visit ends this folder's walk only: the
    // NTFS visitor answers true after a nested folder, and the outer walk goes on.
    if (!visit(child, FreePath(destination, name), ChildFolderText(RunCell(child, kColFolder), listedName))) return;
  }
}

void RecoveryCommand::NotifyRecovered(size_t row, const std::string& output, uint64_t size, bool allZero,
                                      const std::string& stream) {
  std::string source = ChildFolderText(RunCell(row, kColFolder), RunCell(row, kColName));
  Recoverability state{RecoverState::Unknown};
  DecodeState(RunCell(row, kColState), &state);
  // Counted for the file itself only, so a file with three named streams is listed once, not four
  // times.
  if (stream.empty()) {
    if (state.state == RecoverState::Partial) m_partlyOverwritten.push_back(source);
    if (state.state == RecoverState::Overwritten) m_overwritten.push_back(source);
  }
  // A stream of zeros beside a file is named with the stream.
  if (!stream.empty()) source += ":" + stream;
  if (allZero) m_allZero.push_back(source);
  if (onRecovered) onRecovered({static_cast<int>(row), std::move(source), output, size, RecoverStateKey(state.state), allZero});
}

void RecoveryCommand::ReportDataStates() {
  // As many names as a message box shows well.
  constexpr size_t kNamesShown = 20;
  const auto report = [this](std::vector<std::string>& files, int id) {
    if (files.empty()) return;
    std::string names;
    // With 23 files this gives 20 names, one per line, and the line added after them carries the 3
    // left over.
    for (size_t i = 0; i < files.size() && i < kNamesShown; ++i) names += (i ? "\n" : "") + files[i];
    if (files.size() > kNamesShown)
      names.append(1, '\n').append(UiFormat(kStrRecoveredMore, {std::to_string(files.size() - kNamesShown)}));
    ports_.messages->Warn(UiFormat(id, {std::to_string(files.size()), names}));
    files.clear();
  };
  report(m_overwritten, kStrRecoveredOverwritten);
  report(m_partlyOverwritten, kStrRecoveredPartial);
  report(m_allZero, kStrRecoveredZeros);
}

RecoveryCommand::RowEnd RecoveryCommand::RecoverRow(size_t row, const std::string& destination) {
  switch (scanned_.fs) {
    case ScannedFs::Fat: return RecoverFatRow(row, destination);
    case ScannedFs::Exfat: return RecoverExfatRow(row, destination);
    default: return RecoverNtfsRow(row, destination);
  }
}

int RecoveryCommand::Run() {
  m_runRows = ports_.list->Snapshot();
  // The index holds positions in m_runRows, so it has to go whenever a new snapshot is taken.
  m_rowsByFolder.clear();
  m_rowsIndexed = false;
  m_guessed.clear();
  m_partlyOverwritten.clear();
  m_overwritten.clear();
  m_allZero.clear();
  const auto selected = [this](size_t r) { return m_runRows[r].selected; };
  size_t row = 0;
  while (row < m_runRows.size() && !selected(row)) ++row;
  if (row == m_runRows.size()) {
    ports_.messages->Warn(UiString(kStrChooseRecover));
    return 1;
  }
  std::string destination;
  if (!ChooseDestination(&destination)) return 1;

  for (; row < m_runRows.size(); ++row) {
    if (!selected(row)) continue;
    // Next also comes back for a selected NTFS file whose copy failed and showed its own message,
    // so reaching the end, and the 0 returned there, does not mean that every row was written.
    if (RecoverRow(row, destination) == RowEnd::EndRun) {
      EnableCommandButtons(true);
      ReportGuessedData();
      ReportDataStates();
      return 1;
    }
  }
  EnableCommandButtons(true);
  ReportGuessedData();
  ReportDataStates();
  ports_.messages->Inform(UiString(kStrRecoveryDone));
  ports_.folders->ShowFolder(destination);
  return 0;
}

}  // namespace tovane
