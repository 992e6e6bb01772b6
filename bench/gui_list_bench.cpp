// gui_list_bench [ENTRIES]
//
// Tovane.exe's main window (its own template and code, in this process)
// showing ENTRIES (default 1,000,000) made-up entries of a large NTFS
// volume, appended to the session's store from a worker thread and
// announced through the list port every 50 ms, as a scan does: the time
// from the first entry to the last one shown, how often the list took a new
// count, the longest the window took to answer meanwhile, the memory the
// entries took; then the time of each sort a click on a column header
// makes, of the choice recovery and the wipe start with, and of a wipe's
// removals announced one by one. Run under Wine by rows_bench.sh. Prints
// figures; nothing passes or fails.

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
#include <utility>
#include <vector>

#include "app/tovane_dlg.h"
#include "found/found_store.h"
#include "rows/columns.h"
#include "ui/found_list.h"
#include "ui/string_table.h"
#include "win32/main_dialog.h"
#include "win32/resource.h"
#include "win32/window_ports.h"

namespace tovane::win32 {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Made-up entries as a normal scan of a large NTFS volume lists them: names
// of many kinds (a few Japanese), a tree of 65,536 folders up to seven
// deep, sizes from empty to gigabytes, dates over twenty years, one entry
// in ten a folder, record numbers growing by about ten. Entry n is the
// same on every run.
class SyntheticEntries {
 public:
  explicit SyntheticEntries(FoundStore& store) : store_(store) {
    // A folder's parent is folder / 8, always made before it.
    folders_.assign(kFolders, kRootFolder);
    for (uint32_t f = 1; f < kFolders; ++f) {
      const uint64_t h = Mix(f);
      std::string name = Word(h);
      if (h % 3 == 0) name.append(" ").append(std::to_string(f % 1000));
      folders_[f] = store.Folders().Add(folders_[f / kBranching], name);
    }
    for (const Extension& e : kExtensions)
      types_.push_back(store.InternType(*e.text ? std::string(e.text + 1) + " file" : "File", e.icon));
    folderType_ = store.InternType("File folder", 3);
  }

  FoundEntry Entry(uint64_t n) const {
    const uint64_t h = Mix(n);
    const uint64_t g = Mix(h);
    FoundEntry entry;
    entry.key = NtfsRecordKey{16 + n * 10 + h % 10, 1};
    entry.parent = folders_[g % kFolders];
    entry.isFolder = h % 10 == 0;
    entry.name = Word(h >> 8);
    const uint64_t suffix = (h >> 16) % 4;
    if (suffix == 1) entry.name.append("_").append(std::to_string((h >> 20) % 5000));
    if (suffix >= 2) entry.name.append(" (").append(std::to_string((h >> 20) % 50)).append(")");
    if (entry.isFolder) {
      entry.type = folderType_;
      entry.attributes = kAttrNameDirectory | 0x10;
    } else {
      int pick = static_cast<int>((g >> 8) % 96);
      size_t e = 0;
      while (e + 1 < kExtensions.size() && pick >= kExtensions[e].weight) pick -= kExtensions[e++].weight;
      entry.name += kExtensions[e].text;
      entry.type = types_[e];
      // Sizes spread over every order of magnitude up to 4 GiB.
      const auto bits = static_cast<uint32_t>((g >> 16) % 33);
      entry.size = bits == 0 ? 0 : (g >> 24) & ((uint64_t{1} << bits) - 1);
      entry.attributes = (g >> 40) % 16 == 0 ? 0x22u : 0x20u;  // archive, now and then hidden
    }
    entry.times.modified = FoundTime::FromFileTime(kFirstTime + Mix(g) % kTimeSpan);
    entry.times.created = entry.times.modified;
    // States as a used volume has them: most data still there, a quarter
    // taken by later files, some partly.
    const uint64_t bytes = entry.isFolder ? 4096 : entry.size;
    const uint64_t pick = (g >> 44) % 20;
    if (pick >= 15) entry.state = {RecoverState::Overwritten, bytes, false, false, bytes};
    else if (pick >= 12) entry.state = {RecoverState::Partial, bytes / 3, false, false, bytes};
    else entry.state = {RecoverState::Intact, 0, false, false, bytes};
    return entry;
  }

