#pragma once
// The found-entry list: a virtual list view (owner data) over the entries a
// FoundStore keeps. The control holds no texts: it asks for those of the
// rows it draws, and they are made then from the entries' values. A worker
// appends to the store from its own thread and says so a few times a
// second; the view takes the new entries at most that often, and less
// often where showing them is slow (the control's new count costs tens of
// milliseconds under Wine for a long list), so a million entries cost a
// few hundred window messages. The order the user sorted is a permutation
// of store indices the view holds (entries never move in the store); which
// rows are selected is the control's own state.

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "found/found_store.h"
#include "rows/columns.h"
#include "rows/entry_texts.h"
#include "ui/found_list.h"
#include "win32/dialog.h"

namespace tovane::win32 {

class FoundListView : public BoundControl {
 public:
  FoundListView();
  ~FoundListView() override;

  // The store the list shows, for the life of the list. From any thread,
  // before its entries are announced.
  void ShowStore(const FoundStore& store);
  // Renames typed into the list go into `store`, the one shown (the view
  // itself only reads).
  void AcceptRenames(FoundStore& store) { renames_ = &store; }

  // The list's notifications, which reach its parent: texts and icons of
  // the rows drawn, the end of a rename, type-ahead. True when handled, with
  // the answer in `result`.
  bool OnNotify(const NMHDR& header, LRESULT* result);
  // Sorts the entries by a column's values (row_sort.h); selected rows stay
  // selected. On the user-interface thread.
  void SortBy(int column, bool ascending);

  // From any thread: the store holds `live` entries now.
  void EntriesChanged(size_t live);
  // From any thread: returns once the store's entries are all shown.
  void ShowAll();
  // From any thread: the entries in the order shown, and the selected ones.
  EntryChoice Choice();

  // How many times the control was given a new count of rows: the
  // benchmark prints it, the tests bound it.
  size_t CountsShown() const { return countsShown_; }

 protected:
  void OnBound() override;
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  using Clock = std::chrono::steady_clock;

  // A row's texts as the control draws them.
  struct ShownRow {
    std::array<std::wstring, kColumnCount> texts;
    int icon = 0;
  };

  // A message to the control's own procedure. Every message sent to the
  // control passes the subclass dispatch, which under Wine asks the server
  // for a window property each time; loops over rows call the procedure.
  LRESULT Control(UINT message, WPARAM wParam, LPARAM lParam);

  // Brings the order up to the store: a cleared store starts it afresh,
  // new entries go to its end, removed ones leave it. False when nothing
  // changed. On the user-interface thread, as the rest below.
  bool Sync();
  // Syncs now if the last sync is far enough behind, else once it is.
  void SyncSoon();
  void SyncNow();
  // A new order of the same store's entries: the selection and the focus
  // follow their entries to their new places.
  void Reorder(std::vector<uint32_t> order);
  void FillChoice(EntryChoice* choice);

  // The texts of the row at `place`, from the rows the control said it is
  // about to draw (read from the store under one lock, not per cell); null
  // for a row the store no longer holds.
  const ShownRow* Shown(size_t place);
  void CacheRows(size_t first, size_t last);
  // The first row from `start` whose name begins with (or is) `text`,
  // ignoring case; -1 when none.
  int FindName(int start, const wchar_t* text, bool partial, bool wrap);
  bool Rename(int place, const wchar_t* text);
  // The places of the `count` selected rows.
  std::vector<uint32_t> SelectedPlaces(size_t count);

  const FoundStore* store_ = nullptr;
  FoundStore* renames_ = nullptr;
  std::optional<EntryTexts> texts_;
  // On the user-interface thread: the store index of each row in view
  // order, how many store entries the view has taken, and of which of the
  // store's generations.
  std::vector<uint32_t> order_;
  size_t taken_ = 0;
  uint64_t generation_ = UINT64_MAX;
  // The last count announced; a smaller one means entries were removed.
  size_t announced_ = 0;
  bool removals_ = false;
  // When the next sync may come, and whether a timer waits for it.
  Clock::time_point nextSync_{};
  bool syncPending_ = false;
  size_t countsShown_ = 0;
  WNDPROC controlProc_ = nullptr;
  // Rows cacheFirst_ on, as last drawn; emptied when places change.
  size_t cacheFirst_ = 0;
  std::vector<ShownRow> cache_;
};

// The found-entry list as the commands see it, on a bound FoundListView.
class ListViewPort : public FoundListPort {
 public:
  explicit ListViewPort(FoundListView& view) : view_(view) {}
  void Bind(const FoundStore& store) override { view_.ShowStore(store); }
  void ShowEntries(size_t live) override { view_.EntriesChanged(live); }
  EntryChoice Choice() override { return view_.Choice(); }
  void AttachSystemImageList() override;
  // A scan or a saved scan has been listed: the list shares the shell's
  // image list and keeps it, but shows now what a deferred show holds back,
  // so that every entry is listed before the Scan button says the scan
  // ended.
  void DetachSystemImageList() override { view_.ShowAll(); }

 private:
  FoundListView& view_;
};

}  // namespace tovane::win32
