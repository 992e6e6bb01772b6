#pragma once
// The found-entry list: a virtual list view (owner data) over the rows a
// RowStore keeps. The control holds no texts: it asks for those of the rows
// it draws. A worker appends rows to the store from its own thread; the
// view looks at most every 50 ms (less often where showing them is slow)
// how many there are now, so a million rows cost a few hundred window
// messages, not millions. The order
// the user sorted is a permutation the view holds (rows never move in the
// store, and keep their ids); which rows are selected is the control's own
// state.

#include <windows.h>
#include <commctrl.h>

#include <array>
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
  void OnBound() override;
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // A row's texts as the control draws them.
  struct ShownRow {
    std::array<std::wstring, kColumnCount> texts;
    int icon = 0;
  };

  // A message to the control's own procedure. Every message sent to the
  // control passes the subclass dispatch, which under Wine asks the server
  // for a window property each time; loops over rows call the procedure.
  LRESULT Control(UINT message, WPARAM wParam, LPARAM lParam);
  // The texts of the row at `place`, from the rows the control said it is
  // about to draw (read from the store under one lock, not per cell).
  const ShownRow* Shown(size_t place);
  void CacheRows(size_t first, size_t last);
  // Adds the rows appended since the last call to the end of the view;
  // false when there were none. On the user-interface thread.
  bool ShowNewRows();
  // The same, and when to look again; false when there were none.
  bool ShowBatch();
  void OnShowTimer();
  bool DeleteAt(size_t place);
  void Clear();
  void Snapshot(std::vector<Place>* places);
  // The first row from `start` whose name begins with (or is) `text`,
  // ignoring case; -1 when none.
  int FindName(int start, const wchar_t* text, bool partial, bool wrap);
  // The places of the `count` selected rows.
  std::vector<uint32_t> SelectedPlaces(size_t count);
  // After a sort: the selection leaves `places` for the new places of the
  // store rows `rows`, the focus for that of store row `focused` (if >= 0).
  void MoveSelection(const std::vector<uint32_t>& places, const std::vector<uint32_t>& rows, int64_t focused);

  RowStore store_;
  // On the user-interface thread: the store index of each row in view
  // order, and how many store rows the view has taken.
  std::vector<uint32_t> order_;
  size_t taken_ = 0;
  // Set by the worker that appended when it asked the view to show new
  // rows; cleared by the view when it found none to show.
  std::atomic<bool> showing_{false};
  WNDPROC controlProc_ = nullptr;
  // Rows cacheFirst_ on, as last drawn; emptied when places change.
  size_t cacheFirst_ = 0;
  std::vector<ShownRow> cache_;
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
