/*
 * Builds the main window's controls and routes the messages they send. OnInitDialog runs once and
 * fills the window in a fixed order, ending with CreateCommands, which makes the list view and the
 * command object. After that OnMessage is the entry point: it passes system-menu items, painting,
 * sizing, button clicks and list notifications to one handler each, and the handlers pass sorting,
 * renames and commands on to the list view or the command side. The layout and sort objects hold
 * the state kept between messages.
 */
#include "win32/main_dialog.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/wide_win.h"
#include "rows/columns.h"
#include "ui/string_table.h"
#include "win32/about_dialog.h"
#include "win32/resource.h"
#include "win32/window_ports.h"

namespace tovane::win32 {

// Both flags stay false when the version cannot be read; the bold label font and the tree's
// background colour are then left out.
bool g_isNt = false;
bool g_isNt6 = false;

namespace {

// The system's own version: GetVersionEx answers what the manifest declares.
void ReadSystemVersion() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // The cast goes through void* because compilers may warn about a direct cast between unrelated
  // function pointer types.
  auto rtlGetVersion =
      ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
            : nullptr;
  // Any status other than 0 is a failure, and info is then not relied on.
  if (!rtlGetVersion || rtlGetVersion(&info) != 0) return;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    g_isNt = true;
    // "Vista or later": later systems report 6 only to programs that do not
    // declare them, and this one does.
    if (info.dwMajorVersion >= 6) g_isNt6 = true;
  }
}

// Widths are unscaled and go through ScaleToDpi when the column is made. A width of 0 hides the
// column, though it still exists under its index.
struct ColumnDef {
  int title;  // string id, 0 for none
  int format;
  int width;
};
// A row's place in this table is the column's index and subitem number, not its place on the
// screen; CreateColumns sets the visible order separately.
constexpr std::array<ColumnDef, kColumnCount> kColumns = {{
    {kStrColFile, LVCFMT_CENTER, 100},
    {kStrColFolder, LVCFMT_LEFT, 250},
    {kStrColType, LVCFMT_LEFT, 110},
    {kStrColSize, LVCFMT_RIGHT, 80},
    {kStrColDate, LVCFMT_LEFT, 110},
    {kStrColAttributes, LVCFMT_CENTER, 80},  // "Attributes" whole
    {0, LVCFMT_RIGHT, 0},
    {0, LVCFMT_RIGHT, 0},
    {0, LVCFMT_RIGHT, 0},
    {kStrColState, LVCFMT_LEFT, 110},
    {kStrColDeleted, LVCFMT_LEFT, 110},
}};

// The caller owns the font and must delete it; the null of a failed creation is passed on. A face
// name too long for LOGFONTW is cut to fit with its NUL.
HFONT MakeFont(const wchar_t* face, int height, int weight) {
  LOGFONTW desc{};
  desc.lfHeight = height;
  desc.lfWeight = weight;
  lstrcpynW(desc.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectW(&desc);
}

}  // namespace

