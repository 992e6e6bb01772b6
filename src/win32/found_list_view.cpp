#include "win32/found_list_view.h"

#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <string_view>
#include <utility>

#include "controls/row_sort.h"
#include "platform/wide_win.h"

namespace tovane::win32 {
namespace {

// Private messages of the list view, sent by the port from the worker.
constexpr UINT kMsgRowsAppended = WM_APP + 0x101;  // posted: rows wait to be shown
constexpr UINT kMsgShowRows = WM_APP + 0x102;      // shows every row appended
constexpr UINT kMsgSnapshot = WM_APP + 0x103;      // wParam: std::vector<FoundListView::Place>*
constexpr UINT kMsgDeleteById = WM_APP + 0x104;    // wParam: row id; TRUE when deleted
constexpr UINT kMsgDeleteAt = WM_APP + 0x105;      // wParam: place
constexpr UINT kMsgClear = WM_APP + 0x106;
constexpr UINT kMsgIndexAt = WM_APP + 0x107;  // wParam: place; the store index + 1, 0 for none

// The list's own timers have small numbers or addresses for ids.
constexpr UINT_PTR kShowTimer = 0x7F5A0001;
constexpr UINT kShowMilliseconds = 50;

void CopyText(const std::wstring& text, LVITEMW* item) {
  if (!item->pszText || item->cchTextMax <= 0) return;
  const size_t room = static_cast<size_t>(item->cchTextMax) - 1;
  const size_t length = std::min(text.size(), room);
  std::copy_n(text.data(), length, item->pszText);
  item->pszText[length] = L'\0';
}

}  // namespace

FoundListView::FoundListView() = default;

FoundListView::~FoundListView() {
  if (hwnd_) KillTimer(hwnd_, kShowTimer);
}

int FoundListView::Append(const FoundRow& row) {
  if (store_.Append(row) == RowStore::kNone) return -1;
  const int place = static_cast<int>(store_.LiveCount()) - 1;
  // One message for as many rows as come until the view has shown them; the
  // view then looks again every 50 ms while rows keep coming.
  if (hwnd_ && !showing_.exchange(true)) PostMessageW(hwnd_, kMsgRowsAppended, 0, 0);
  return place;
}

void FoundListView::ShowAppended() {
  if (hwnd_ && showing_.load()) SendMessageW(hwnd_, kMsgShowRows, 0, 0);
}

bool FoundListView::ShowNewRows() {
  const size_t before = order_.size();
  {
    const RowStore::Reader rows = store_.Read();
    const size_t size = rows.Size();
    if (size == taken_) return false;
    order_.reserve(size);
    for (; taken_ < size; ++taken_)
      if (!rows.Removed(taken_)) order_.push_back(static_cast<uint32_t>(taken_));
  }
  if (order_.size() != before) {
    // Only the new rows are drawn; the rows in view stay where they are.
    SendMessageW(hwnd_, LVM_SETITEMCOUNT, order_.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  }
  return true;
}

void FoundListView::OnShowTimer() {
  if (ShowNewRows()) return;
  KillTimer(hwnd_, kShowTimer);
  showing_.store(false);
  // A row appended between the look and the flag found the flag still set
  // and asked for nothing: look once more.
  if (ShowNewRows()) {
    showing_.store(true);
    SetTimer(hwnd_, kShowTimer, kShowMilliseconds, nullptr);
  }
}

bool FoundListView::DeleteAt(size_t place) {
  ShowNewRows();
  if (place >= order_.size()) return false;
  const uint32_t index = order_[place];
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(place));
  store_.Remove(index);
  // The list moves the selection of the rows below up by one.
  SendMessageW(hwnd_, LVM_DELETEITEM, place, 0);
  return true;
}

void FoundListView::Clear() {
  SendMessageW(hwnd_, LVM_DELETEALLITEMS, 0, 0);
  order_ = {};
  taken_ = 0;
  store_.Clear();
}

void FoundListView::Snapshot(std::vector<Place>* places) {
  ShowNewRows();
  places->clear();
  places->reserve(order_.size());
  for (const uint32_t index : order_) places->push_back({index, false});
  if (SendMessageW(hwnd_, LVM_GETSELECTEDCOUNT, 0, 0) <= 0) return;
  // Each step moves forward: at most one per row.
  int at = -1;
  for (size_t step = 0; step < places->size(); ++step) {
    const auto next = static_cast<int>(SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(at), LVNI_SELECTED));
    if (next <= at || static_cast<size_t>(next) >= places->size()) break;
    (*places)[static_cast<size_t>(next)].selected = true;
    at = next;
  }
}

