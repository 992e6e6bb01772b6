// Drives Tovane.exe from outside, the way a user would, for the end-to-end
// test under Wine. It runs in the same wineserver as the program, finds its
// windows, clicks its buttons, answers its boxes and reads its list through
// window messages (texts cross the process boundary in memory allocated in
// Tovane's own address space).
//
// Usage: gui_driver.exe TOVANE.EXE WORKDIR STEP...
// Steps, run in order; each fails the run when it does not happen in time:
//   start                 start Tovane.exe in WORKDIR, wait for its window and
//                         check that its labels and buttons read the string
//                         table's texts in the driver's language
//   language:LANG         the language the environment chose for the driver
//                         (and so for Tovane.exe) is LANG (ja or en)
//   lang:LANG             from now on Tovane.exe starts with TOVANE_LANG=LANG
//                         and the driver expects texts in LANG
//   second                start it again: the second must end by itself at
//                         once, without a window, while the first runs on
//   drive:X               select drive X in the drive tree ("drive:" alone
//                         selects the tree's root item, which is no drive)
//   click:ID              post BM_CLICK to the main window's button ID
//   press:ID              click button ID until the command answers: a box
//                         or the folder chooser opens, or the Scan button
//                         changes its caption (a click that comes while the
//                         last command is still finishing is ignored)
//   box:STRING=BUTTON     wait for a box showing string-table text STRING and
//                         press BUTTON (1 OK, 2 Cancel)
//   nobox:MS              fail if any box appears within MS milliseconds
//   idle                  wait until the Scan button reads Scan again and
//                         is enabled (no scan running)
//   rows:FILE             write the list's rows to FILE (UTF-8, tab-separated
//                         columns 0 to 9: the six shown, the three hidden
//                         keys, the state)
//   count:N               the list holds N rows and the count box reads N
//   select:NAME|NAME...   select exactly the rows whose name is one of these
//                         ("select:" alone selects none)
//   folder:PATH           wait for the folder chooser, choose PATH, press OK
//   sort:COLUMN           click the list's header of COLUMN
//   rename:OLD=NEW        rename row OLD through the list's context menu
//                         (dismissed with Escape, which still starts the
//                         edit) and the label edit
//   about                 open the About box from the system menu, check its
//                         texts, close it with Escape
//   savelist:PATH         choose Save list in the system menu, give PATH to the
//                         Save As dialog and wait until the file is written
//   openlist:PATH         choose Open list in the system menu and give PATH to
//                         the Open dialog (then wait with idle)
//   signal:FILE / await:FILE   create FILE (holding the main window's screen
//                         rectangle "W H X Y") / wait until FILE exists (to
//                         let the test script take a screenshot)
//   close                 close the main window and wait for the program's end
//   minimize / restore / maximize   change the main window's state (the
//                         window must still answer afterwards)

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/user_language.h"
#include "platform/wide_win.h"
#include "ui/string_table.h"
#include "ui/ui_language.h"
#include "window_tree.h"

namespace {

using tovane::Narrow;
using tovane::Widen;
using tovane::wine_tests::Children;
using tovane::wine_tests::ClassOf;

constexpr DWORD kStepTimeoutMs = 120000;

struct Program {
  PROCESS_INFORMATION process{};
  HWND main = nullptr;
};
Program g_app;
std::wstring g_exe;
std::wstring g_workdir;

[[noreturn]] void Fail(const std::string& what);

bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = kStepTimeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(50);
  }
}

std::wstring TextOf(HWND hwnd) {
  // WM_GETTEXT is marshalled across processes by the system.
  wchar_t text[4096] = {};
  DWORD_PTR length = 0;
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &length);
  return text;
}

std::vector<HWND> TopWindowsOfApp() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND hwnd, LPARAM out) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        if (pid == g_app.process.dwProcessId && IsWindowVisible(hwnd))
          reinterpret_cast<std::vector<HWND>*>(out)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

