#pragma once
// The recovery command: the rows the user selected, written byte for byte
// into a folder the user chooses; folders as trees of what was listed
// inside them.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "exfat/exfat_entry.h"
#include "ntfs/file_detail.h"
#include "ntfs/record_place.h"
#include "scan/scanned_volume.h"
#include "ui/main_window_ports.h"

namespace tovane {

// One file that recovery wrote, for the command line's manifest.
struct RecoveredFile {
  int row = 0;              // list row, from 0
  std::string source;       // folder text + "\" + name, as listed (+ ":" + stream)
  std::string output;       // path written
  uint64_t size = 0;        // bytes written
  std::string state;        // the row's state as the scan judged it: intact, partial, overwritten, unknown
  bool allZero = false;     // bytes were written and all of them are zero
};

class OutputFile;

class RecoveryCommand {
 public:
  RecoveryCommand(const MainWindowPorts& ports, ScannedVolume& scanned) : ports_(ports), scanned_(scanned) {}

  // The recovery worker's body, for the rows of the file system the last
  // scan read: 0 when the run reached its end message, 1 otherwise.
  int Run();

  // Called after each file written (on the worker thread).
  std::function<void(const RecoveredFile&)> onRecovered;

 private:
  enum class RowEnd { Next, EndRun };
  bool ChooseDestination(std::string* destination);
  RowEnd RecoverRow(size_t row, const std::string& destination);
  RowEnd RecoverFatRow(size_t row, const std::string& destination);
  RowEnd RecoverNtfsRow(size_t row, const std::string& destination);
  RowEnd RecoverExfatRow(size_t row, const std::string& destination);
  void RecoverFatFolder(const std::string& destination, const std::string& source);
  void RecoverNtfsFolder(const std::string& destination, const std::string& source, bool compressed);
  void RecoverExfatFolder(const std::string& destination, const std::string& source, const ExfatEntry& folder);
  // The entry set a row of exFAT names, read again and checked against the
  // row's first cluster; shows why not and returns false otherwise.
  bool ExfatRowEntry(size_t row, ExfatEntry* entry);
  RowEnd WriteExfatFile(size_t row, const ExfatEntry& entry, const std::string& path, bool selected);
  // Says which files of the run were read by the next-free-clusters rule.
  void ReportGuessedData();
  // Copies one NTFS record's data and streams into `path`, finishes it.
  // `selected`: a selected row (asks before replacing, reports " failed!!").
  RowEnd WriteNtfsFile(size_t row, const RecordPlace& place, const FileDetail& detail, std::string path,
                       bool selected);
  RowEnd WriteFatFile(size_t row, const std::string& path, bool selected);
  // The record a row of NTFS names, with its details now; the code of the
  // failure otherwise.
  Result RowRecord(size_t row, RecordPlace* place, FileDetail* detail);
  void SetFatTimeStamp(const std::string& path, size_t row);
  void EnableCommandButtons(bool enabled);
  const std::vector<size_t>& ChildRows(const std::string& folderText);
  // Closes a file written in full; `written` is its size. Shows the
  // failure and returns false when the close fails.
  bool CloseWritten(OutputFile& out, uint64_t* written);
  // Makes a folder row's output folder; false (the failure shown) when it
  // cannot be made.
  bool MakeFolder(const std::string& destination);
  // Calls `visit` for each row listed inside the folder whose rows carry
  // the folder text `source` and whose name makes an output, with the free
  // path it gets in `destination` (two deleted generations of one name both
  // get written, the later under a free name) and the folder text of the
  // rows inside it. `visit` answers false to end the walk.
  void ForEachChild(const std::string& destination, const std::string& source,
                    const std::function<bool(size_t child, const std::string& path, const std::string& inside)>& visit);
  // `stream`: a named stream written beside the row's file. A file's
  // state and zeros are counted for the end of the run.
  void NotifyRecovered(size_t row, const std::string& output, uint64_t size, bool allZero,
                       const std::string& stream = {});
  // Says which files of the run came out partly or wholly overwritten, or
  // as zeros.
  void ReportDataStates();
  const RowCells& Cells(size_t row) const { return m_runRows[row].cells; }
  const std::string& RunCell(size_t row, int column) const { return m_runRows[row].cells[column]; }

  MainWindowPorts ports_;
  ScannedVolume& scanned_;
  // The list as the run found it: the user may sort the list while the run
  // works, so the run never reads it by position again.
  std::vector<ListedRow> m_runRows;
  // Rows of m_runRows by folder text, built at the first folder of a run.
  std::map<std::string, std::vector<size_t>> m_rowsByFolder;
  bool m_rowsIndexed = false;
  // exFAT files of this run whose data was a guess, as listed.
  std::vector<std::string> m_guessed;
  // Files of this run, as listed, whose data was partly or wholly in use
  // when the volume was scanned, and those that came out all zeros.
  std::vector<std::string> m_partlyOverwritten, m_overwritten, m_allZero;
};

}  // namespace tovane