 private:
  struct Extension {
    const char* text;
    int weight;
    int icon;
  };
  static constexpr std::array<Extension, 16> kExtensions = {{{".txt", 10, 4}, {".jpg", 14, 5}, {".png", 8, 5},
                                                             {".dll", 10, 6}, {".exe", 5, 7}, {".docx", 6, 8},
                                                             {".xlsx", 4, 9}, {".pdf", 6, 10}, {".tmp", 9, 0},
                                                             {".log", 6, 4}, {".ini", 3, 6}, {".mp3", 4, 11},
                                                             {".zip", 3, 12}, {".cpp", 4, 4}, {".h", 3, 4},
                                                             {"", 1, 0}}};
  static constexpr std::array<const char*, 40> kWords = {
      "Users",    "Program Files", "Windows", "AppData",  "Local",        "Temp",             "Microsoft", "Documents",
      "Pictures", "Music",         "Videos",  "Projects", "src",          "build",            "cache",     "Downloads",
      "backup",   "report",        "invoice", "photo",    "IMG",          "DSC",              "setup",     "readme",
      "data",     "log",           "config",  "Thumbs",   "desktop",      "draft",            "final",     "Library",
      "写真",     "資料",          "議事録",  "見積書",   "デスクトップ", "新しいフォルダー", "音楽",      "ダウンロード"};
  // 2005-01-01 as a file time, and twenty years of 100 ns units.
  static constexpr uint64_t kFirstTime = 127490112000000000ull;
  static constexpr uint64_t kTimeSpan = 20ull * 365 * 86400 * 10000000ull;
  static constexpr uint32_t kFolders = 65536;
  static constexpr uint32_t kBranching = 8;

  static uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
  }
  static const char* Word(uint64_t x) { return kWords[x % kWords.size()]; }

  FoundStore& store_;
  std::vector<FolderId> folders_;
  std::vector<TypeId> types_;
  TypeId folderType_ = 0;
};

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