// The order matters. Buttons are bound before they are styled, the root item exists before drives
// are hung under it, and it is expanded only once it has children. CreateCommands comes last since
// it takes the root item and attaches the view to a list that already has its columns.
bool MainDialog::OnInitDialog() {
  // FALSE asks for this window's own copy of the system menu, so the added items appear in no
  // other window.
  if (HMENU systemMenu = GetSystemMenu(hwnd(), FALSE)) {
    AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    for (const auto& [id, text] : {std::pair{IDM_SAVELIST, kStrSaveList}, std::pair{IDM_OPENLIST, kStrOpenList},
                                   std::pair{IDM_ABOUTBOX, kStrAbout}}) {
      const std::wstring item = UiText(text);
      if (!item.empty()) AppendMenuW(systemMenu, MF_STRING, id, item.c_str());
    }
  }
  SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIconSmall ? m_hIconSmall : m_hIcon));
  // Must run before the first test of g_isNt or g_isNt6 below.
  ReadSystemVersion();

  m_btnScan.Bind(hwnd(), IDC_SCAN);
  m_btnRecovery.Bind(hwnd(), IDC_RECOVERY);
  m_btnWipe.Bind(hwnd(), IDC_WIPE);
  StyleButtons();

  m_font = MakeFont(L"ＭＳ ゴシック", ScaleToDpi(hwnd(), 12), FW_BOLD);
  SetItemText(IDC_WIPE, UiString(kStrWipe));
  SetItemText(IDC_SCAN, UiString(kStrScan));
  SetItemText(IDC_RECOVERY, UiString(kStrRecovery));
  SetItemText(IDC_DELETED_LABEL, UiString(kStrDeletedFiles));
  SetItemText(IDC_FILTER_LABEL, UiString(kStrFilterLabel));
  if (g_isNt) {
    SendMessageW(Item(IDC_DELETED_LABEL), WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
    SendMessageW(Item(IDC_FILTER_LABEL), WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
  }

  CreateColumns();
  CreateDriveRoot();
  if (g_isNt6) SendMessageW(Item(IDC_DRIVE_TREE), TVM_SETBKCOLOR, 0, RGB(224, 255, 255));
  FillDriveTree();
  SendMessageW(Item(IDC_DRIVE_TREE), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(m_driveRootItem));
  CreateCommands();
  return true;
}

void MainDialog::StyleButtons() {
  // Starting from the button's current font keeps its weight and other attributes; only face and
  // height are replaced.
  LOGFONTW font = m_btnScan.GetButtonFont();
  lstrcpynW(font.lfFaceName, L"ＭＳ ゴシック", LF_FACESIZE);
  font.lfHeight = ScaleToDpi(hwnd(), 13);
  for (CRoundButton2* button : {&m_btnScan, &m_btnRecovery, &m_btnWipe}) button->SetButtonFont(font);

  auto colors = m_btnScan.GetTextColors();
  colors[kStateNormal] = RGB(175, 0, 0);
  colors[kStatePressed] = RGB(0, 0, 175);
  m_btnScan.SetTextColors(colors);
  m_btnRecovery.SetTextColors(colors);
  // The same array is reused with the two colours exchanged: Wipe is blue at rest and red when
  // pressed, the reverse of the other two. States not set here keep the colours read from the Scan
  // button.
  colors[kStateNormal] = RGB(0, 0, 175);
  colors[kStatePressed] = RGB(175, 0, 0);
  m_btnWipe.SetTextColors(colors);

  // Taken before m_styleMain is changed, so both palettes start from the same parameters and
  // differ only in the ring and face entries set below.
  const RoundButtonParams defaults = m_styleMain.GetParams();
  RoundButtonParams main = defaults;
  main.ring[kStateNormal] = {255, 255, 64};
  main.face[kStateNormal] = {255, 255, 128};
  main.ring[kStatePressed] = {64, 255, 255};
  main.face[kStatePressed] = {128, 255, 255};
  main.ring[kStateHot] = {255, 64, 64};
  main.face[kStateHot] = {255, 128, 128};
  m_styleMain.SetParams(main);
  m_btnScan.SetButtonStyle(&m_styleMain);
  m_btnRecovery.SetButtonStyle(&m_styleMain);

  RoundButtonParams wipe = defaults;
  wipe.ring[kStateNormal] = {64, 255, 255};
  wipe.face[kStateNormal] = {128, 255, 255};
  wipe.ring[kStatePressed] = {255, 64, 255};
  wipe.face[kStatePressed] = {255, 128, 255};
  wipe.ring[kStateHot] = {64, 255, 64};
  wipe.face[kStateHot] = {128, 255, 128};
  m_styleWipe.SetParams(wipe);
  m_btnWipe.SetButtonStyle(&m_styleWipe);

  for (CRoundButton2* button : {&m_btnScan, &m_btnRecovery, &m_btnWipe}) button->SetHoverEffect(true);
}

void MainDialog::CreateColumns() {
  HWND list = Item(IDC_FOUND_LIST);
  for (int i = 0; i < kColumnCount; ++i) {
    const ColumnDef& def = kColumns[static_cast<size_t>(i)];
    std::wstring title = def.title ? UiText(def.title) : std::wstring();
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = def.format;
    column.cx = ScaleToDpi(hwnd(), def.width);
    // The field is a pointer to non-const text, hence a local string rather than a literal. A
    // column without a title gets an empty text, not a null pointer.
    column.pszText = title.data();
    column.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  // The first value is a mask: only the full-row bit is changed and other extended styles stay as
  // they are.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  // The state and the deletion time are shown after the attributes,
  // before the hidden keys.
  std::array<int, kColumnCount> order{};
  // Each index must land in the array exactly once. With the keys at 6 to 8, the state at 9 and
  // the deletion time at 10, the loop gives 0 1 2 3 4 5 9 10 6 7 8: both are put in when the first
  // key is reached and skipped at their own turn.
  size_t at = 0;
  for (int i = 0; i < kColumnCount; ++i) {
    if (i == kColKey1) {
      order[at++] = kColState;
      order[at++] = kColDeleted;
    }
    if (i != kColState && i != kColDeleted) order[at++] = i;
  }
  SendMessageW(list, LVM_SETCOLUMNORDERARRAY, kColumnCount, reinterpret_cast<LPARAM>(order.data()));
}

// The icon is an index into the shell's image list, which FillDriveTree gives to the tree
// afterwards. If the shell cannot supply one, index 0 is used and the item is still made.
void MainDialog::CreateDriveRoot() {
  int icon = 0;
  PIDLIST_ABSOLUTE computer = nullptr;
  if (SUCCEEDED(SHGetSpecialFolderLocation(hwnd(), CSIDL_DRIVES, &computer)) && computer) {
    SHFILEINFOW info{};
    // SHGFI_PIDL makes the shell read the first argument as an item id list, not a path, which is
    // why the cast is valid.
    if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(computer), 0, &info, sizeof(info),
                       SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON)) {
      icon = info.iIcon;
    }
    // The shell allocated the id list and leaves it to the caller to free.
    CoTaskMemFree(computer);
  }
  std::wstring text = UiText(kStrDrives);
  TVINSERTSTRUCTW insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = text.data();
  insert.item.iImage = icon;
  insert.item.iSelectedImage = icon;
  m_driveRootItem = reinterpret_cast<HTREEITEM>(
      SendMessageW(Item(IDC_DRIVE_TREE), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void MainDialog::FillDriveTree() {
  HWND tree = Item(IDC_DRIVE_TREE);
  SHFILEINFOW folder{};
  // With SHGFI_USEFILEATTRIBUTES the shell does not look for the file, so the name need not exist.
  // Only the returned image list handle is used, not the contents of folder.
  const auto images = SHGetFileInfoW(L"dummy", FILE_ATTRIBUTE_DIRECTORY, &folder, sizeof(folder),
                                     SHGFI_SYSICONINDEX | SHGFI_TYPENAME | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
  if (images) {
    // The shell's own image list, lent to the tree; never destroyed here.
    SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, static_cast<LPARAM>(images));
  }

  // The first call only asks for the length. For C and D the text is two roots of four characters
  // each with their NULs, plus a last NUL: needed is 9, the buffer 10 and got 8. A got as large as
  // the buffer means the list grew between the calls, and no drives are added.
  const DWORD needed = GetLogicalDriveStringsW(0, nullptr);
  if (needed == 0) return;
  std::vector<wchar_t> roots(static_cast<size_t>(needed) + 1, L'\0');
  const DWORD got = GetLogicalDriveStringsW(static_cast<DWORD>(roots.size()), roots.data());
  if (got == 0 || got >= roots.size()) return;
  // The list is NUL-separated and ends with an empty string; at most 26
  // letters, but the walk is bounded by the buffer.
  for (size_t at = 0; at < got && roots[at] != L'\0';) {
    const std::wstring root(&roots[at]);
    // Steps over the root and its NUL: from 0 to 4 for "C:\". This comes before the continue
    // below, so a drive the shell cannot describe is left out without stalling the loop.
    at += root.size() + 1;
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(root.c_str(), 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON)) continue;
    std::wstring letter = root.substr(0, 1);
    TVINSERTSTRUCTW insert{};
    insert.hParent = m_driveRootItem;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    insert.item.pszText = letter.data();
    insert.item.iImage = info.iIcon;
    insert.item.iSelectedImage = info.iIcon;
    insert.item.cChildren = 0;
    SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
  }
}

// True means handled, with any answer in result. Sizing, destruction and the opening of a menu are
// acted on here yet return false, so they still count as unhandled.
bool MainDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_SYSCOMMAND:
      return OnSysCommand(wParam);
    case WM_INITMENUPOPUP:
      // The high word is nonzero only for the window menu, so the items are enabled or greyed each
      // time it is about to open.
      if (HIWORD(lParam)) EnableListItems(reinterpret_cast<HMENU>(wParam));
      return false;
    case WM_PAINT:
      return OnPaint();
    case WM_QUERYDRAGICON:
      *result = reinterpret_cast<LRESULT>(m_hIcon);
      return true;
    case WM_SIZE:
      OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      return false;
    case WM_DESTROY:
      OnDestroy();
      return false;
    case WM_COMMAND:
      // BN_CLICKED is 0, a value menu commands also carry in this word, so the id is checked as
      // well.
      if (HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        if (id == IDC_SCAN || id == IDC_RECOVERY || id == IDC_WIPE) {
          OnCommandButton(id);
          return true;
        }
      }
      return false;
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<const NMHDR*>(lParam), result);
    default:
      return false;
  }
}