bool HasChildOfClass(HWND parent, const std::wstring& cls) {
  for (HWND child : Children(parent))
    if (ClassOf(child) == cls) return true;
  return false;
}

// The texts of a box's static controls, joined.
std::wstring StaticTexts(HWND box) {
  std::wstring all;
  for (HWND child : Children(box))
    if (ClassOf(child) == L"Static") all += TextOf(child) + L"\n";
  return all;
}

// The file name box of a Save As or Open dialog (the combo box or the edit
// of its template), or null for any other window.
HWND FileNameBox(HWND dialog) {
  for (const int id : {1148, 1152})
    if (HWND box = GetDlgItem(dialog, id)) return box;
  return nullptr;
}

std::vector<HWND> Boxes() {
  std::vector<HWND> boxes;
  for (HWND w : TopWindowsOfApp()) {
    if (w == g_app.main || ClassOf(w) != L"#32770") continue;
    if (HasChildOfClass(w, L"SysTreeView32")) continue;  // the folder chooser
    if (GetDlgItem(w, 1023)) continue;                    // the wait window
    if (FileNameBox(w)) continue;                         // a file dialog
    if (!GetDlgItem(w, IDOK) && !GetDlgItem(w, IDCANCEL)) continue;
    boxes.push_back(w);
  }
  return boxes;
}

void DescribeWindows() {
  for (HWND w : TopWindowsOfApp()) {
    std::fprintf(stderr, "  window %p class %s text \"%s\"\n", static_cast<void*>(w), Narrow(ClassOf(w)).c_str(),
                 Narrow(TextOf(w)).c_str());
    for (HWND c : Children(w)) {
      std::fprintf(stderr, "    child id %d class %s text \"%s\"\n", GetDlgCtrlID(c), Narrow(ClassOf(c)).c_str(),
                   Narrow(TextOf(c)).c_str());
    }
  }
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "gui_driver: FAILED: %s\n", what.c_str());
  if (g_app.process.hProcess) {
    DescribeWindows();
    TerminateProcess(g_app.process.hProcess, 3);
  }
  std::exit(1);
}

// Memory inside Tovane's process, for messages whose arguments point to
// structures.
class RemoteBuffer {
 public:
  explicit RemoteBuffer(size_t size) : size_(size) {
    address_ = VirtualAllocEx(g_app.process.hProcess, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!address_) Fail("VirtualAllocEx");
  }
  ~RemoteBuffer() { VirtualFreeEx(g_app.process.hProcess, address_, 0, MEM_RELEASE); }
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  void Write(size_t offset, const void* data, size_t size) {
    if (offset + size > size_ || !WriteProcessMemory(g_app.process.hProcess, At(offset), data, size, nullptr))
      Fail("WriteProcessMemory");
  }
  void Read(size_t offset, void* data, size_t size) {
    if (offset + size > size_ || !ReadProcessMemory(g_app.process.hProcess, At(offset), data, size, nullptr))
      Fail("ReadProcessMemory");
  }
  char* At(size_t offset) { return static_cast<char*>(address_) + offset; }
  LPARAM Param(size_t offset = 0) { return reinterpret_cast<LPARAM>(At(offset)); }

 private:
  void* address_ = nullptr;
  size_t size_;
};

HWND Control(int id) {
  HWND control = GetDlgItem(g_app.main, id);
  if (!control) Fail("no control " + std::to_string(id));
  return control;
}

