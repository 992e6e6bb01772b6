// The Win32 UI ports on real controls, with a worker thread sending to a
// window of the test's own user-interface thread, as in the program. Needs
// a display: gui_e2e.sh runs it on its X server.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/wide_win.h"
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
// view with the nine columns, bound as the program binds it, and a progress
// bar.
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
    for (int c = 0; c < 9; ++c) {
      LVCOLUMNW column{};
      column.mask = LVCF_WIDTH;
      column.cx = 50;
      SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
    view_.Bind(window_, 1001);
    g_view = &view_;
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

 private:
  HWND window_ = nullptr;
  HWND list_ = nullptr;
  HWND bar_ = nullptr;
  FoundListView view_;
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

void SetSelected(HWND list, int row, bool selected) {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED;
  item.state = selected ? LVIS_SELECTED : 0;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Names of the rows in view order, from the control; selected ones marked.
std::vector<std::string> ShownNames(HWND list) {
  std::vector<std::string> names;
  for (int r = 0; r < ShownCount(list); ++r) {
    const bool selected = SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(r), LVIS_SELECTED) != 0;
    names.push_back(ShownText(list, r, 0) + (selected ? "*" : ""));
  }
  return names;
}

std::vector<std::string> SnapshotNames(ListViewPort& port) {
  std::vector<std::string> names;
  for (const ListedRow& row : port.Snapshot()) names.push_back(row.cells[0] + (row.selected ? "*" : ""));
  return names;
}

FoundRow NamedRow(const std::string& name, const std::string& size, int icon = 0) {
  FoundRow row;
  row.cells[0] = name;
  row.cells[1] = "X:\\folder of " + name;
  row.cells[3] = size;
  row.cells[6] = "key of " + name;
  row.iconIndex = icon;
  return row;
}

TEST(ListViewPort, RowsArriveWholeWhileTheUserSorts) {
  Host host;
  ListViewPort port(host.view());
  for (const char* name : {"delta", "bravo", "charlie"}) port.AppendRow(NamedRow(name, ""));

  host.RunWorker([&] {
    // The scan appends "alpha"; the user sorts by name, which moves it to
    // the top; the scan appends "echo" after the last row.
    EXPECT_EQ(port.AppendRow(NamedRow("alpha", "")), 3);
    host.RunOnUiThread([&] { host.view().SortBy(0, true); });
    EXPECT_EQ(port.AppendRow(NamedRow("echo", "")), 4);
    port.ShowAppendedRows();
  });
  EXPECT_EQ(ShownNames(host.list()), (std::vector<std::string>{"alpha", "bravo", "charlie", "delta", "echo"}));
  for (int r = 0; r < 5; ++r) {
    const std::string name = port.Cell(r, 0);
    EXPECT_EQ(ShownText(host.list(), r, 1), "X:\\folder of " + name);
    EXPECT_EQ(port.Cell(r, 6), "key of " + name);
  }

  // Many rows from the worker while the user sorts again and again: every
  // row is listed once, whole, and its id stays its own.
  constexpr int kRows = 20000;
  std::atomic<bool> appending{true};
  host.RunWorker([&] {
    for (int i = 0; i < kRows; ++i) {
      port.AppendRow(NamedRow("row " + std::to_string(i), std::to_string(1000000 + (i * 7919) % kRows)));
      if (i % 2000 == 0) host.RunOnUiThread([&, i] { host.view().SortBy(i % 4000 ? 0 : 3, i % 3 == 0); });
    }
    appending = false;
    port.ShowAppendedRows();
  });
  const std::vector<ListedRow> rows = port.Snapshot();
  ASSERT_EQ(rows.size(), static_cast<size_t>(kRows + 5));
  EXPECT_EQ(ShownCount(host.list()), kRows + 5);
  std::set<int> ids;
  for (const ListedRow& row : rows) {
    ids.insert(row.id);
    EXPECT_EQ(row.cells[1], "X:\\folder of " + row.cells[0]);
    EXPECT_EQ(row.cells[6], "key of " + row.cells[0]);
  }
  EXPECT_EQ(ids.size(), rows.size());
  // The rows that came after the last sort follow it in the order they came.
  EXPECT_EQ(rows.back().cells[0], "row " + std::to_string(kRows - 1));
  EXPECT_EQ(rows[rows.size() - 2].cells[0], "row " + std::to_string(kRows - 2));
}

TEST(ListViewPort, FewMessagesForManyRows) {
  // Rows reach the control in batches: a few messages a second while they
  // come, not one (or nine) per row.
  Host host;
  ListViewPort port(host.view());
  int messages = 0;
  const auto counter = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    ++*reinterpret_cast<int*>(data);
    return DefSubclassProc(hwnd, message, wParam, lParam);
  };
  ASSERT_TRUE(SetWindowSubclass(host.list(), counter, 2, reinterpret_cast<DWORD_PTR>(&messages)));
  constexpr int kRows = 100000;
  host.RunWorker([&] {
    for (int i = 0; i < kRows; ++i) port.AppendRow(NamedRow("row " + std::to_string(i), ""));
    port.ShowAppendedRows();
  });
  RemoveWindowSubclass(host.list(), counter, 2);
  EXPECT_EQ(ShownCount(host.list()), kRows);
  EXPECT_EQ(port.RowCount(), kRows);
  EXPECT_GE(messages, 1);
  EXPECT_LT(messages, kRows / 100) << messages << " messages to the list for " << kRows << " rows";
}