int Run(uint64_t entries) {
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
  FoundListPort& found = *dialog.FoundRows();
  FoundStore& store = dialog.Commands()->GetSession().Store();
  HWND list = GetDlgItem(window, IDC_FOUND_LIST);
  WindowText countBox(GetDlgItem(window, IDC_COUNT));

  {
    FoundStore scratch;
    const auto start = Clock::now();
    const SyntheticEntries made(scratch);
    size_t sink = 0;
    for (uint64_t n = 0; n < entries; ++n) sink += made.Entry(n).name.size();
    std::printf("entries made (alone)     %8.3f s  %9.0f entries/s  (%zu name bytes)\n", Seconds(start),
                static_cast<double>(entries) / Seconds(start), sink);
  }

  const double memoryBefore = PrivateMiB();
  const double uiCpuBefore = ThreadCpu();
  double workerCpu = 0;
  Clock::time_point start, appended;
  const double longest = RunWorker(window, [&] {
    start = Clock::now();
    store.Clear();
    found.ShowEntries(0);
    store.SetVolume({"C:\\", FileSystemKind::Ntfs});
    found.AttachSystemImageList();
    const SyntheticEntries made(store);
    // As the session's scan tells the window: every 50 ms, and at the end.
    auto toldAt = Clock::now();
    size_t live = 0;
    for (uint64_t n = 0; n < entries; ++n) {
      store.Append(made.Entry(n), &live);
      if (n % 256 == 0 && Clock::now() - toldAt >= std::chrono::milliseconds(50)) {
        found.ShowEntries(live);
        countBox.SetText(std::to_string(live));
        toldAt = Clock::now();
      }
    }
    workerCpu = ThreadCpu();
    appended = Clock::now();
    found.ShowEntries(live);
    countBox.SetText(std::to_string(live));
    found.DetachSystemImageList();
  });
  SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(entries - 1), FALSE);
  UpdateWindow(list);
  const double listed = Seconds(start);
  const double uiCpu = ThreadCpu() - uiCpuBefore;
  const double memoryGrown = PrivateMiB() - memoryBefore;
  const auto shown = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
  std::printf("listed                   %8.3f s  %9.0f entries/s  (%lld rows shown, count box %s; the worker "
              "appended for %.3f s)\n",
              listed, static_cast<double>(entries) / listed, static_cast<long long>(shown),
              WindowTextOf(GetDlgItem(window, IDC_COUNT)).c_str(),
              std::chrono::duration<double>(appended - start).count());
  std::printf("new counts shown         %8zu    (the list took the new entries that many times)\n",
              dialog.ListView()->CountsShown());
  std::printf("window answered within   %8.3f s  (the longest wait of a message while entries came)\n", longest);
  std::printf("processor time           %8.3f s  worker (entries made and appended), %.3f s window\n", workerCpu,
              uiCpu);
  std::printf("memory of the entries    %8.1f MiB  %6.1f bytes an entry (private bytes grown; the store counts "
              "%.1f MiB)\n",
              memoryGrown, memoryGrown * 1048576.0 / static_cast<double>(entries),
              static_cast<double>(store.MemoryBytes()) / 1048576.0);

  SendMessageW(list, LVM_ENSUREVISIBLE, 0, FALSE);
  constexpr std::array<std::pair<int, const char*>, 7> kColumns = {{{kColName, "name"},
                                                                    {kColFolder, "folder"},
                                                                    {kColType, "type"},
                                                                    {kColSize, "size"},
                                                                    {kColDate, "date"},
                                                                    {kColAttributes, "attributes"},
                                                                    {kColState, "state"}}};
  for (const auto& [column, name] : kColumns) {
    const double first = ClickColumn(window, list, column);
    const double second = ClickColumn(window, list, column);
    std::printf("sort by %-11s      %8.3f s descending  %8.3f s ascending\n", name, first, second);
  }
  // Sorting moves the selection with its entries.
  for (int64_t row = 0; row < static_cast<int64_t>(entries); row += static_cast<int64_t>(entries / 1000) + 1)
    SetState(list, static_cast<int>(row), LVIS_SELECTED);
  std::printf("sort, 1,000 selected     %8.3f s  (by name)\n", ClickColumn(window, list, kColName));
  SetState(list, -1, LVIS_SELECTED);
  std::printf("sort, all selected       %8.3f s  (by folder)\n", ClickColumn(window, list, kColFolder));

  size_t chosen = 0;
  double choice = 0;
  RunWorker(window, [&] {
    const auto at = Clock::now();
    chosen = found.Choice().chosen.size();
    choice = Seconds(at);
  }, false);
  std::printf("choice                   %8.3f s  (%zu entries in the order shown, as recovery and the wipe start)\n",
              choice, chosen);

  // A wipe removes its entries one by one and announces each.
  constexpr size_t kRemoved = 1000;
  double removals = 0;
  RunWorker(window, [&] {
    const auto at = Clock::now();
    for (size_t i = 0; i < kRemoved; ++i) {
      store.Remove(i * (entries / kRemoved));
      found.ShowEntries(store.LiveCount());
    }
    found.Choice();
    removals = Seconds(at);
  }, false);
  std::printf("1,000 removals           %8.3f s  (each announced, as a wipe does, until the list shows %lld rows)\n",
              removals, static_cast<long long>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)));
  std::fflush(stdout);
  dialog.DestroyWindow();
  return 0;
}

}  // namespace
}  // namespace tovane::win32

int wmain(int argc, wchar_t** argv) {
  const uint64_t entries = argc > 1 ? std::wcstoull(argv[1], nullptr, 10) : 1000000;
  return tovane::win32::Run(std::max<uint64_t>(entries, 1000));
}
