#pragma once
// The found-entry list: the rows a scan lists and that recovery and the wipe
// read back. A row holds only texts (ten columns: six shown, three hidden
// keys, and the state of the entry's data shown last), an icon index, and
// whether the user selected it.

#include <array>
#include <string>
#include <vector>

namespace tovane {

enum Column : int {
  kColName = 0,
  kColFolder = 1,
  kColType = 2,
  kColSize = 3,
  kColDate = 4,
  kColAttributes = 5,
  kColKey1 = 6,
  kColKey2 = 7,
  kColKey3 = 8,
  kColState = 9,
};
inline constexpr int kColumnCount = 10;

using RowCells = std::array<std::string, kColumnCount>;

// A row as a scan lists it: its texts and its icon.
struct FoundRow {
  RowCells cells;
  int iconIndex = 0;
};

// A row as a command reads it back: its texts, whether it is selected, and
// an id that stays the row's while sorting moves it.
struct ListedRow {
  int id = 0;
  bool selected = false;
  RowCells cells;
};

class FoundList {
 public:
  virtual ~FoundList() = default;
  // Adds a row after the last, whole: its texts and its icon. Returns the
  // row's index, or -1.
  virtual int AppendRow(const FoundRow& row) = 0;
  // Returns once every row appended is shown: a list may show new rows in
  // batches (the window's list does, a few times a second).
  virtual void ShowAppendedRows() {}
  virtual std::string Cell(int row, int column) = 0;
  virtual int RowCount() = 0;
  // The first selected row after `after` (-1 starts before the first row),
  // or -1 when there is none.
  virtual int NextSelected(int after) = 0;
  virtual void DeleteRow(int row) = 0;
  virtual void DeleteAll() = 0;
  // Every row in its current order, read at once: the user may sort the
  // list at any moment, so a command that reads several texts of a row
  // reads them from one snapshot, never position by position.
  virtual std::vector<ListedRow> Snapshot() = 0;
  // Deletes the row with this id wherever it is now; false when it is gone.
  virtual bool DeleteRowById(int id) = 0;
  // The desktop's small icons for the rows (Windows: the shell's image list).
  virtual void AttachSystemImageList() {}
  virtual void DetachSystemImageList() {}
};

}  // namespace tovane
