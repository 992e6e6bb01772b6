#pragma once
// The found-entry list: a virtual list view (owner data) over the rows a
// RowStore keeps. The control holds no texts: it asks for those of the rows
// it draws. A worker appends rows to the store from its own thread; the
// view is told at most every 50 ms to show how many there are now, so a
// million rows cost a few dozen window messages, not millions. The order
// the user sorted is a permutation the view holds (rows never move in the
// store, and keep their ids); which rows are selected is the control's own
// state.

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/found_list.h"
#include "ui/row_store.h"
#include "win32/dialog.h"

namespace tovane::win32 {

class FoundListView : public BoundControl {
 public:
  FoundListView();
  ~FoundListView() override;

  RowStore& Store() { return store_; }

  // The list's notifications, which reach its parent: texts and icons of
  // the rows drawn, the end of a rename, type-ahead. True when handled, with
  // the answer in `result`.
  bool OnNotify(const NMHDR& header, LRESULT* result);
  // Sorts the rows by a column's texts (the order rules of row_sort.h);
  // selected rows stay selected. On the user-interface thread.
  void SortBy(int column, bool ascending);

  // From any thread: appends a row to the store; returns the place it
  // takes in the list (after the last), or -1.
  int Append(const FoundRow& row);
  // From any thread: returns once every row appended is shown.
  void ShowAppended();

  // A row of the list in its current order, for a snapshot.
  struct Place {
    uint32_t index;  // in the store
    bool selected;
  };

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Adds the rows appended since the last call to the end of the view;
  // false when there were none. On the user-interface thread.
  bool ShowNewRows();
  void OnShowTimer();
  bool DeleteAt(size_t place);
  void Clear();
  void Snapshot(std::vector<Place>* places);
  // The first row from `start` whose name begins with (or is) `text`,
  // ignoring case; -1 when none.
  int FindName(int start, const wchar_t* text, bool partial, bool wrap);
  // Store indices of the selected rows, and of the focused one.
  std::vector<uint32_t> SelectedRows();
  void Select(const std::vector<uint32_t>& rows, int64_t focused);

  RowStore store_;
  // On the user-interface thread: the store index of each row in view
  // order, and how many store rows the view has taken.
  std::vector<uint32_t> order_;
  size_t taken_ = 0;
  // Set by the worker that appended when it asked the view to show new
  // rows; cleared by the view when it found none to show.
  std::atomic<bool> showing_{false};
  std::wstring text_;
};

// The found-entry list as the commands see it, on a bound FoundListView.
class ListViewPort : public FoundList {
 public:
  explicit ListViewPort(FoundListView& view) : view_(view) {}
  int AppendRow(const FoundRow& row) override;
  void ShowAppendedRows() override;
  std::string Cell(int row, int column) override;
  int RowCount() override;
  int NextSelected(int after) override;
  void DeleteRow(int row) override;
  void DeleteAll() override;
  std::vector<ListedRow> Snapshot() override;
  bool DeleteRowById(int id) override;
  void AttachSystemImageList() override;
  void DetachSystemImageList() override {}

 private:
  FoundListView& view_;
};

}  // namespace tovane::win32
