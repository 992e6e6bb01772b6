// The Win32 UI ports on real controls, with a worker thread sending to a
// window of the test's own user-interface thread, as in the program. Needs
// a display: gui_e2e.sh runs it on its X server.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/wide_win.h"
#include "win32/window_ports.h"

namespace tovane::win32 {
namespace {

constexpr UINT kMsgRun = WM_APP + 1;  // wParam: std::function<void()>*

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgRun) {
    (*reinterpret_cast<std::function<void()>*>(wParam))();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A window of this (user-interface) thread holding a report list view with
// the nine columns and a progress bar.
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
    list_ = CreateWindowW(WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT, 0, 0, 500, 300, window_,
                          reinterpret_cast<HMENU>(1001), wc.hInstance, nullptr);
    bar_ = CreateWindowW(PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 310, 200, 20, window_,
                         reinterpret_cast<HMENU>(1011), wc.hInstance, nullptr);
    for (int c = 0; c < 9; ++c) {
      LVCOLUMNW column{};
      column.mask = LVCF_WIDTH;
      column.cx = 50;
      SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
  }
  ~Host() { DestroyWindow(window_); }

  HWND window() const { return window_; }
  HWND list() const { return list_; }
  HWND bar() const { return bar_; }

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
};

void SortByName(HWND list) {
  // Parameters are positions, as the window sets them before it sorts;
  // names are read before anything moves.
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  std::vector<std::pair<std::wstring, int>> names;
  ListViewPort port(list);
  for (int i = 0; i < count; ++i) names.emplace_back(Widen(port.Cell(i, 0)), i);
  std::sort(names.begin(), names.end());
  std::vector<int> rank(static_cast<size_t>(count));
  for (int place = 0; place < count; ++place) rank[static_cast<size_t>(names[static_cast<size_t>(place)].second)] = place;
  for (int i = 0; i < count; ++i) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    item.lParam = i;
    SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  SendMessageW(list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&rank),
               reinterpret_cast<LPARAM>(+[](LPARAM x, LPARAM y, LPARAM r) -> int {
                 const auto& ranks = *reinterpret_cast<const std::vector<int>*>(r);
                 return ranks[static_cast<size_t>(x)] - ranks[static_cast<size_t>(y)];
               }));
}

std::string CellOfRowNamed(ListViewPort& port, const std::string& name, int column) {
  for (int r = 0; r < port.RowCount(); ++r)
    if (port.Cell(r, 0) == name) return port.Cell(r, column);
  return "<no row " + name + ">";
}

FoundRow NamedRow(const std::string& name, const std::string& key) {
  FoundRow row;
  row.cells[0] = name;
  row.cells[1] = "folder of " + name;
  row.cells[6] = key;
  return row;
}

TEST(ListViewPort, RowsArriveWholeWhileTheUserSorts) {
  Host host;
  FoundListView bound;
  ASSERT_TRUE(bound.Bind(host.window(), 1001));
  ListViewPort port(host.list());
  for (const char* name : {"delta", "bravo", "charlie"}) port.AppendRow(NamedRow(name, ""));

  host.RunWorker([&] {
    // The scan appends "alpha"; the user sorts by name, which moves it to
    // the top; the scan appends "echo" after the last row.
    EXPECT_EQ(port.AppendRow(NamedRow("alpha", "42")), 3);
    host.RunOnUiThread([&] { SortByName(host.list()); });
    EXPECT_EQ(port.AppendRow(NamedRow("echo", "7")), 4);
  });

  EXPECT_EQ(port.Cell(0, 0), "alpha");
  EXPECT_EQ(port.Cell(4, 0), "echo");
  for (const char* name : {"alpha", "bravo", "charlie", "delta", "echo"})
    EXPECT_EQ(CellOfRowNamed(port, name, 1), std::string("folder of ") + name);
  EXPECT_EQ(CellOfRowNamed(port, "alpha", 6), "42");
  EXPECT_EQ(CellOfRowNamed(port, "delta", 6), "");
}

TEST(ListViewPort, TextsAreNeverCut) {
  Host host;
  ListViewPort port(host.list());  // not bound: plain positions
  std::string deep = "R:";
  for (int i = 0; deep.size() < 3000; ++i) deep += "\\フォルダ" + std::to_string(i);
  FoundRow found;
  found.cells[0] = std::string(400, 'n') + ".txt";
  found.cells[1] = deep;
  const int row = port.AppendRow(found);
  EXPECT_EQ(port.Cell(row, 1), deep);
  EXPECT_EQ(port.Cell(row, 0).size(), 404u);
  EXPECT_EQ(port.RowCount(), 1);
  port.DeleteAll();
  EXPECT_EQ(port.RowCount(), 0);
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
