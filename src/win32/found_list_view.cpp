#include "win32/found_list_view.h"

#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "controls/row_sort.h"
#include "platform/wide_win.h"

namespace tovane::win32 {
namespace {

// Private messages of the list view, sent by the port from the worker.
constexpr UINT kMsgStore = WM_APP + 0x101;    // lParam: const FoundStore*
constexpr UINT kMsgEntries = WM_APP + 0x102;  // wParam: the live entries announced
constexpr UINT kMsgShowAll = WM_APP + 0x103;
constexpr UINT kMsgChoice = WM_APP + 0x104;  // wParam: EntryChoice*

// The list's own timers have small numbers or addresses for ids.
constexpr UINT_PTR kSyncTimer = 0x7F5A0001;
constexpr auto kShortestWait = std::chrono::milliseconds(50);
constexpr auto kLongestWait = std::chrono::milliseconds(1000);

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
  if (hwnd_) KillTimer(hwnd_, kSyncTimer);
}

void FoundListView::OnBound() {
  controlProc_ = reinterpret_cast<WNDPROC>(GetClassLongPtrW(hwnd_, GCLP_WNDPROC));
}

LRESULT FoundListView::Control(UINT message, WPARAM wParam, LPARAM lParam) {
  return controlProc_ ? CallWindowProcW(controlProc_, hwnd_, message, wParam, lParam)
                      : SendMessageW(hwnd_, message, wParam, lParam);
}

void FoundListView::ShowStore(const FoundStore& store) {
  if (hwnd_) {
    SendMessageW(hwnd_, kMsgStore, 0, reinterpret_cast<LPARAM>(&store));
    return;
  }
  store_ = &store;
  texts_.emplace(store, EntryTexts::For::People);
}

void FoundListView::EntriesChanged(size_t live) {
  if (hwnd_) SendMessageW(hwnd_, kMsgEntries, live, 0);
}

void FoundListView::ShowAll() {
  if (hwnd_) SendMessageW(hwnd_, kMsgShowAll, 0, 0);
}

EntryChoice FoundListView::Choice() {
  // The order and the selection at once, on the window's thread: no sort
  // can come between two rows.
  EntryChoice choice;
  if (hwnd_) SendMessageW(hwnd_, kMsgChoice, reinterpret_cast<WPARAM>(&choice), 0);
  return choice;
}

bool FoundListView::Sync() {
  if (!store_) return false;
  bool restarted = false;
  bool removed = false;
  size_t added = 0;
  std::vector<uint32_t> kept;
  {
    // No message to the control while the store is locked: the control may
    // ask for texts, which lock it again.
    const FoundStore::Reader rows = store_->Read();
    if (rows.Generation() != generation_) {
      // Another scan's entries: the rows shown are no longer in the store.
      restarted = true;
      generation_ = rows.Generation();
      order_.clear();
      taken_ = 0;
      removals_ = false;
    }
    if (removals_) {
      removals_ = false;
      kept.reserve(order_.size());
      for (const uint32_t index : order_)
        if (!rows.Removed(index)) kept.push_back(index);
      removed = kept.size() != order_.size();
    }
    std::vector<uint32_t>& into = removed ? kept : order_;
    for (const size_t size = rows.Size(); taken_ < size; ++taken_) {
      if (rows.Removed(taken_)) continue;
      into.push_back(static_cast<uint32_t>(taken_));
      ++added;
    }
  }
  if (restarted) {
    cache_.clear();
    Control(LVM_DELETEALLITEMS, 0, 0);
    Control(LVM_SETITEMCOUNT, order_.size(), 0);
    ++countsShown_;
    return true;
  }
  if (removed) {
    Reorder(std::move(kept));
    return true;
  }
  if (added == 0) return false;
  // Only the new rows are drawn; the rows in view stay where they are.
  Control(LVM_SETITEMCOUNT, order_.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  ++countsShown_;
  return true;
}

void FoundListView::SyncSoon() {
  const auto now = Clock::now();
  if (now >= nextSync_) {
    SyncNow();
    return;
  }
  if (syncPending_) return;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextSync_ - now);
  SetTimer(hwnd_, kSyncTimer, static_cast<UINT>(wait.count()), nullptr);
  syncPending_ = true;
}

void FoundListView::SyncNow() {
  if (syncPending_) {
    KillTimer(hwnd_, kSyncTimer);
    syncPending_ = false;
  }
  const auto start = Clock::now();
  if (!Sync()) return;
  // The control updates its scroll bar for each new count, which under
  // Wine takes tens of milliseconds for a long list: the next sync comes
  // after 50 ms or five times that, so the user keeps most of the window's
  // time.
  const auto end = Clock::now();
  nextSync_ = end + std::clamp<Clock::duration>(5 * (end - start), kShortestWait, kLongestWait);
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

void FoundListView::Reorder(std::vector<uint32_t> order) {
  // Selection and focus belong to places in the control: they follow their
  // entries to the new places. A list wholly selected stays so.
  const auto selectedCount = static_cast<size_t>(std::max<LRESULT>(0, Control(LVM_GETSELECTEDCOUNT, 0, 0)));
  const bool all = selectedCount > 0 && selectedCount == order_.size();
  const std::vector<uint32_t> places = all ? std::vector<uint32_t>() : SelectedPlaces(selectedCount);
  std::vector<uint32_t> selected;
  selected.reserve(places.size());
  for (const uint32_t place : places) selected.push_back(order_[place]);
  const auto focusedPlace = static_cast<int>(Control(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  int64_t focused = -1;
  if (focusedPlace >= 0 && static_cast<size_t>(focusedPlace) < order_.size())
    focused = order_[static_cast<size_t>(focusedPlace)];

  const size_t oldCount = order_.size();
  order_ = std::move(order);
  cache_.clear();
  if (order_.size() != oldCount) {
    // Fewer rows (entries removed): the control drops the selection of the
    // places past the new end itself.
    Control(LVM_SETITEMCOUNT, order_.size(), LVSICF_NOSCROLL);
    ++countsShown_;
  }

  LVITEMW state{};
  state.stateMask = LVIS_SELECTED;
  // The old places are cleared one by one where they are few: clearing all
  // at once goes through every row of the control.
  if (!all && places.size() * 64 < order_.size()) {
    for (const uint32_t place : places) Control(LVM_SETITEMSTATE, place, reinterpret_cast<LPARAM>(&state));
  } else if (!all) {
    Control(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  }
  if (focusedPlace >= 0) {
    state.stateMask = LVIS_FOCUSED;
    Control(LVM_SETITEMSTATE, static_cast<WPARAM>(focusedPlace), reinterpret_cast<LPARAM>(&state));
  }
  if (!selected.empty() || focused >= 0) {
    // The new place of each store index.
    std::vector<uint32_t> where(taken_, UINT32_MAX);
    for (size_t place = 0; place < order_.size(); ++place) where[order_[place]] = static_cast<uint32_t>(place);
    state.stateMask = state.state = LVIS_SELECTED;
    for (const uint32_t index : selected)
      if (where[index] != UINT32_MAX) Control(LVM_SETITEMSTATE, where[index], reinterpret_cast<LPARAM>(&state));
    if (focused >= 0 && where[static_cast<size_t>(focused)] != UINT32_MAX) {
      const uint32_t place = where[static_cast<size_t>(focused)];
      state.stateMask = state.state = LVIS_FOCUSED;
      Control(LVM_SETITEMSTATE, place, reinterpret_cast<LPARAM>(&state));
      Control(LVM_SETSELECTIONMARK, 0, place);
    }
  }
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void FoundListView::FillChoice(EntryChoice* choice) {
  const auto selectedCount = static_cast<size_t>(std::max<LRESULT>(0, Control(LVM_GETSELECTEDCOUNT, 0, 0)));
  const bool all = selectedCount > 0 && selectedCount == order_.size();
  const std::vector<uint32_t> places = all ? std::vector<uint32_t>() : SelectedPlaces(selectedCount);
  if (!store_) return;
  const FoundStore::Reader rows = store_->Read();
  if (rows.Generation() != generation_) return;
  choice->listed.reserve(order_.size());
  for (const uint32_t index : order_)
    if (!rows.Removed(index)) choice->listed.push_back(index);
  if (all) {
    choice->chosen = choice->listed;
    return;
  }
  for (const uint32_t place : places)
    if (!rows.Removed(order_[place])) choice->chosen.push_back(order_[place]);
}

LRESULT FoundListView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgStore:
      store_ = reinterpret_cast<const FoundStore*>(lParam);
      texts_.emplace(*store_, EntryTexts::For::People);
      generation_ = UINT64_MAX;
      SyncNow();
      return 0;
    case kMsgEntries:
      if (wParam < announced_) removals_ = true;
      announced_ = wParam;
      // Rows of a cleared store have nothing to show: they go at once.
      if (store_ && store_->Generation() != generation_) SyncNow();
      else SyncSoon();
      return 0;
    case kMsgShowAll:
      SyncNow();
      return 0;
    case kMsgChoice:
      SyncNow();
      FillChoice(reinterpret_cast<EntryChoice*>(wParam));
      return 0;
    case WM_TIMER:
      if (wParam != kSyncTimer) break;
      SyncNow();
      return 0;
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
      if (hint.iFrom >= 0 && hint.iTo >= hint.iFrom)
        CacheRows(static_cast<size_t>(hint.iFrom), static_cast<size_t>(hint.iTo));
      return true;
    }
    case LVN_GETDISPINFOW: {
      LVITEMW& item = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header)).item;
      const ShownRow* row = item.iItem >= 0 ? Shown(static_cast<size_t>(item.iItem)) : nullptr;
      if (!row) {
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) item.pszText[0] = L'\0';
        return true;
      }
      if ((item.mask & LVIF_TEXT) && item.iSubItem >= 0 && item.iSubItem < kColumnCount)
        CopyText(row->texts[static_cast<size_t>(item.iSubItem)], &item);
      if ((item.mask & LVIF_IMAGE) && item.iSubItem == 0) item.iImage = row->icon;
      *result = 0;
      return true;
    }
    case LVN_ENDLABELEDITW: {
      // Accepted as typed, an empty name too; a cancelled edit has no text
      // and keeps the old name. Nothing reaches the volume: the name is
      // used when the entry is recovered.
      const LVITEMW& item = reinterpret_cast<const NMLVDISPINFOW&>(header).item;
      *result = item.pszText && Rename(item.iItem, item.pszText) ? TRUE : FALSE;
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
  if (!store_ || first >= order_.size() || last - first >= kMostRows) return;
  last = std::min(last, order_.size() - 1);
  std::vector<ShownRow> shown(last - first + 1);
  {
    const FoundStore::Reader rows = store_->Read();
    // A store cleared for another scan that the view has not yet heard of:
    // no texts until it has.
    if (rows.Generation() != generation_) {
      cache_.clear();
      return;
    }
    for (size_t place = first; place <= last; ++place) {
      ShownRow& row = shown[place - first];
      const uint32_t index = order_[place];
      for (int column = 0; column < kColumnCount; ++column)
        row.texts[static_cast<size_t>(column)] = Widen(texts_->Cell(rows, index, column));
      row.icon = rows.Type(rows.TypeOf(index)).icon;
    }
  }
  cacheFirst_ = first;
  cache_ = std::move(shown);
}

const FoundListView::ShownRow* FoundListView::Shown(size_t place) {
  if (place >= order_.size()) return nullptr;
  // Outside the hint (a text asked for by another program, an edit): this
  // row alone.
  if (place < cacheFirst_ || place - cacheFirst_ >= cache_.size()) CacheRows(place, place);
  if (place < cacheFirst_ || place - cacheFirst_ >= cache_.size()) return nullptr;
  return &cache_[place - cacheFirst_];
}

int FoundListView::FindName(int start, const wchar_t* text, bool partial, bool wrap) {
  const std::wstring wanted(text);
  const size_t count = order_.size();
  if (!store_ || count == 0 || wanted.empty() || wanted.size() > INT_MAX) return -1;
  const size_t first = start >= 0 && static_cast<size_t>(start) < count ? static_cast<size_t>(start) : 0;
  const size_t span = wrap ? count : count - first;
  const FoundStore::Reader rows = store_->Read();
  if (rows.Generation() != generation_) return -1;
  for (size_t step = 0; step < span; ++step) {
    const size_t place = (first + step) % count;
    const std::wstring name = Widen(rows.Name(order_[place]));
    if (name.size() > INT_MAX || name.size() < wanted.size()) continue;
    const int compared = partial ? static_cast<int>(wanted.size()) : static_cast<int>(name.size());
    if (CompareStringOrdinal(name.data(), compared, wanted.data(), static_cast<int>(wanted.size()), TRUE) ==
        CSTR_EQUAL)
      return static_cast<int>(place);
  }
  return -1;
}

bool FoundListView::Rename(int place, const wchar_t* text) {
  if (!renames_ || renames_ != store_ || place < 0 || static_cast<size_t>(place) >= order_.size()) return false;
  // An edit begun on another scan's entry renames nothing.
  if (renames_->Generation() != generation_) return false;
  renames_->SetName(order_[static_cast<size_t>(place)], Narrow(text));
  cache_.clear();
  Control(LVM_REDRAWITEMS, static_cast<WPARAM>(place), place);
  return true;
}

void FoundListView::SortBy(int column, bool ascending) {
  if (!store_) return;
  SyncNow();
  std::vector<uint32_t> sorted;
  {
    const FoundStore::Reader rows = store_->Read();
    if (rows.Generation() != generation_) return;
    sorted = SortedEntries(rows, *texts_, order_, column, ascending);
  }
  Reorder(std::move(sorted));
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