void Start() {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  std::wstring command = L"\"" + g_exe + L"\"";
  if (!CreateProcessW(g_exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, g_workdir.c_str(), &startup,
                      &g_app.process)) {
    Fail("CreateProcess " + Narrow(g_exe));
  }
  // Wine shows a dialog before its controls exist: wait for the window to
  // be visible first, then for the list inside it.
  const bool up = WaitFor([] {
    for (HWND w : TopWindowsOfApp()) {
      if (TextOf(w) == L"Tovane" && GetDlgItem(w, 1001) && GetDlgItem(w, 1002) && GetDlgItem(w, 1000)) {
        g_app.main = w;
        return true;
      }
    }
    return false;
  });
  if (!up) Fail("the main window did not appear");
  const struct {
    int id;
    int text;
  } labels[] = {{1002, tovane::kStrScan}, {1012, tovane::kStrRecovery}, {1028, tovane::kStrWipe},
                {1006, tovane::kStrDeletedFiles}, {1021, tovane::kStrFilterLabel}};
  for (const auto& label : labels) {
    const std::wstring expected = Widen(tovane::UiString(label.text));
    if (!WaitFor([&] { return TextOf(Control(label.id)) == expected; }, 10000))
      Fail("control " + std::to_string(label.id) + " reads \"" + Narrow(TextOf(Control(label.id))) + "\", not string " +
           std::to_string(label.text));
  }
}

const char* LanguageTag(tovane::UiLanguage language) {
  return language == tovane::UiLanguage::English ? "en" : "ja";
}

void ExpectLanguage(const std::string& tag) {
  if (LanguageTag(tovane::CurrentUiLanguage()) != tag)
    Fail(std::string("the environment chose ") + LanguageTag(tovane::CurrentUiLanguage()) + ", not " + tag);
}

void ChooseLanguage(const std::string& tag) {
  const auto language = tovane::ParseLanguageName(tag);
  if (!language) Fail("no language " + tag);
  // Started programs inherit the driver's environment.
  SetEnvironmentVariableW(L"TOVANE_LANG", Widen(tag).c_str());
  tovane::SetUiLanguage(*language);
}

void SecondInstance() {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION second{};
  std::wstring command = L"\"" + g_exe + L"\"";
  if (!CreateProcessW(g_exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, g_workdir.c_str(), &startup,
                      &second)) {
    Fail("CreateProcess (second)");
  }
  const DWORD waited = WaitForSingleObject(second.hProcess, 20000);
  DWORD code = 0;
  GetExitCodeProcess(second.hProcess, &code);
  CloseHandle(second.hThread);
  CloseHandle(second.hProcess);
  if (waited != WAIT_OBJECT_0) Fail("the second instance did not end by itself");
  if (code != 0) Fail("the second instance ended with code " + std::to_string(code));
  int mains = 0;
  for (HWND w : TopWindowsOfApp())
    if (GetDlgItem(w, 1001)) ++mains;
  if (mains != 1 || WaitForSingleObject(g_app.process.hProcess, 0) != WAIT_TIMEOUT)
    Fail("the first instance did not keep running alone");
}

std::wstring TreeItemText(HWND tree, HTREEITEM item) {
  RemoteBuffer remote(sizeof(TVITEMW) + 256 * sizeof(wchar_t));
  TVITEMW tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = reinterpret_cast<LPWSTR>(remote.At(sizeof(TVITEMW)));
  tv.cchTextMax = 256;
  remote.Write(0, &tv, sizeof(tv));
  SendMessageW(tree, TVM_GETITEMW, 0, remote.Param());
  wchar_t text[256] = {};
  remote.Read(sizeof(TVITEMW), text, sizeof(text));
  text[255] = 0;
  return text;
}

void SelectDrive(const std::string& letter) {
  HWND tree = Control(1000);
  auto* root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  if (letter.empty()) {
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
    return;
  }
  for (auto* item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
       item; item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    if (Narrow(TreeItemText(tree, item)) == letter) {
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
      return;
    }
  }
  Fail("drive " + letter + " is not in the tree");
}

void ClickButton(int id) {
  HWND button = Control(id);
  if (!WaitFor([&] { return IsWindowEnabled(button) != FALSE; })) Fail("button " + std::to_string(id) + " stays disabled");
  // Posted: the click's handler opens modal boxes.
  PostMessageW(button, BM_CLICK, 0, 0);
}

bool ChooserOpen() {
  for (HWND w : TopWindowsOfApp())
    if (w != g_app.main && HasChildOfClass(w, L"SysTreeView32")) return true;
  return false;
}

