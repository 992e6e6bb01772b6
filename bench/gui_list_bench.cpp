// gui_list_bench [ROWS]
//
// Tovane.exe's main window (its own template and code, in this process) fed
// ROWS (default 1,000,000) made-up NTFS rows (synthetic_rows.h) from a
// worker thread through its list port, as a scan feeds them: the time from
// the first row to the last row shown, the longest the window took to
// answer meanwhile, the memory the rows took, then the time of each sort a
// click on a column header makes, and of the snapshot recovery starts with.
// Run under Wine by rows_bench.sh. Prints figures; nothing passes or fails.

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <psapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/wide_win.h"
#include "scan/row_appender.h"
#include "synthetic_rows.h"
#include "ui/string_table.h"
#include "ui/ui_language.h"
#include "win32/main_dialog.h"
#include "win32/resource.h"
#include "win32/window_ports.h"

namespace tovane::win32 {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double ThreadCpu() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto value = [](FILETIME t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(value(kernel) + value(user)) / 1e7;
}

double PrivateMiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return static_cast<double>(counters.PagefileUsage) / 1048576.0;
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Runs `work` on a worker thread while this thread handles the window's
// messages; the longest a message to the window waited meanwhile, seconds.
double RunWorker(HWND window, const std::function<void()>& work, bool probe = true) {
  std::atomic<bool> done{false};
  std::atomic<double> longest{0};
  std::thread worker([&] {
    work();
    done = true;
    PostMessageW(window, WM_NULL, 0, 0);
  });
  std::thread prober([&] {
    while (probe && !done) {
      const auto sent = Clock::now();
      DWORD_PTR ignored = 0;
      SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored);
      longest = std::max(longest.load(), Seconds(sent));
      Sleep(20);
    }
  });
  MSG msg;
  while (!done && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  worker.join();
  prober.join();
  Pump();
  return longest;
}

// A click on a column header, as the list tells the window of it; the time
// until the list has drawn the new order.
double ClickColumn(HWND window, HWND list, int column) {
  NMLISTVIEW click{};
  click.hdr.hwndFrom = list;
  click.hdr.idFrom = IDC_FOUND_LIST;
  click.hdr.code = LVN_COLUMNCLICK;
  click.iItem = -1;
  click.iSubItem = column;
  const auto start = Clock::now();
  SendMessageW(window, WM_NOTIFY, IDC_FOUND_LIST, reinterpret_cast<LPARAM>(&click));
  UpdateWindow(list);
  return Seconds(start);
}

void SetState(HWND list, int row, UINT state) {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED;
  item.state = state;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

int Run(uint64_t rows) {
  SetUiLanguage(UiLanguage::English);
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  MainDialog dialog;
  HWND window = dialog.CreateModeless(nullptr);
  if (!window) {
    std::printf("gui_list_bench: the main window was not made\n");
    return 1;
  }
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  Pump();
  FoundList& found = *dialog.FoundRows();
  HWND list = GetDlgItem(window, IDC_FOUND_LIST);
  WindowText countBox(GetDlgItem(window, IDC_COUNT));
  found.AttachSystemImageList();

  {
    bench::SyntheticRows made;
    const auto start = Clock::now();
    size_t sink = 0;
    for (uint64_t n = 0; n < rows; ++n) sink += made.Row(n).cells[0].size();
    std::printf("rows made (alone)        %8.3f s  %9.0f rows/s  (%zu name bytes)\n", Seconds(start),
                static_cast<double>(rows) / Seconds(start), sink);
  }

  const double memoryBefore = PrivateMiB();
  const double uiCpuBefore = ThreadCpu();
  double workerCpu = 0;
  Clock::time_point start, appended;
  const double longest = RunWorker(window, [&] {
    bench::SyntheticRows made;
    start = Clock::now();
    RowAppender appender(found, countBox);
    appender.Clear();
    for (uint64_t n = 0; n < rows; ++n) appender.Append(made.Row(n));
    workerCpu = ThreadCpu();
    appended = Clock::now();
    appender.Flush();
  });
  SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(rows - 1), FALSE);
  UpdateWindow(list);
  const double listed = Seconds(start);
  const double uiCpu = ThreadCpu() - uiCpuBefore;
  const double memoryGrown = PrivateMiB() - memoryBefore;
  const auto shown = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
  std::printf("listed                   %8.3f s  %9.0f rows/s  (%lld rows shown, count box %s; the worker "
              "appended for %.3f s)\n",
              listed, static_cast<double>(rows) / listed, static_cast<long long>(shown),
              WindowTextOf(GetDlgItem(window, IDC_COUNT)).c_str(),
              std::chrono::duration<double>(appended - start).count());
  std::printf("window answered within   %8.3f s  (the longest wait of a message while rows came)\n", longest);
  std::printf("processor time           %8.3f s  worker (rows made and appended), %.3f s window\n", workerCpu, uiCpu);
  std::printf("memory of the rows       %8.1f MiB  %6.1f bytes a row (private bytes grown)\n", memoryGrown,
              memoryGrown * 1048576.0 / static_cast<double>(rows));

  SendMessageW(list, LVM_ENSUREVISIBLE, 0, FALSE);
  constexpr std::array<const char*, 6> kColumns = {"name", "folder", "type", "size", "date", "attributes"};
  for (int column = 0; column < 6; ++column) {
    const double first = ClickColumn(window, list, column);
    const double second = ClickColumn(window, list, column);
    std::printf("sort by %-11s      %8.3f s descending  %8.3f s ascending\n", kColumns[static_cast<size_t>(column)],
                first, second);
  }
  // Sorting moves the selection with its rows.
  for (int64_t row = 0; row < static_cast<int64_t>(rows); row += static_cast<int64_t>(rows / 1000) + 1)
    SetState(list, static_cast<int>(row), LVIS_SELECTED);
  std::printf("sort, 1,000 selected     %8.3f s  (by name)\n", ClickColumn(window, list, 0));
  SetState(list, -1, LVIS_SELECTED);
  std::printf("sort, all selected       %8.3f s  (by folder)\n", ClickColumn(window, list, 1));

  size_t snapshotRows = 0;
  double snapshot = 0;
  RunWorker(window, [&] {
    const auto at = Clock::now();
    snapshotRows = found.Snapshot().size();
    snapshot = Seconds(at);
  }, false);
  std::printf("snapshot                 %8.3f s  (%zu rows with their texts, as recovery and the wipe start)\n",
              snapshot, snapshotRows);
  std::fflush(stdout);
  dialog.DestroyWindow();
  return 0;
}

}  // namespace
}  // namespace tovane::win32

int wmain(int argc, wchar_t** argv) {
  const uint64_t rows = argc > 1 ? std::wcstoull(argv[1], nullptr, 10) : 1000000;
  return tovane::win32::Run(rows == 0 ? 1 : rows);
}