TEST(ListViewPort, TextsAreNeverCutAndIconsShow) {
  Host host;
  ListViewPort port(host.view());
  std::string deep = "R:";
  for (int i = 0; deep.size() < 3000; ++i) deep += "\\フォルダ" + std::to_string(i);
  FoundRow found;
  found.cells[0] = std::string(400, 'n') + ".txt";
  found.cells[1] = deep;
  found.iconIndex = 7;
  const int row = port.AppendRow(found);
  port.ShowAppendedRows();
  EXPECT_EQ(port.Cell(row, 1), deep);
  EXPECT_EQ(ShownText(host.list(), row, 1), deep);
  EXPECT_EQ(ShownText(host.list(), row, 0), found.cells[0]);
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  ASSERT_TRUE(SendMessageW(host.list(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(item.iImage, 7);
  EXPECT_EQ(port.RowCount(), 1);
  port.DeleteAll();
  EXPECT_EQ(port.RowCount(), 0);
  EXPECT_EQ(ShownCount(host.list()), 0);
  EXPECT_EQ(port.Cell(0, 0), "");
}

TEST(ListViewPort, SelectionFollowsItsRowsThroughSortsAndDeletes) {
  Host host;
  ListViewPort port(host.view());
  const char* sizes[] = {"         30", "          5", "        400", "", "         12"};
  const char* names[] = {"c.txt", "a.txt", "E.txt", "folder", "b.txt"};
  for (int i = 0; i < 5; ++i) port.AppendRow(NamedRow(names[i], sizes[i]));
  port.ShowAppendedRows();
  SetSelected(host.list(), 0, true);  // c.txt
  SetSelected(host.list(), 2, true);  // E.txt
  const std::vector<ListedRow> before = port.Snapshot();

  // Largest first, folders last; the selection moved with c.txt and E.txt.
  host.view().SortBy(3, false);
  const std::vector<std::string> bySize = {"E.txt*", "c.txt*", "b.txt", "a.txt", "folder"};
  EXPECT_EQ(ShownNames(host.list()), bySize);
  EXPECT_EQ(SnapshotNames(port), bySize);
  EXPECT_EQ(port.NextSelected(-1), 0);
  EXPECT_EQ(port.NextSelected(0), 1);

  host.view().SortBy(0, true);  // by name, without regard to case
  EXPECT_EQ(SnapshotNames(port), (std::vector<std::string>{"a.txt", "b.txt", "c.txt*", "E.txt*", "folder"}));
  const std::vector<ListedRow> sorted = port.Snapshot();
  for (const ListedRow& row : sorted) {
    for (const ListedRow& old : before) {
      if (old.cells == row.cells) {
        EXPECT_EQ(old.id, row.id) << row.cells[0];
      }
    }
  }

  // A worker deletes rows by their ids from the snapshot it took before the
  // sorts; the others keep their places and their selection.
  host.RunWorker([&] {
    EXPECT_TRUE(port.DeleteRowById(before[0].id));   // c.txt, selected
    EXPECT_TRUE(port.DeleteRowById(before[1].id));   // a.txt
    EXPECT_FALSE(port.DeleteRowById(before[1].id));  // gone already
    EXPECT_FALSE(port.DeleteRowById(-5));
  });
  EXPECT_EQ(ShownNames(host.list()), (std::vector<std::string>{"b.txt", "E.txt*", "folder"}));
  EXPECT_EQ(SnapshotNames(port), (std::vector<std::string>{"b.txt", "E.txt*", "folder"}));
  port.DeleteRow(0);
  EXPECT_EQ(SnapshotNames(port), (std::vector<std::string>{"E.txt*", "folder"}));

  // All rows selected stay all selected.
  SetSelected(host.list(), -1, true);
  host.view().SortBy(0, false);
  EXPECT_EQ(SnapshotNames(port), (std::vector<std::string>{"folder*", "E.txt*"}));
}

TEST(ListViewPort, RenameWritesTheStore) {
  Host host;
  ShowWindow(host.window(), SW_SHOW);
  ListViewPort port(host.view());
  for (const char* name : {"b.txt", "a.txt"}) port.AppendRow(NamedRow(name, ""));
  host.view().SortBy(0, true);
  const auto edit = [&](int row, const std::wstring& text, WPARAM key) {
    SetFocus(host.list());
    HWND box = reinterpret_cast<HWND>(SendMessageW(host.list(), LVM_EDITLABELW, static_cast<WPARAM>(row), 0));
    ASSERT_NE(box, nullptr);
    SetWindowTextW(box, text.c_str());
    SendMessageW(box, WM_KEYDOWN, key, 1);
  };
  edit(1, L"名前.txt", VK_RETURN);  // b.txt, second after the sort
  EXPECT_EQ(port.Cell(1, 0), "名前.txt");
  EXPECT_EQ(ShownText(host.list(), 1, 0), "名前.txt");
  EXPECT_EQ(port.Snapshot()[1].cells[1], "X:\\folder of b.txt");  // only the name changes
  edit(0, L"other.txt", VK_ESCAPE);  // a cancelled edit keeps the name
  EXPECT_EQ(port.Cell(0, 0), "a.txt");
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
