#include "win32/found_list_view.h"

#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <string_view>
#include <utility>

#include "controls/row_sort.h"
#include "platform/wide_win.h"
#include "rows/row_state.h"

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
constexpr UINT kLongestWaitMilliseconds = 1000;

void CopyText(const std::wstring& text, LVITEMW* item) {
  if (!item->pszText || item->cchTextMax <= 0) return;
  const size_t room = static_cast<size_t>(item->cchTextMax) - 1;
  const size_t length = std::min(text.size(), room);
  std::copy_n(text.data(), length, item->pszText);
  item->pszText[length] = L'\0';
}

}  // namespace

FoundListView::FoundListView() = default;

void FoundListView::OnBound() {
  controlProc_ = reinterpret_cast<WNDPROC>(GetClassLongPtrW(hwnd_, GCLP_WNDPROC));
}

LRESULT FoundListView::Control(UINT message, WPARAM wParam, LPARAM lParam) {
  return controlProc_ ? CallWindowProcW(controlProc_, hwnd_, message, wParam, lParam)
                      : SendMessageW(hwnd_, message, wParam, lParam);
}

FoundListView::~FoundListView() {
  if (hwnd_) KillTimer(hwnd_, kShowTimer);
}

int FoundListView::Append(const FoundRow& row) {
  size_t live = 0;
  if (store_.Append(row, &live) == RowStore::kNone) return -1;
  const int place = static_cast<int>(live) - 1;
  // One message for as many rows as come until the view has shown them; the
  // view then looks again every 50 ms while rows keep coming.
  if (hwnd_ && !showing_.exchange(true)) PostMessageW(hwnd_, kMsgRowsAppended, 0, 0);
  return place;
}

void FoundListView::ShowAppended() {
  if (hwnd_ && showing_.load()) SendMessageW(hwnd_, kMsgShowRows, 0, 0);
}

bool FoundListView::ShowNewRows() {
  const size_t size = store_.Size();
  if (size == taken_) return false;
  // Rows are removed only here, after they were shown: every new row is
  // live.
  for (; taken_ < size; ++taken_) order_.push_back(static_cast<uint32_t>(taken_));
  // Only the new rows are drawn; the rows in view stay where they are.
  Control(LVM_SETITEMCOUNT, order_.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  return true;
}

bool FoundListView::ShowBatch() {
  const auto start = std::chrono::steady_clock::now();
  if (!ShowNewRows()) return false;
  // The control updates its scroll bar for each new count, which under
  // Wine takes tens of milliseconds for a long list: the next look comes
  // after 50 ms or five times that, so the user keeps most of the window's
  // time.
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const auto wait = std::clamp<int64_t>(5 * took.count(), kShowMilliseconds, kLongestWaitMilliseconds);
  SetTimer(hwnd_, kShowTimer, static_cast<UINT>(wait), nullptr);
  return true;
}

void FoundListView::OnShowTimer() {
  if (ShowBatch()) return;
  KillTimer(hwnd_, kShowTimer);
  showing_.store(false);
  // A row appended between the look and the flag found the flag still set
  // and asked for nothing: look once more.
  if (ShowBatch()) showing_.store(true);
}

bool FoundListView::DeleteAt(size_t place) {
  ShowNewRows();
  if (place >= order_.size()) return false;
  const uint32_t index = order_[place];
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(place));
  cache_.clear();
  store_.Remove(index);
  // The list moves the selection of the rows below up by one.
  Control(LVM_DELETEITEM, place, 0);
  return true;
}

void FoundListView::Clear() {
  Control(LVM_DELETEALLITEMS, 0, 0);
  order_ = {};
  cache_.clear();
  taken_ = 0;
  store_.Clear();
}

void FoundListView::Snapshot(std::vector<Place>* places) {
  ShowNewRows();
  places->clear();
  places->reserve(order_.size());
  for (const uint32_t index : order_) places->push_back({index, false});
  const LRESULT selected = Control(LVM_GETSELECTEDCOUNT, 0, 0);
  if (selected <= 0) return;
  if (static_cast<size_t>(selected) == places->size()) {
    for (Place& place : *places) place.selected = true;
    return;
  }
  for (const uint32_t place : SelectedPlaces(static_cast<size_t>(selected))) (*places)[place].selected = true;
}

LRESULT FoundListView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgRowsAppended:
      if (!ShowBatch()) SetTimer(hwnd_, kShowTimer, kShowMilliseconds, nullptr);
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
    case LVN_ODCACHEHINT: {
      const auto& hint = reinterpret_cast<const NMLVCACHEHINT&>(header);
      if (hint.iFrom >= 0 && hint.iTo >= hint.iFrom) CacheRows(static_cast<size_t>(hint.iFrom), static_cast<size_t>(hint.iTo));
      return true;
    }
    case LVN_GETDISPINFOW: {
      LVITEMW& item = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header)).item;
      const ShownRow* row = item.iItem >= 0 ? Shown(static_cast<size_t>(item.iItem)) : nullptr;
      if (!row) return true;
      if ((item.mask & LVIF_TEXT) && item.iSubItem >= 0 && item.iSubItem < kColumnCount)
        CopyText(row->texts[static_cast<size_t>(item.iSubItem)], &item);
      if ((item.mask & LVIF_IMAGE) && item.iSubItem == 0) item.iImage = row->icon;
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
        cache_.clear();
        Control(LVM_REDRAWITEMS, static_cast<WPARAM>(item.iItem), item.iItem);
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