bool MainDialog::OnSysCommand(WPARAM id) {
  // The system uses the low four bits of the id itself, so they are masked off. An item added to
  // this menu needs those bits clear in its own id, or no case would match it.
  switch (id & 0xFFF0) {
    case IDM_ABOUTBOX: {
      CAboutDlg about;
      about.DoModal(hwnd());
      return true;
    }
    case IDM_SAVELIST:
    case IDM_OPENLIST:
      OnListFile((id & 0xFFF0) == IDM_SAVELIST);
      return true;
    default:
      return false;
  }
}

bool MainDialog::OnPaint() {
  // BeginPaint must not run before this return, since it would mark the window as painted and
  // leave nothing for the default painting.
  if (!IsIconic(hwnd())) {
    return false;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd(), &ps);
  SendMessageW(hwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(hwnd(), &client);
  // The added 1 rounds an odd remainder up: 35 pixels for a 32-pixel icon leave 3, and the icon
  // starts at 2.
  const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, m_hIcon);
  EndPaint(hwnd(), &ps);
  return true;
}

void MainDialog::OnSize(UINT type, int width, int height) {
  // The first size message comes while the dialog is being created.
  if (!Item(IDC_FOUND_LIST)) return;
  // The first size message after the controls exist records where they stand, in client
  // coordinates; later moves are worked out from that.
  if (layout_.Uncaptured()) {
    LayoutTable current{};
    for (int i = 0; i < kLayoutControlCount; ++i) {
      RECT r{};
      GetWindowRect(Item(kLayoutControlIds[static_cast<size_t>(i)]), &r);
      // The rectangle is converted as two points, its top left and bottom right corners, hence the
      // count of 2.
      MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&r), 2);
      current[static_cast<size_t>(i)] = {r.left, r.top, r.right, r.bottom};
    }
    layout_.Capture(current);
  }
  SizeType kind = SizeType::Other;
  if (type == SIZE_RESTORED) {
    kind = SizeType::Restored;
    RECT client;
    GetClientRect(hwnd(), &client);
    width = client.right - client.left;
    height = client.bottom - client.top;
  } else if (type == SIZE_MAXIMIZED) {
    kind = SizeType::Maximised;
  } else if (type == SIZE_MINIMIZED) {
    kind = SizeType::Minimised;
  }
  const std::vector<Placement> moves = layout_.OnSize(kind, width, height);
  // When the layout has nothing to move, the column widths are left alone too and no repaint is
  // asked for.
  if (moves.empty()) return;
  for (const Placement& move : moves) {
    const LayoutRect& r = move.rect;
    // A window made smaller than its controls need gives negative sizes;
    // the controls then shrink to nothing instead.
    MoveWindow(Item(kLayoutControlIds[static_cast<size_t>(move.control)]), r.left, r.top,
               std::max(0, r.width()), std::max(0, r.height()), TRUE);
  }
  // Only columns 0 to 4, file to date, are set again; the others keep the width they have. This
  // also replaces widths the user has dragged.
  const std::array<int, 5> widths = LayoutColumnWidths(kind == SizeType::Maximised);
  for (int c = 0; c < 5; ++c) {
    SendMessageW(Item(IDC_FOUND_LIST), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c),
                 ScaleToDpi(hwnd(), widths[static_cast<size_t>(c)]));
  }
  InvalidateRect(hwnd(), nullptr, TRUE);
}