LRESULT FoundListView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgRowsAppended:
      ShowNewRows();
      SetTimer(hwnd_, kShowTimer, kShowMilliseconds, nullptr);
      return 0;
    case WM_TIMER:
      if (wParam != kShowTimer) break;
      OnShowTimer();
      return 0;
    case kMsgShowRows:
      ShowNewRows();
      return 0;
    case kMsgSnapshot:
      Snapshot(reinterpret_cast<std::vector<Place>*>(wParam));
      return TRUE;
    case kMsgDeleteById: {
      const size_t index = store_.IndexOfId(static_cast<int>(wParam));
      if (index == RowStore::kNone) return FALSE;
      ShowNewRows();
      const auto found = std::find(order_.begin(), order_.end(), static_cast<uint32_t>(index));
      return found != order_.end() && DeleteAt(static_cast<size_t>(found - order_.begin())) ? TRUE : FALSE;
    }
    case kMsgDeleteAt:
      return DeleteAt(wParam) ? TRUE : FALSE;
    case kMsgClear:
      Clear();
      return 0;
    case kMsgIndexAt:
      ShowNewRows();
      return wParam < order_.size() ? static_cast<LRESULT>(order_[wParam]) + 1 : 0;
    default:
      break;
  }
  return Default(message, wParam, lParam);
}

bool FoundListView::OnNotify(const NMHDR& header, LRESULT* result) {
  if (header.hwndFrom != hwnd_) return false;
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      LVITEMW& item = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header)).item;
      if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= order_.size()) return true;
      const uint32_t index = order_[static_cast<size_t>(item.iItem)];
      if (item.mask & LVIF_TEXT) {
        text_ = Widen(store_.Read().Cell(index, item.iSubItem));
        CopyText(text_, &item);
      }
      if ((item.mask & LVIF_IMAGE) && item.iSubItem == 0) item.iImage = store_.Icon(index);
      *result = 0;
      return true;
    }
    case LVN_ENDLABELEDITW: {
      // Accepted as typed, an empty name too; a cancelled edit has no text
      // and keeps the old name. Nothing reaches the volume: the name is
      // used when the row is recovered.
      const LVITEMW& item = reinterpret_cast<const NMLVDISPINFOW&>(header).item;
      const bool renamed = item.pszText && item.iItem >= 0 && static_cast<size_t>(item.iItem) < order_.size();
      if (renamed) {
        store_.SetCell(order_[static_cast<size_t>(item.iItem)], kColName, Narrow(item.pszText));
        SendMessageW(hwnd_, LVM_REDRAWITEMS, static_cast<WPARAM>(item.iItem), item.iItem);
      }
      *result = renamed ? TRUE : FALSE;
      return true;
    }
    case LVN_ODFINDITEMW: {
      // Typing in the list goes to the first row whose name begins so.
      const auto& find = reinterpret_cast<const NMLVFINDITEMW&>(header);
      const LVFINDINFOW& info = find.lvfi;
      *result = (info.flags & (LVFI_STRING | LVFI_PARTIAL)) && info.psz
                    ? FindName(find.iStart, info.psz, (info.flags & LVFI_PARTIAL) != 0, (info.flags & LVFI_WRAP) != 0)
                    : -1;
      return true;
    }
    default:
      return false;
  }
}

int FoundListView::FindName(int start, const wchar_t* text, bool partial, bool wrap) {
  const std::wstring wanted(text);
  const size_t count = order_.size();
  if (count == 0 || wanted.empty() || wanted.size() > INT_MAX) return -1;
  const size_t first = start >= 0 && static_cast<size_t>(start) < count ? static_cast<size_t>(start) : 0;
  const size_t span = wrap ? count : count - first;
  const RowStore::Reader rows = store_.Read();
  for (size_t step = 0; step < span; ++step) {
    const size_t place = (first + step) % count;
    const std::wstring name = Widen(rows.Cell(order_[place], kColName));
    if (name.size() > INT_MAX || name.size() < wanted.size()) continue;
    const int compared = partial ? static_cast<int>(wanted.size()) : static_cast<int>(name.size());
    if (CompareStringOrdinal(name.data(), compared, wanted.data(), static_cast<int>(wanted.size()), TRUE) ==
        CSTR_EQUAL)
      return static_cast<int>(place);
  }
  return -1;
}

std::vector<uint32_t> FoundListView::SelectedRows() {
  std::vector<uint32_t> rows;
  int at = -1;
  for (size_t step = 0; step < order_.size(); ++step) {
    const auto next = static_cast<int>(SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(at), LVNI_SELECTED));
    if (next <= at || static_cast<size_t>(next) >= order_.size()) break;
    rows.push_back(order_[static_cast<size_t>(next)]);
    at = next;
  }
  return rows;
}