void FoundListView::CacheRows(size_t first, size_t last) {
  // A hint is a screenful; a larger one (or a bad one) is not kept.
  constexpr size_t kMostRows = 512;
  if (first >= order_.size() || last - first >= kMostRows) return;
  last = std::min(last, order_.size() - 1);
  cacheFirst_ = first;
  cache_.resize(last - first + 1);
  const RowStore::Reader rows = store_.Read();
  for (size_t place = first; place <= last; ++place) {
    ShownRow& shown = cache_[place - first];
    const uint32_t index = order_[place];
    for (int column = 0; column < kColumnCount; ++column) {
      const std::string_view text = rows.Cell(index, column);
      // The state cell holds words for programs; people read it in their language.
      shown.texts[static_cast<size_t>(column)] = Widen(column == kColState ? StateShownText(text) : std::string(text));
    }
    shown.icon = rows.Icon(index);
  }
}

const FoundListView::ShownRow* FoundListView::Shown(size_t place) {
  if (place >= order_.size()) return nullptr;
  // Outside the hint (a text asked for by another program, an edit): this
  // row alone.
  if (place < cacheFirst_ || place - cacheFirst_ >= cache_.size()) CacheRows(place, place);
  return &cache_[place - cacheFirst_];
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

std::vector<uint32_t> FoundListView::SelectedPlaces(size_t count) {
  std::vector<uint32_t> places;
  places.reserve(count);
  // Each step moves forward; the search ends at the last selected row
  // rather than the list's end.
  int at = -1;
  while (places.size() < count) {
    const auto next = static_cast<int>(Control(LVM_GETNEXTITEM, static_cast<WPARAM>(at), LVNI_SELECTED));
    if (next <= at || static_cast<size_t>(next) >= order_.size()) break;
    places.push_back(static_cast<uint32_t>(next));
    at = next;
  }
  return places;
}

void FoundListView::MoveSelection(const std::vector<uint32_t>& places, const std::vector<uint32_t>& rows,
                                  int64_t focused) {
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED;
  state.state = 0;
  // The old places are cleared one by one where they are few: clearing all
  // at once goes through every row of the control.
  if (places.size() * 64 < order_.size()) {
    for (const uint32_t place : places) Control(LVM_SETITEMSTATE, place, reinterpret_cast<LPARAM>(&state));
  } else {
    Control(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  }
  if (rows.empty() && focused < 0) return;
  // The new place of each store index.
  std::vector<uint32_t> where(taken_, UINT32_MAX);
  for (size_t place = 0; place < order_.size(); ++place) where[order_[place]] = static_cast<uint32_t>(place);
  state.state = LVIS_SELECTED;
  for (const uint32_t row : rows)
    if (where[row] != UINT32_MAX) Control(LVM_SETITEMSTATE, where[row], reinterpret_cast<LPARAM>(&state));
  if (focused >= 0 && where[static_cast<size_t>(focused)] != UINT32_MAX) {
    state.stateMask = state.state = LVIS_FOCUSED;
    Control(LVM_SETITEMSTATE, where[static_cast<size_t>(focused)], reinterpret_cast<LPARAM>(&state));
    Control(LVM_SETSELECTIONMARK, 0, where[static_cast<size_t>(focused)]);
  }
}

void FoundListView::SortBy(int column, bool ascending) {
  ShowNewRows();
  // The texts are viewed where the store keeps them: nothing is copied but
  // what lower-casing changes.
  std::vector<uint32_t> sorted;
  if (column == kColState) {
    // By state, then by the share overwritten: not by the words.
    std::vector<uint64_t> keys(order_.size());
    {
      const RowStore::Reader rows = store_.Read();
      for (size_t place = 0; place < order_.size(); ++place) keys[place] = StateSortKey(rows.Cell(order_[place], column));
    }
    sorted = SortedRowOrderOfKeys(keys, ascending);
  } else {
    std::vector<std::string_view> texts(order_.size());
    {
      const RowStore::Reader rows = store_.Read();
      for (size_t place = 0; place < order_.size(); ++place) texts[place] = rows.Cell(order_[place], column);
    }
    sorted = SortedRowOrderOf(std::move(texts), ascending, RowStore::SharesTexts(column));
  }

  // Selection and focus belong to places in the control: they follow their
  // rows to the new places. A list wholly selected stays so.
  const auto selectedCount = static_cast<size_t>(std::max<LRESULT>(0, Control(LVM_GETSELECTEDCOUNT, 0, 0)));
  const bool all = selectedCount == order_.size();
  const std::vector<uint32_t> places = all ? std::vector<uint32_t>() : SelectedPlaces(selectedCount);
  std::vector<uint32_t> rows;
  rows.reserve(places.size());
  for (const uint32_t place : places) rows.push_back(order_[place]);
  const auto focusedPlace = static_cast<int>(Control(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  int64_t focused = -1;
  if (focusedPlace >= 0 && static_cast<size_t>(focusedPlace) < order_.size())
    focused = order_[static_cast<size_t>(focusedPlace)];

  std::vector<uint32_t> order(order_.size());
  for (size_t place = 0; place < order.size(); ++place) order[place] = order_[sorted[place]];
  order_ = std::move(order);
  cache_.clear();
  MoveSelection(places, rows, focused);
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