void Press(int id) {
  const std::wstring scan = Widen(tovane::UiString(tovane::kStrScan));
  HWND scanButton = Control(1002);
  for (int attempt = 0; attempt < 60; ++attempt) {
    ClickButton(id);
    const bool answered =
        WaitFor([&] { return !Boxes().empty() || ChooserOpen() || TextOf(scanButton) != scan; }, 2000);
    if (answered) return;
  }
  Fail("button " + std::to_string(id) + " does not answer");
}

void AnswerBox(int stringId, int button) {
  std::wstring expected = Widen(tovane::UiString(stringId));
  while (!expected.empty() && expected.back() == L'\n') expected.pop_back();
  // A text with blanks to fill is known by what comes before the first.
  if (const size_t blank = expected.find(L"%s"); blank != std::wstring::npos) expected.resize(blank);
  HWND found = nullptr;
  const bool seen = WaitFor([&] {
    for (HWND box : Boxes()) {
      if (StaticTexts(box).find(expected) != std::wstring::npos) {
        found = box;
        return true;
      }
    }
    return false;
  });
  if (!seen) Fail("no box with string " + std::to_string(stringId));
  HWND control = GetDlgItem(found, button);
  if (!control) Fail("the box of string " + std::to_string(stringId) + " has no button " + std::to_string(button));
  PostMessageW(found, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(control));
  if (!WaitFor([&] { return !IsWindow(found) || !IsWindowVisible(found); }, 30000))
    Fail("the box of string " + std::to_string(stringId) + " stays open");
}

void NoBox(DWORD milliseconds) {
  if (WaitFor([] { return !Boxes().empty(); }, milliseconds)) Fail("unexpected box");
}

void Idle() {
  const std::wstring scan = Widen(tovane::UiString(tovane::kStrScan));
  HWND button = Control(1002);
  if (!WaitFor([&] { return TextOf(button) == scan && IsWindowEnabled(button); })) Fail("the scan does not end");
}

int RowCount() { return static_cast<int>(SendMessageW(Control(1001), LVM_GETITEMCOUNT, 0, 0)); }

std::wstring Cell(int row, int column) {
  constexpr int kChars = 8192;
  RemoteBuffer remote(sizeof(LVITEMW) + kChars * sizeof(wchar_t));
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = reinterpret_cast<LPWSTR>(remote.At(sizeof(LVITEMW)));
  item.cchTextMax = kChars;
  remote.Write(0, &item, sizeof(item));
  const auto length = SendMessageW(Control(1001), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), remote.Param());
  std::wstring text(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) remote.Read(sizeof(LVITEMW), text.data(), text.size() * sizeof(wchar_t));
  return text;
}

void DumpRows(const std::wstring& path) {
  std::ostringstream out;
  const int rows = RowCount();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 10; ++c) out << (c ? "\t" : "") << Narrow(Cell(r, c));
    out << "\n";
  }
  std::ofstream file(path.c_str(), std::ios::binary);
  file << out.str();
  if (!file) Fail("cannot write " + Narrow(path));
}

void ExpectCount(int expected) {
  const int rows = RowCount();
  const std::wstring box = TextOf(Control(1008));
  if (rows != expected || box != std::to_wstring(expected))
    Fail("expected " + std::to_string(expected) + " rows, the list has " + std::to_string(rows) +
         " and the count box reads " + Narrow(box));
}

void SetRowState(int row, UINT state) {
  RemoteBuffer remote(sizeof(LVITEMW));
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED;
  item.state = state;
  remote.Write(0, &item, sizeof(item));
  SendMessageW(Control(1001), LVM_SETITEMSTATE, static_cast<WPARAM>(row), remote.Param());
}