void MainDialog::OnDestroy() {
  // No settings file is named, read or written: nothing to do for one.
  CloseVolume();
}

bool MainDialog::OnNotify(const NMHDR& header, LRESULT* result) {
  if (header.idFrom != IDC_FOUND_LIST) return false;
  // The structures cast to below begin with an NMHDR, and the code tells which one was sent, so
  // each cast belongs only under its own case.
  switch (header.code) {
    case LVN_COLUMNCLICK:
      OnColumnClick(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
      return true;
    case NM_RCLICK:
      OnListRightClick(reinterpret_cast<const NMITEMACTIVATE&>(header).ptAction);
      return true;
    default:
      // The virtual list's texts, icons, renames and type-ahead.
      return listView_ && listView_->OnNotify(header, result);
  }
}

void MainDialog::OnColumnClick(int column) {
  // sort_ is asked for the direction only when there is a view to sort, so its state does not run
  // ahead of the list.
  if (listView_) listView_->SortBy(column, sort_.OnColumnClick(column));
}

// Shows the rename menu and then opens the edit box on the selected row. The typed name comes back
// later as a list notification, which OnNotify hands to the view.
void MainDialog::OnListRightClick(POINT point) {
  HWND list = Item(IDC_FOUND_LIST);
  // With no row or several selected there is no single name to edit, so nothing is shown.
  if (SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) != 1) return;
  if (HMENU menu = LoadMenuW(ModuleInstance(), MAKEINTRESOURCEW(IDR_LISTMENU))) {
    // A loaded menu is a bar; what can be tracked is its first submenu. That submenu belongs to
    // the bar and goes with it in DestroyMenu.
    if (HMENU popup = GetSubMenu(menu, 0)) {
      const std::wstring rename = UiText(kStrRenameFile);
      ModifyMenuW(popup, ID_RENAME_FILE, MF_BYCOMMAND | MF_STRING, ID_RENAME_FILE, rename.c_str());
      // The notification gives the point in the list's client coordinates, while TrackPopupMenu
      // takes screen coordinates.
      ClientToScreen(list, &point);
      // The choice is not examined: closing the menu either way starts the
      // edit.
      TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y, 0, hwnd(), nullptr);
    }
    DestroyMenu(menu);
  }
  // The list must have the focus before a label edit can start.
  SetFocus(list);
  // One row is selected; an edit box is per list.
  const auto row = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
  if (row >= 0) SendMessageW(list, LVM_EDITLABELW, static_cast<WPARAM>(row), 0);
}

}  // namespace tovane::win32
