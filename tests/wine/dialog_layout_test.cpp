// Tovane.exe's windows in both languages, built from its own templates and
// code in this process: every text a user reads comes from the string table,
// and each fits its control with the font it is drawn in. With
// TOVANE_SHOT_DIR set, a picture of each window is taken too (the
// screenshots in docs/ are made so).

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/wide_win.h"
#include "rows/columns.h"
#include "ui/string_table.h"
#include "win32/about_dialog.h"
#include "win32/main_dialog.h"
#include "win32/resource.h"
#include "win32/wait_dialog.h"
#include "win32/window_ports.h"
#include "window_tree.h"

namespace tovane::win32 {
namespace {

using wine_tests::Children;
using wine_tests::ClassOf;

constexpr UiLanguage kLanguages[] = {UiLanguage::Japanese, UiLanguage::English};

const char* Tag(UiLanguage language) { return language == UiLanguage::English ? "en" : "ja"; }

// Texts of a window that are not the string table's: the program's name and
// the version line of the About box.
const std::set<std::wstring> kUntranslated = {L"Tovane", L"Tovane  version 2.4.8"};

std::wstring TextOf(HWND hwnd) { return Widen(WindowTextOf(hwnd)); }

void Pump(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  MSG msg;
  do {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  } while (GetTickCount() - start < milliseconds);
}

// Width and height `text` takes on one line in `control`'s font.
SIZE Extent(HWND control, const std::wstring& text, UINT flags) {
  HDC dc = GetDC(control);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | flags);
  if (old) SelectObject(dc, old);
  ReleaseDC(control, dc);
  return {r.right - r.left, r.bottom - r.top};
}

bool IsTableText(const std::wstring& text) {
  if (kUntranslated.count(text)) return true;
  for (const int id : UiStringIds())
    if (Widen(UiString(id)) == text) return true;
  return false;
}

// Every static and button text of `window` comes from the table and fits
// its control on one line; `margin` is room a control keeps free beside its
// text (a push button's frame, the gradient static's inset).
void ExpectTextsFromTableThatFit(HWND window, const std::string& what) {
  EXPECT_TRUE(IsTableText(TextOf(window))) << what << " caption: " << WindowTextOf(window);
  for (HWND child : Children(window)) {
    const std::wstring cls = ClassOf(child);
    if (cls != L"Static" && cls != L"Button") continue;
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    if (cls == L"Static" && (style & SS_TYPEMASK) == SS_ICON) continue;
    const std::wstring text = TextOf(child);
    if (text.empty()) continue;
    const std::string shown = what + " control " + std::to_string(GetDlgCtrlID(child)) + " \"" + Narrow(text) + "\"";
    EXPECT_TRUE(IsTableText(text)) << shown << " is not a string-table text";
    int margin = 0;
    if (cls == L"Button" && (style & BS_TYPEMASK) != BS_OWNERDRAW) margin = 8;
    if (GetDlgCtrlID(child) == IDC_TITLE) margin = 10;
    const SIZE size = Extent(child, text, cls == L"Static" && (style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
    RECT client{};
    GetClientRect(child, &client);
    EXPECT_LE(size.cx + margin, client.right) << shown << " is cut: it needs " << size.cx + margin << " pixels";
    EXPECT_LE(size.cy, client.bottom) << shown << " is cut: it needs " << size.cy << " pixels of height";
  }
}

// The list's column titles fit their columns at the restored widths; the
// key columns are there for programs that read the list, and hidden.
void ExpectColumnTitlesFit(HWND list) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  for (const int c : {kColKey1, kColKey2, kColKey3})
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0), 0) << "column " << c;
  for (const int c : {kColName, kColFolder, kColType, kColSize, kColDate, kColAttributes, kColState}) {
    wchar_t text[128] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH;
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&item));
    EXPECT_TRUE(IsTableText(text)) << "column " << c;
    // The header keeps a few pixels free on each side of a title.
    const SIZE size = Extent(header, text, 0);
    EXPECT_LE(size.cx + 12, item.cxy) << "column " << c << " title \"" << Narrow(text) << "\" is cut";
  }
}

// With TOVANE_SHOT_DIR set, asks the script around the test for a picture of
// `window` as NAME.png there: NAME.request holds the window's rectangle
// ("W H X Y"), NAME.done says the picture is taken. The X server's own
// picture shows what the screen shows, text included.
void Shoot(HWND window, const std::string& name) {
  const char* dir = std::getenv("TOVANE_SHOT_DIR");
  if (!dir || !*dir) return;
  RECT r{};
  GetWindowRect(window, &r);
  const std::string base = std::string(dir) + "\\" + name;
  {
    std::ofstream request(base + ".request.tmp");
    request << (r.right - r.left) << " " << (r.bottom - r.top) << " " << r.left << " " << r.top << "\n";
  }
  ASSERT_TRUE(MoveFileA((base + ".request.tmp").c_str(), (base + ".request").c_str())) << base;
  const DWORD start = GetTickCount();
  while (GetFileAttributesA((base + ".done").c_str()) == INVALID_FILE_ATTRIBUTES) {
    ASSERT_LT(GetTickCount() - start, 60000u) << "no picture of " << name;
    Sleep(100);
  }
}

// Shows a window made modeless, active, and lets it paint.
void ShowAndPaint(HWND window) {
  ShowWindow(window, SW_SHOW);
  BringWindowToTop(window);
  SetForegroundWindow(window);
  SetActiveWindow(window);
  UpdateWindow(window);
  Pump(500);
}