void SelectRows(const std::string& names) {
  std::set<std::string> wanted;
  std::stringstream list(names);
  for (std::string name; std::getline(list, name, '|');)
    if (!name.empty()) wanted.insert(name);
  SetRowState(-1, 0);
  std::set<std::string> found;
  for (int r = 0, rows = RowCount(); r < rows; ++r) {
    const std::string name = Narrow(Cell(r, 0));
    if (wanted.count(name)) {
      SetRowState(r, LVIS_SELECTED);
      found.insert(name);
    }
  }
  if (found != wanted) Fail("not every row to select is listed: " + names);
}

int RowNamed(const std::string& name) {
  for (int r = 0, rows = RowCount(); r < rows; ++r)
    if (Narrow(Cell(r, 0)) == name) return r;
  Fail("no row " + name);
}

POINT CentreOf(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void PostClick(HWND target, POINT at, UINT down, UINT up, WPARAM button) {
  const LPARAM where = MAKELPARAM(at.x, at.y);
  PostMessageW(target, WM_MOUSEMOVE, 0, where);
  PostMessageW(target, down, button, where);
  PostMessageW(target, up, 0, where);
}

void SortBy(int column) {
  HWND list = Control(1001);
  auto header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  if (!header) Fail("the list has no header");
  RemoteBuffer remote(sizeof(RECT));
  SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), remote.Param());
  RECT r{};
  remote.Read(0, &r, sizeof(r));
  PostClick(header, CentreOf(r), WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON);
  Sleep(1000);
}

void Rename(const std::string& change) {
  const size_t eq = change.find('=');
  const std::string from = change.substr(0, eq);
  const std::wstring to = Widen(change.substr(eq + 1));
  HWND list = Control(1001);
  SetRowState(-1, 0);
  const int row = RowNamed(from);
  SetRowState(row, LVIS_SELECTED);
  SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);

  RemoteBuffer remote(sizeof(RECT));
  RECT r{};
  r.left = LVIR_LABEL;
  remote.Write(0, &r, sizeof(r));
  SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), remote.Param());
  remote.Read(0, &r, sizeof(r));
  PostClick(list, CentreOf(r), WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON);

  HWND menu = nullptr;
  if (!WaitFor(
          [&] {
            for (HWND w : TopWindowsOfApp())
              if (ClassOf(w) == L"#32768") menu = w;
            return menu != nullptr;
          },
          30000)) {
    Fail("no context menu on the list");
  }
  // Escape closes the menu without a choice; the edit starts all the same.
  PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  HWND edit = nullptr;
  if (!WaitFor([&] { return (edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETEDITCONTROL, 0, 0))) != nullptr; },
               30000)) {
    Fail("no label edit after the context menu");
  }
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  for (wchar_t c : to) SendMessageW(edit, WM_CHAR, c, 1);
  PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
  if (!WaitFor([&] { return Cell(row, 0) == to; }, 30000)) Fail("the row was not renamed to " + Narrow(to));
}