void FoundListView::Select(const std::vector<uint32_t>& rows, int64_t focused) {
  // The new place of each store index.
  std::vector<uint32_t> where(taken_, UINT32_MAX);
  for (size_t place = 0; place < order_.size(); ++place) where[order_[place]] = static_cast<uint32_t>(place);
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED;
  state.state = 0;
  SendMessageW(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  state.state = LVIS_SELECTED;
  for (const uint32_t row : rows)
    if (where[row] != UINT32_MAX)
      SendMessageW(hwnd_, LVM_SETITEMSTATE, where[row], reinterpret_cast<LPARAM>(&state));
  if (focused >= 0 && where[static_cast<size_t>(focused)] != UINT32_MAX) {
    state.stateMask = state.state = LVIS_FOCUSED;
    SendMessageW(hwnd_, LVM_SETITEMSTATE, where[static_cast<size_t>(focused)], reinterpret_cast<LPARAM>(&state));
    SendMessageW(hwnd_, LVM_SETSELECTIONMARK, 0, where[static_cast<size_t>(focused)]);
  }
}

void FoundListView::SortBy(int column, bool ascending) {
  ShowNewRows();
  // The texts are viewed where the store keeps them: nothing is copied but
  // what lower-casing changes.
  std::vector<std::string_view> texts(order_.size());
  {
    const RowStore::Reader rows = store_.Read();
    for (size_t place = 0; place < order_.size(); ++place) texts[place] = rows.Cell(order_[place], column);
  }
  const std::vector<uint32_t> sorted = SortedRowOrderOf(std::move(texts), ascending);

  // Selection and focus belong to places in the control: they follow their
  // rows to the new places. A list wholly selected stays so.
  const auto selectedCount = static_cast<size_t>(std::max<LRESULT>(0, SendMessageW(hwnd_, LVM_GETSELECTEDCOUNT, 0, 0)));
  const bool all = selectedCount == order_.size();
  const std::vector<uint32_t> selected = all ? std::vector<uint32_t>() : SelectedRows();
  const auto focusedPlace = static_cast<int>(SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  int64_t focused = -1;
  if (focusedPlace >= 0 && static_cast<size_t>(focusedPlace) < order_.size())
    focused = order_[static_cast<size_t>(focusedPlace)];

  std::vector<uint32_t> order(order_.size());
  for (size_t place = 0; place < order.size(); ++place) order[place] = order_[sorted[place]];
  order_ = std::move(order);
  if (!all || focused >= 0) Select(all ? std::vector<uint32_t>() : selected, focused);
  if (all && focused >= 0) {
    // Select cleared the selection to move the focus: all again.
    LVITEMW state{};
    state.stateMask = state.state = LVIS_SELECTED;
    SendMessageW(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  }
  InvalidateRect(hwnd_, nullptr, FALSE);
}

int ListViewPort::AppendRow(const FoundRow& row) { return view_.Append(row); }

void ListViewPort::ShowAppendedRows() { view_.ShowAppended(); }

std::string ListViewPort::Cell(int row, int column) {
  if (row < 0) return {};
  const LRESULT index = SendMessageW(view_.hwnd(), kMsgIndexAt, static_cast<WPARAM>(row), 0);
  // Rows never move in the store: the text can be read after the answer.
  return index > 0 ? view_.Store().Cell(static_cast<size_t>(index - 1), column) : std::string();
}

int ListViewPort::RowCount() {
  view_.ShowAppended();
  return static_cast<int>(SendMessageW(view_.hwnd(), LVM_GETITEMCOUNT, 0, 0));
}

int ListViewPort::NextSelected(int after) {
  return static_cast<int>(
      SendMessageW(view_.hwnd(), LVM_GETNEXTITEM, static_cast<WPARAM>(after), MAKELPARAM(LVNI_SELECTED, 0)));
}

void ListViewPort::DeleteRow(int row) {
  if (row >= 0) SendMessageW(view_.hwnd(), kMsgDeleteAt, static_cast<WPARAM>(row), 0);
}

void ListViewPort::DeleteAll() { SendMessageW(view_.hwnd(), kMsgClear, 0, 0); }

std::vector<ListedRow> ListViewPort::Snapshot() {
  // The order and the selection at once, on the window's thread (no sort
  // can come between two rows); the texts then from the store.
  std::vector<FoundListView::Place> places;
  SendMessageW(view_.hwnd(), kMsgSnapshot, reinterpret_cast<WPARAM>(&places), 0);
  std::vector<ListedRow> rows;
  rows.reserve(places.size());
  const RowStore& store = view_.Store();
  for (const FoundListView::Place& place : places)
    rows.push_back({store.IdOf(place.index), place.selected, store.Cells(place.index)});
  return rows;
}

bool ListViewPort::DeleteRowById(int id) {
  return SendMessageW(view_.hwnd(), kMsgDeleteById, static_cast<WPARAM>(id), 0) != FALSE;
}

void ListViewPort::AttachSystemImageList() {
  // The shell's own list, lent to the list view (which shares image lists
  // and so never destroys it).
  SHFILEINFOW info{};
  const auto list = SHGetFileInfoW(L"C:\\", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof(info),
                                   SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
  if (list) SendMessageW(view_.hwnd(), LVM_SETIMAGELIST, LVSIL_SMALL, static_cast<LPARAM>(list));
}

}  // namespace tovane::win32
