// The Win32 UI ports on real controls, with a worker thread sending to a
// window of the test's own user-interface thread, as in the program. Needs
// a display: gui_e2e.sh runs it on its X server.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "found/found_store.h"
#include "platform/wide_win.h"
#include "rows/columns.h"
#include "rows/row_state.h"
#include "win32/window_ports.h"

namespace tovane::win32 {
namespace {

constexpr UINT kMsgRun = WM_APP + 1;  // wParam: std::function<void()>*

// The found-entry list of the test's window: its parent hands it the list's
// notifications, as the main window does.
FoundListView* g_view = nullptr;

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgRun) {
    (*reinterpret_cast<std::function<void()>*>(wParam))();
    return 0;
  }
  if (message == WM_NOTIFY && g_view) {
    LRESULT result = 0;
    if (g_view->OnNotify(*reinterpret_cast<const NMHDR*>(lParam), &result)) return result;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A window of this (user-interface) thread holding a virtual report list
// view with the ten columns, bound as the program binds it to a store of
// the test's, and a progress bar.
class Host {
 public:
  Host() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TovanePortsTestHost";
    RegisterClassW(&wc);
    window_ = CreateWindowW(L"TovanePortsTestHost", L"ports", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr,
                            nullptr, wc.hInstance, nullptr);
    list_ = CreateWindowW(WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_EDITLABELS, 0, 0,
                          500, 300, window_, reinterpret_cast<HMENU>(1001), wc.hInstance, nullptr);
    bar_ = CreateWindowW(PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 310, 200, 20, window_,
                         reinterpret_cast<HMENU>(1011), wc.hInstance, nullptr);
    for (int c = 0; c < kColumnCount; ++c) {
      LVCOLUMNW column{};
      column.mask = LVCF_WIDTH;
      column.cx = 50;
      SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
    view_.Bind(window_, 1001);
    g_view = &view_;
    store.SetVolume({"X:\\", FileSystemKind::Ntfs});
    port.Bind(store);
    view_.AcceptRenames(store);
  }
  ~Host() {
    g_view = nullptr;
    DestroyWindow(window_);
  }

  HWND window() const { return window_; }
  HWND list() const { return list_; }
  HWND bar() const { return bar_; }
  FoundListView& view() { return view_; }

  // Runs `work` on a worker thread while this thread handles the messages
  // the worker sends.
  void RunWorker(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      work();
      done = true;
      PostMessageW(window_, WM_NULL, 0, 0);
    });
    MSG msg;
    while (!done && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    worker.join();
  }

  // Runs `fn` on this thread from the worker, the way the worker's messages
  // reach the controls.
  void RunOnUiThread(std::function<void()> fn) {
    SendMessageW(window_, kMsgRun, reinterpret_cast<WPARAM>(&fn), 0);
  }

  // Appends an entry as a scan does, in a folder of its own (X:\folder of
  // NAME), its key the record numbered so that the first key column shows
  // its store index.
  size_t Add(const std::string& name, uint64_t size = 0, bool isFolder = false, int icon = 0) {
    FoundEntry entry;
    entry.key = NtfsRecordKey{store.Size() + 16, 1};
    entry.parent = store.Folders().Add(kRootFolder, "folder of " + name);
    entry.name = name;
    entry.size = size;
    entry.isFolder = isFolder;
    entry.type = store.InternType("type", icon);
    return store.Append(entry);
  }
  // The store's entries are all announced, as a scan announces them, and
  // shown, as they are when a scan ends.
  void ShowAll() {
    port.ShowEntries(store.LiveCount());
    port.DetachSystemImageList();
  }

  FoundStore store;

 private:
  HWND window_ = nullptr;
  HWND list_ = nullptr;
  HWND bar_ = nullptr;
  FoundListView view_;

 public:
  ListViewPort port{view_};
};

// A column text as the control gives it to anyone who asks (the list asks
// its parent): the buffer grows until the text fits.
std::string ShownText(HWND list, int row, int column) {
  std::wstring buffer(256, L'\0');
  for (int attempt = 0; attempt < 16; ++attempt) {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    const auto length = static_cast<size_t>(
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
    if (length + 1 < buffer.size()) return Narrow(std::wstring_view(buffer.data(), length));
    buffer.assign(buffer.size() * 2, L'\0');
  }
  return "<too long>";
}

int ShownCount(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

void SetState(HWND list, int row, UINT mask, UINT state) {
  LVITEMW item{};
  item.stateMask = mask;
  item.state = state;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void SetSelected(HWND list, int row, bool selected) { SetState(list, row, LVIS_SELECTED, selected ? LVIS_SELECTED : 0); }

// Names of the rows in view order, from the control; selected ones marked.
std::vector<std::string> ShownNames(HWND list) {
  std::vector<std::string> names;
  for (int r = 0; r < ShownCount(list); ++r) {
    const bool selected = SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(r), LVIS_SELECTED) != 0;
    names.push_back(ShownText(list, r, kColName) + (selected ? "*" : ""));
  }
  return names;
}

// The names of a choice's entries: every one listed, the chosen marked.
std::vector<std::string> ChoiceNames(const FoundStore& store, const EntryChoice& choice) {
  std::vector<std::string> names;
  for (const size_t index : choice.listed) {
    const bool chosen = std::find(choice.chosen.begin(), choice.chosen.end(), index) != choice.chosen.end();
    names.push_back(store.Get(index).name + (chosen ? "*" : ""));
  }
  return names;
}

TEST(ListViewPort, EntriesArriveWholeWhileTheUserSorts) {
  Host host;
  for (const char* name : {"delta", "bravo", "charlie"}) host.Add(name);
  host.port.ShowEntries(3);

  host.RunWorker([&] {
    // The scan appends "alpha"; the user sorts by name, which moves it to
    // the top; the scan appends "echo", which goes after the last row.
    host.Add("alpha");
    host.port.ShowEntries(4);
    host.RunOnUiThread([&] { host.view().SortBy(kColName, true); });
    host.Add("echo");
    host.ShowAll();
  });
  const std::vector<std::string> sorted = {"alpha", "bravo", "charlie", "delta", "echo"};
  EXPECT_EQ(ShownNames(host.list()), sorted);
  EXPECT_EQ(ChoiceNames(host.store, host.port.Choice()), sorted);
  for (int r = 0; r < 5; ++r) {
    const std::string name = ShownText(host.list(), r, kColName);
    EXPECT_EQ(ShownText(host.list(), r, kColFolder), "X:\\folder of " + name);
    // The hidden key column names the entry's own record.
    EXPECT_EQ(ShownText(host.list(), r, kColKey1), std::to_string(host.port.Choice().listed[static_cast<size_t>(r)]));
  }

  // Many entries from the worker while the user sorts again and again:
  // every entry is listed once, whole.
  constexpr int kEntries = 20000;
  host.RunWorker([&] {
    for (int i = 0; i < kEntries; ++i) {
      host.Add("row " + std::to_string(i), static_cast<uint64_t>(1000000 + (i * 7919) % kEntries));
      if (i % 100 == 0) host.port.ShowEntries(host.store.LiveCount());
      if (i % 2000 == 0)
        host.RunOnUiThread([&, i] { host.view().SortBy(i % 4000 ? kColName : kColSize, i % 3 == 0); });
    }
    host.ShowAll();
  });
  const EntryChoice choice = host.port.Choice();
  ASSERT_EQ(choice.listed.size(), static_cast<size_t>(kEntries + 5));
  EXPECT_EQ(ShownCount(host.list()), kEntries + 5);
  EXPECT_EQ(std::set<size_t>(choice.listed.begin(), choice.listed.end()).size(), choice.listed.size());
  for (int r = 0; r < kEntries + 5; r += 997) {
    const std::string name = ShownText(host.list(), r, kColName);
    EXPECT_EQ(host.store.Get(choice.listed[static_cast<size_t>(r)]).name, name) << r;
    EXPECT_EQ(ShownText(host.list(), r, kColFolder), "X:\\folder of " + name);
  }
  // The entries that came after the last sort follow it in the order they
  // came.
  EXPECT_EQ(host.store.Get(choice.listed.back()).name, "row " + std::to_string(kEntries - 1));
  EXPECT_EQ(host.store.Get(choice.listed[choice.listed.size() - 2]).name, "row " + std::to_string(kEntries - 2));
}

TEST(ListViewPort, ShowsAFewTimesASecondHoweverOftenTheWorkerTells) {
  // A worker that announces every entry it appends or removes (a wipe of
  // many entries does) still gives the control a new count at most every
  // 50 ms, besides the flushes the worker asks for.
  Host host;
  constexpr int kEntries = 6000;
  const auto start = std::chrono::steady_clock::now();
  host.RunWorker([&] {
    for (int i = 0; i < kEntries; ++i) {
      host.Add("row " + std::to_string(i));
      host.port.ShowEntries(host.store.LiveCount());
    }
    for (size_t i = 0; i < static_cast<size_t>(kEntries); i += 4) {
      host.store.Remove(i);
      host.port.ShowEntries(host.store.LiveCount());
    }
  });
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const size_t shows = host.view().CountsShown();
  EXPECT_LE(shows, static_cast<size_t>(took.count() / 50 + 2)) << shows << " counts shown in " << took.count() << " ms";
  EXPECT_GE(shows, 1u);
  const EntryChoice choice = host.port.Choice();
  EXPECT_EQ(choice.listed.size(), static_cast<size_t>(kEntries - kEntries / 4));
  EXPECT_EQ(ShownCount(host.list()), kEntries - kEntries / 4);
  for (const size_t index : choice.listed) ASSERT_NE(index % 4, 0u) << "removed entry " << index << " is listed";
}

TEST(ListViewPort, TextsAreNeverCutAndIconsShow) {
  Host host;
  std::string deep = "X:\\";
  FolderId folder = kRootFolder;
  for (int i = 0; deep.size() < 3000; ++i) {
    const std::string name = "フォルダ" + std::to_string(i);
    folder = host.store.Folders().Add(folder, name);
    deep += (i ? "\\" : "") + name;
  }
  FoundEntry found;
  found.name = std::string(400, 'n') + ".txt";
  found.parent = folder;
  found.type = host.store.InternType("text", 7);
  found.state = {RecoverState::Partial, 300, false, false, 1000};
  host.store.Append(found);
  host.ShowAll();
  EXPECT_EQ(ShownText(host.list(), 0, kColFolder), deep);
  EXPECT_EQ(ShownText(host.list(), 0, kColName), found.name);
  EXPECT_EQ(ShownText(host.list(), 0, kColState), StateShownText(found.state));
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = 0;
  ASSERT_TRUE(SendMessageW(host.list(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(item.iImage, 7);
}

TEST(ListViewPort, ANewScanReplacesTheRowsAndNoOldRowReadsTheNewStore) {
  Host host;
  for (const char* name : {"old one", "old two"}) host.Add(name);
  host.ShowAll();
  SetSelected(host.list(), 1, true);
  host.RunWorker([&] {
    // The next scan clears the store and lists anew; until the view hears
    // of it, the rows it still shows have nothing to read (their indices
    // are another scan's).
    host.store.Clear();
    host.Add("new");
    host.RunOnUiThread([&] {
      EXPECT_EQ(ShownCount(host.list()), 2);
      EXPECT_EQ(ShownText(host.list(), 0, kColName), "");
      EXPECT_EQ(ShownText(host.list(), 1, kColName), "");
    });
    host.ShowAll();
  });
  EXPECT_EQ(ShownNames(host.list()), (std::vector<std::string>{"new"}));
  EXPECT_EQ(ChoiceNames(host.store, host.port.Choice()), (std::vector<std::string>{"new"}));
  host.RunWorker([&] {
    host.store.Clear();
    host.port.ShowEntries(0);
  });
  EXPECT_EQ(ShownCount(host.list()), 0);
  EXPECT_TRUE(host.port.Choice().listed.empty());
}

TEST(ListViewPort, SelectionFollowsItsEntriesThroughSortsAndRemovals) {
  Host host;
  const size_t c = host.Add("c.txt", 30);
  const size_t a = host.Add("a.txt", 5);
  host.Add("E.txt", 400);
  host.Add("folder", 0, true);
  host.Add("b.txt", 12);
  host.ShowAll();
  SetSelected(host.list(), 0, true);  // c.txt
  SetSelected(host.list(), 2, true);  // E.txt
  SetState(host.list(), 2, LVIS_FOCUSED, LVIS_FOCUSED);

  // Largest first, by number, folders last; the selection and the focus
  // moved with c.txt and E.txt.
  host.view().SortBy(kColSize, false);
  const std::vector<std::string> bySize = {"E.txt*", "c.txt*", "b.txt", "a.txt", "folder"};
  EXPECT_EQ(ShownNames(host.list()), bySize);
  EXPECT_EQ(ChoiceNames(host.store, host.port.Choice()), bySize);
  EXPECT_EQ(SendMessageW(host.list(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 0);

  host.view().SortBy(kColName, true);  // without regard to case
  EXPECT_EQ(ChoiceNames(host.store, host.port.Choice()),
            (std::vector<std::string>{"a.txt", "b.txt", "c.txt*", "E.txt*", "folder"}));

  // A wipe on the worker removes entries; the others keep their order and
  // their selection.
  host.RunWorker([&] {
    host.store.Remove(c);
    host.port.ShowEntries(4);
    host.store.Remove(a);
    host.port.ShowEntries(3);
    EXPECT_EQ(ChoiceNames(host.store, host.port.Choice()), (std::vector<std::string>{"b.txt", "E.txt*", "folder"}));
  });
  EXPECT_EQ(ShownNames(host.list()), (std::vector<std::string>{"b.txt", "E.txt*", "folder"}));

  // All rows selected stay all selected.
  SetSelected(host.list(), -1, true);
  host.view().SortBy(kColName, false);
  EXPECT_EQ(ChoiceNames(host.store, host.port.Choice()), (std::vector<std::string>{"folder*", "E.txt*", "b.txt*"}));
}

TEST(ListViewPort, RenameWritesTheStore) {
  Host host;
  ShowWindow(host.window(), SW_SHOW);
  const size_t b = host.Add("b.txt", 7);
  host.Add("a.txt");
  host.ShowAll();
  host.view().SortBy(kColName, true);
  const auto edit = [&](int row, const std::wstring& text, WPARAM key) {
    SetFocus(host.list());
    HWND box = reinterpret_cast<HWND>(SendMessageW(host.list(), LVM_EDITLABELW, static_cast<WPARAM>(row), 0));
    ASSERT_NE(box, nullptr);
    SetWindowTextW(box, text.c_str());
    SendMessageW(box, WM_KEYDOWN, key, 1);
  };
  const FoundEntry before = host.store.Get(b);
  edit(1, L"名前.txt", VK_RETURN);  // b.txt, second after the sort
  EXPECT_EQ(ShownText(host.list(), 1, kColName), "名前.txt");
  FoundEntry renamed = host.store.Get(b);
  EXPECT_EQ(renamed.name, "名前.txt");
  renamed.name = before.name;  // only the name changes
  EXPECT_EQ(renamed.parent, before.parent);
  EXPECT_EQ(renamed.size, before.size);
  EXPECT_EQ(renamed.key, before.key);
  edit(0, L"other.txt", VK_ESCAPE);  // a cancelled edit keeps the name
  EXPECT_EQ(ShownText(host.list(), 0, kColName), "a.txt");
  EXPECT_EQ(host.store.Get(1).name, "a.txt");
}

TEST(ListViewPort, TypingFindsANameInTheOrderShown) {
  Host host;
  for (const char* name : {"bravo", "Alpha", "brass", "charlie"}) host.Add(name);
  host.ShowAll();
  host.view().SortBy(kColName, false);  // charlie, bravo, brass, Alpha
  const auto find = [&](const wchar_t* text, int start, UINT flags) {
    LVFINDINFOW info{};
    info.flags = flags;
    info.psz = text;
    return static_cast<int>(
        SendMessageW(host.list(), LVM_FINDITEMW, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(&info)));
  };
  const struct {
    const wchar_t* text;
    int start;
    UINT flags;
    int place;
  } cases[] = {
      {L"BR", -1, LVFI_PARTIAL | LVFI_STRING, 1},           // the first shown, whatever the case
      {L"br", 3, LVFI_PARTIAL | LVFI_STRING | LVFI_WRAP, 1},  // round the end
      {L"br", 3, LVFI_PARTIAL | LVFI_STRING, -1},
      {L"brass", -1, LVFI_STRING, 2},                       // a whole name
      {L"bra", -1, LVFI_STRING, -1},
      {L"alpha", -1, LVFI_STRING, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(find(c.text, c.start, c.flags), c.place) << Narrow(c.text) << " from " << c.start;
}

TEST(WindowProgress, ManyStepsFromAWorkerEndOnTheExactPosition) {
  Host host;
  WindowProgress bar(host.bar());
  host.RunWorker([&] {
    bar.SetRange(0, 300000);
    bar.SetStep(1);
    for (int i = 0; i < 300000; ++i) bar.StepIt();
  });
  EXPECT_EQ(SendMessageW(host.bar(), PBM_GETPOS, 0, 0), 300000);
  EXPECT_EQ(SendMessageW(host.bar(), PBM_GETRANGE, FALSE, 0), 300000);
  host.RunWorker([&] { bar.SetPosition(0); });
  EXPECT_EQ(SendMessageW(host.bar(), PBM_GETPOS, 0, 0), 0);
}

}  // namespace
}  // namespace tovane::win32