void About() {
  PostMessageW(g_app.main, WM_SYSCOMMAND, 0x10, 0);
  const std::wstring caption = Widen(tovane::UiString(tovane::kStrVersionInfo));
  HWND about = nullptr;
  if (!WaitFor([&] {
        for (HWND w : TopWindowsOfApp())
          if (w != g_app.main && TextOf(w) == caption && GetDlgItem(w, 1024)) about = w;
        return about != nullptr;
      })) {
    Fail("no About box");
  }
  const struct {
    int id;
    std::wstring text;
  } expected[] = {
      {IDOK, Widen(tovane::UiString(tovane::kStrUpdateCheck))},
      {1024, L"Tovane  version 2.4.8"},
      {1022, Widen(tovane::UiString(tovane::kStrNotice))},
      {1020, Widen(tovane::UiString(tovane::kStrSiteUrl))},
      {1029, Widen(tovane::UiString(tovane::kStrBonus))},
  };
  for (const auto& e : expected) {
    HWND control = GetDlgItem(about, e.id);
    if (!control || TextOf(control) != e.text)
      Fail("About box control " + std::to_string(e.id) + " reads \"" + Narrow(control ? TextOf(control) : L"") + "\"");
  }
  PostMessageW(about, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  if (!WaitFor([&] { return !IsWindow(about); }, 30000)) Fail("Escape does not close the About box");
}

// The system menu's Save list (save) or Open list: the file dialog it
// opens, with the menu item's text for its title, is given `path`.
void ChooseListFile(bool save, const std::wstring& path) {
  if (save) DeleteFileW(path.c_str());
  PostMessageW(g_app.main, WM_SYSCOMMAND, save ? 0x20 : 0x30, 0);
  HWND dialog = nullptr;
  if (!WaitFor([&] {
        for (HWND w : TopWindowsOfApp())
          if (w != g_app.main && ClassOf(w) == L"#32770" && FileNameBox(w)) dialog = w;
        return dialog != nullptr;
      })) {
    Fail(save ? "no Save As dialog" : "no Open dialog");
  }
  // Titled as the menu item, without its access key and dots.
  const bool english = tovane::CurrentUiLanguage() == tovane::UiLanguage::English;
  const std::wstring title = save ? (english ? L"Save list" : L"リストの保存") : (english ? L"Open list" : L"リストを開く");
  if (TextOf(dialog) != title) Fail("the file dialog is titled \"" + Narrow(TextOf(dialog)) + "\"");
  // WM_SETTEXT is marshalled across processes; a combo box passes it to
  // its edit.
  HWND box = FileNameBox(dialog);
  SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  if (TextOf(box) != path) Fail("the file dialog's name box reads \"" + Narrow(TextOf(box)) + "\"");
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  if (!WaitFor([&] { return !IsWindow(dialog); }, 30000)) Fail("the file dialog stays open");
  // The list is written on the worker, beside its name and then moved.
  if (save && !WaitFor([&] { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }))
    Fail("the list was not saved as " + Narrow(path));
}

void Signal(const std::wstring& path) {
  RECT r{};
  GetWindowRect(g_app.main, &r);
  std::ofstream(path.c_str()) << (r.right - r.left) << " " << (r.bottom - r.top) << " " << r.left << " " << r.top
                              << "\n";
}

void ChooseFolder(const std::wstring& path) {
  HWND chooser = nullptr;
  const bool seen = WaitFor([&] {
    for (HWND w : TopWindowsOfApp()) {
      if (w != g_app.main && HasChildOfClass(w, L"SysTreeView32")) {
        chooser = w;
        return true;
      }
    }
    return false;
  });
  if (!seen) Fail("no folder chooser");
  const std::wstring expectedTitle = Widen(tovane::UiString(tovane::kStrChooseDestination));
  if (StaticTexts(chooser).find(expectedTitle) == std::wstring::npos) Fail("the chooser does not show string 116");
  HWND tree = nullptr;
  for (HWND child : Children(chooser))
    if (ClassOf(child) == L"SysTreeView32") tree = child;
  const std::wstring leaf = path.substr(path.find_last_of(L'\\') + 1);
  const auto caretIsLeaf = [&] {
    auto* item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    return item && TreeItemText(tree, item) == leaf;
  };

  RemoteBuffer remote((path.size() + 1) * sizeof(wchar_t));
  remote.Write(0, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  SendMessageW(chooser, BFFM_SETSELECTIONW, TRUE, remote.Param());
  if (!WaitFor(caretIsLeaf, 3000)) {
    // Wine's chooser does not always follow a path; a folder on the
    // desktop (the tree's root) is picked by hand instead.
    auto* root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    HTREEITEM target = nullptr;
    WaitFor(
        [&] {
          SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
          for (auto* item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
               item; item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
            if (TreeItemText(tree, item) == leaf) target = item;
          }
          return target != nullptr;
        },
        10000);
    if (!target) Fail("the folder chooser shows no " + Narrow(leaf) + " on the desktop");
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(target));
  }
  if (!WaitFor(caretIsLeaf, 10000)) Fail("the folder chooser did not select " + Narrow(path));
  // Selected again as a click would, so that the chooser hears of it.
  auto* item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, 0);
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  PostMessageW(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(chooser, IDOK)));
  if (!WaitFor([&] { return !IsWindow(chooser); }, 30000)) Fail("the folder chooser stays open");
}