class LanguageScope {
 public:
  explicit LanguageScope(UiLanguage language) { SetUiLanguage(language); }
  ~LanguageScope() { SetUiLanguage(UiLanguage::Japanese); }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;
};

// Opens the dialog `make` gives, modeless and shown, in each language in
// turn, for `check`; then closes it.
template <typename Make, typename Check>
void InEachLanguage(Make make, Check check) {
  for (const UiLanguage language : kLanguages) {
    LanguageScope scope(language);
    auto dialog = make();
    HWND window = dialog->CreateModeless(nullptr);
    ASSERT_NE(window, nullptr) << Tag(language);
    ShowAndPaint(window);
    check(window, std::string(Tag(language)));
    dialog->DestroyWindow();
  }
}

TEST(DialogLayout, AboutBox) {
  InEachLanguage([] { return std::make_unique<CAboutDlg>(); },
                 [](HWND window, const std::string& tag) {
                   EXPECT_EQ(TextOf(window), Widen(UiString(kStrVersionInfo)));
                   EXPECT_EQ(TextOf(GetDlgItem(window, IDC_BONUS_LINK)), Widen(UiString(kStrBonus)));
                   ExpectTextsFromTableThatFit(window, "About box " + tag);
                   Shoot(window, "about-" + tag);
                 });
}

TEST(DialogLayout, WaitWindow) {
  for (const int mode : {1, 2}) {
    InEachLanguage([mode] { return std::make_unique<CLoadMFTDlg>(mode); },
                   [mode](HWND window, const std::string& tag) {
                     EXPECT_EQ(TextOf(GetDlgItem(window, IDC_WAIT_TEXT)),
                               Widen(UiString(mode == 1 ? kStrLoadingMft : kStrErasing)));
                     ExpectTextsFromTableThatFit(window, "wait window " + tag);
                     if (mode == 1) Shoot(window, "wait-" + tag);
                   });
  }
}

TEST(DialogLayout, MainWindow) {
  InEachLanguage([] { return std::make_unique<MainDialog>(); },
                 [](HWND window, const std::string& tag) {
                   const std::string what = "main window " + tag;
                   EXPECT_EQ(TextOf(GetDlgItem(window, IDC_DELETED_LABEL)), Widen(UiString(kStrDeletedFiles)));
                   ExpectTextsFromTableThatFit(window, what);
                   ExpectColumnTitlesFit(GetDlgItem(window, IDC_FOUND_LIST));
                   // The state and the deletion time are shown after the
                   // attributes, before the hidden keys.
                   std::array<int, kColumnCount> order{};
                   SendMessageW(GetDlgItem(window, IDC_FOUND_LIST), LVM_GETCOLUMNORDERARRAY, kColumnCount,
                                reinterpret_cast<LPARAM>(order.data()));
                   EXPECT_EQ(order, (std::array<int, kColumnCount>{0, 1, 2, 3, 4, 5, kColState, kColDeleted, 6, 7, 8}));
                   // The system menu's items read the table's texts.
                   HMENU menu = GetSystemMenu(window, FALSE);
                   for (const auto& [item, text] : {std::pair{IDM_SAVELIST, kStrSaveList},
                                                    std::pair{IDM_OPENLIST, kStrOpenList},
                                                    std::pair{IDM_ABOUTBOX, kStrAbout}}) {
                     wchar_t shown[128] = {};
                     GetMenuStringW(menu, static_cast<UINT>(item), shown, 128, MF_BYCOMMAND);
                     EXPECT_EQ(shown, Widen(UiString(text))) << what << " system menu item " << item;
                   }
                   // Before any scan there is no list to save; one can be opened.
                   SendMessageW(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, TRUE));
                   EXPECT_TRUE(GetMenuState(menu, IDM_SAVELIST, MF_BYCOMMAND) & MF_GRAYED) << what;
                   EXPECT_FALSE(GetMenuState(menu, IDM_OPENLIST, MF_BYCOMMAND) & MF_GRAYED) << what;
                   // The Scan button's other captions, while a scan runs and stops.
                   HWND scan = GetDlgItem(window, IDC_SCAN);
                   for (const int id : {kStrCancel, kStrStopping}) {
                     SetWindowTextW(scan, Widen(UiString(id)).c_str());
                     ExpectTextsFromTableThatFit(window, what);
                   }
                 });
}

TEST(DialogLayout, MessageBoxShot) {
  // A box sizes itself to its text; it is shown here for the screenshots.
  if (!std::getenv("TOVANE_SHOT_DIR")) GTEST_SKIP() << "no TOVANE_SHOT_DIR";
  for (const UiLanguage language : kLanguages) {
    LanguageScope scope(language);
    std::atomic<bool> shot{false};
    std::thread shooter([&] {
      for (int i = 0; i < 500 && !shot; ++i) {
        Sleep(20);
        HWND box = FindWindowW(L"#32770", L"Tovane");
        if (!box || !IsWindowVisible(box)) continue;
        Sleep(500);
        Shoot(box, std::string("box-") + Tag(language));
        shot = true;
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      }
    });
    WindowMessages messages(nullptr);
    messages.Show({UiString(kStrFreeClusterOffer), "Tovane", MessageIcon::Information, MessageButtons::OkCancel});
    shooter.join();
    EXPECT_TRUE(shot) << Tag(language);
  }
}

}  // namespace
}  // namespace tovane::win32