void Close() {
  PostMessageW(g_app.main, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(g_app.process.hProcess, 30000) != WAIT_OBJECT_0) Fail("Tovane did not end after close");
  DWORD code = 1;
  GetExitCodeProcess(g_app.process.hProcess, &code);
  CloseHandle(g_app.process.hThread);
  CloseHandle(g_app.process.hProcess);
  g_app = Program{};
  if (code != 0) Fail("Tovane ended with code " + std::to_string(code));
}

void Run(const std::string& step) {
  std::fprintf(stderr, "gui_driver: %s\n", step.c_str());
  const size_t colon = step.find(':');
  const std::string verb = step.substr(0, colon);
  const std::string arg = colon == std::string::npos ? std::string() : step.substr(colon + 1);
  if (verb == "start") {
    Start();
  } else if (verb == "language") {
    ExpectLanguage(arg);
  } else if (verb == "lang") {
    ChooseLanguage(arg);
  } else if (verb == "second") {
    SecondInstance();
  } else if (verb == "drive") {
    SelectDrive(arg);
  } else if (verb == "click") {
    ClickButton(std::atoi(arg.c_str()));
  } else if (verb == "press") {
    Press(std::atoi(arg.c_str()));
  } else if (verb == "box") {
    const size_t eq = arg.find('=');
    AnswerBox(std::atoi(arg.substr(0, eq).c_str()), std::atoi(arg.substr(eq + 1).c_str()));
  } else if (verb == "nobox") {
    NoBox(static_cast<DWORD>(std::atoi(arg.c_str())));
  } else if (verb == "idle") {
    Idle();
  } else if (verb == "rows") {
    DumpRows(Widen(arg));
  } else if (verb == "count") {
    ExpectCount(std::atoi(arg.c_str()));
  } else if (verb == "select") {
    SelectRows(arg);
  } else if (verb == "folder") {
    ChooseFolder(Widen(arg));
  } else if (verb == "signal") {
    Signal(Widen(arg));
  } else if (verb == "sort") {
    SortBy(std::atoi(arg.c_str()));
  } else if (verb == "rename") {
    Rename(arg);
  } else if (verb == "about") {
    About();
  } else if (verb == "savelist" || verb == "openlist") {
    ChooseListFile(verb == "savelist", Widen(arg));
  } else if (verb == "await") {
    const std::wstring path = Widen(arg);
    if (!WaitFor([&] { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; })) Fail("no " + arg);
  } else if (verb == "close") {
    Close();
  } else if (verb == "minimize" || verb == "restore" || verb == "maximize") {
    const int show = verb == "minimize" ? SW_MINIMIZE : verb == "restore" ? SW_RESTORE : SW_MAXIMIZE;
    // Posted as the system command a click on the caption buttons sends.
    const WPARAM command = show == SW_MINIMIZE ? SC_MINIMIZE : show == SW_RESTORE ? SC_RESTORE : SC_MAXIMIZE;
    PostMessageW(g_app.main, WM_SYSCOMMAND, command, 0);
    Sleep(500);
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(g_app.main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &ignored)) Fail("no answer after " + verb);
  } else {
    Fail("unknown step " + step);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: gui_driver TOVANE.EXE WORKDIR STEP...\n");
    return 2;
  }
  // As Tovane.exe chooses, from the same environment.
  tovane::SetUiLanguage(tovane::WindowLanguage(tovane::ProcessEnvironment, tovane::UserInterfaceIsJapanese()));
  g_exe = argv[1];
  g_workdir = argv[2];
  for (int i = 3; i < argc; ++i) Run(Narrow(argv[i]));
  std::fprintf(stderr, "gui_driver: all steps passed\n");
  return 0;
}
