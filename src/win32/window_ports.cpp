#include "win32/window_ports.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <functional>
#include <vector>

#include "platform/volume_identity.h"
#include "platform/wide_win.h"
#include "win32/dialog.h"
#include "win32/wait_dialog.h"

namespace tovane::win32 {

void WindowText::SetText(const std::string& text) {
  const std::wstring wide = Widen(text);
  SendMessageW(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

std::string WindowText::Text() {
  const auto length = SendMessageW(hwnd_, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const auto got = SendMessageW(hwnd_, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return Narrow(text);
}

void WindowButton::SetCaption(const std::string& caption) { WindowText(hwnd_).SetText(caption); }
std::string WindowButton::Caption() { return WindowText(hwnd_).Text(); }
void WindowButton::Enable(bool enabled) { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }
bool WindowButton::IsEnabled() { return IsWindowEnabled(hwnd_) != FALSE; }

void WindowProgress::Send(std::optional<int32_t> value) {
  if (value) SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(*value), 0);
}

void WindowProgress::SetRange(int64_t low, int64_t high) {
  std::lock_guard lock(mutex_);
  RECT client{};
  GetClientRect(hwnd_, &client);
  const ProgressCoalescer::BarRange range = bar_.SetRange(low, high, client.right - client.left);
  SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(range.low), range.high);
  SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(range.low), 0);
}

void WindowProgress::SetStep(int64_t step) {
  std::lock_guard lock(mutex_);
  bar_.SetStep(step);
}

void WindowProgress::StepIt() {
  std::lock_guard lock(mutex_);
  Send(bar_.StepIt());
}

void WindowProgress::SetPosition(int64_t position) {
  std::lock_guard lock(mutex_);
  Send(bar_.SetPosition(position));
}

void WindowProgress::Advance(int64_t delta) {
  std::lock_guard lock(mutex_);
  Send(bar_.Advance(delta));
}

namespace {

// Private messages of the bound list view.
constexpr UINT kMsgAppendRow = WM_APP + 0x101;    // wParam: const FoundRow*; returns the index + 1, 0 on failure
constexpr UINT kMsgSnapshot = WM_APP + 0x103;     // wParam: std::vector<ListedRow>*
constexpr UINT kMsgDeleteById = WM_APP + 0x104;   // wParam: item id

// Appends a row whole, by window messages to the list: its item (name,
// icon, parameter), then the texts of its other columns.
int AppendRowTo(const std::function<LRESULT(UINT, WPARAM, LPARAM)>& send, const FoundRow& row) {
  const int index = static_cast<int>(send(LVM_GETITEMCOUNT, 0, 0));
  std::wstring text = Widen(row.cells[kColName]);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = index;
  item.pszText = text.data();
  item.iImage = row.iconIndex;
  item.lParam = index;
  const int at = static_cast<int>(send(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (at < 0) return -1;
  for (int column = 1; column < kColumnCount; ++column) {
    if (row.cells[column].empty()) continue;
    std::wstring cell = Widen(row.cells[column]);
    LVITEMW sub{};
    sub.iSubItem = column;
    sub.pszText = cell.data();
    send(LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
  }
  return at;
}

}  // namespace

// A column text of a list item, read by `get`. The list returns the length
// it copied; a text that filled the buffer may be longer, so the buffer
// grows until it does not. Names and deep folder paths are never cut.
template <typename Get>
std::string ReadItemText(int column, Get get) {
  std::wstring buffer(256, L'\0');
  for (int attempt = 0; attempt < 16; ++attempt) {  // up to 8 M characters
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    const LRESULT length = get(&item);
    if (length < static_cast<LRESULT>(buffer.size()) - 1) {
      buffer.resize(static_cast<size_t>(length > 0 ? length : 0));
      return Narrow(buffer);
    }
    buffer.assign(buffer.size() * 2, L'\0');
  }
  return Narrow(buffer.c_str());
}

LRESULT FoundListView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgAppendRow) {
    // On the window's own thread, whole: no sort can come between the item
    // and its texts.
    const int at = AppendRowTo([this](UINT m, WPARAM w, LPARAM l) { return Default(m, w, l); },
                               *reinterpret_cast<const FoundRow*>(wParam));
    return at + 1;
  }
  if (message == kMsgSnapshot) {
    // On the window's own thread, whole: no sort can come between two rows.
    auto* rows = reinterpret_cast<std::vector<ListedRow>*>(wParam);
    const auto count = static_cast<int>(Default(LVM_GETITEMCOUNT, 0, 0));
    rows->clear();
    rows->reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int index = 0; index < count; ++index) {
      ListedRow row;
      row.id = static_cast<int>(Default(LVM_MAPINDEXTOID, static_cast<WPARAM>(index), 0));
      row.selected = (Default(LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_SELECTED) & LVIS_SELECTED) != 0;
      for (int column = 0; column < kColumnCount; ++column) row.cells[column] = ItemText(index, column);
      rows->push_back(std::move(row));
    }
    return TRUE;
  }
  if (message == kMsgDeleteById) {
    const auto index = static_cast<int>(Default(LVM_MAPIDTOINDEX, wParam, 0));
    if (index < 0) return FALSE;
    return Default(LVM_DELETEITEM, static_cast<WPARAM>(index), 0) ? TRUE : FALSE;
  }
  return Default(message, wParam, lParam);
}

std::string FoundListView::ItemText(int index, int column) {
  return ReadItemText(column, [this, index](LVITEMW* item) {
    return Default(LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item));
  });
}

std::vector<ListedRow> ListViewPort::Snapshot() {
  std::vector<ListedRow> rows;
  SendMessageW(hwnd_, kMsgSnapshot, reinterpret_cast<WPARAM>(&rows), 0);
  return rows;
}

bool ListViewPort::DeleteRowById(int id) {
  return SendMessageW(hwnd_, kMsgDeleteById, static_cast<WPARAM>(id), 0) != FALSE;
}

int ListViewPort::AppendRow(const FoundRow& row) {
  const LRESULT appended = SendMessageW(hwnd_, kMsgAppendRow, reinterpret_cast<WPARAM>(&row), 0);
  if (appended > 0) return static_cast<int>(appended - 1);
  // A list that is not bound: message by message from here.
  return AppendRowTo([this](UINT m, WPARAM w, LPARAM l) { return SendMessageW(hwnd_, m, w, l); }, row);
}

std::string ListViewPort::Cell(int row, int column) {
  return ReadItemText(column, [this, row](LVITEMW* item) {
    return SendMessageW(hwnd_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(item));
  });
}

int ListViewPort::RowCount() { return static_cast<int>(SendMessageW(hwnd_, LVM_GETITEMCOUNT, 0, 0)); }

int ListViewPort::NextSelected(int after) {
  return static_cast<int>(SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(after), MAKELPARAM(LVNI_SELECTED, 0)));
}

void ListViewPort::DeleteRow(int row) {
  SendMessageW(hwnd_, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
}

void ListViewPort::DeleteAll() {
  SendMessageW(hwnd_, LVM_DELETEALLITEMS, 0, 0);
}

void ListViewPort::AttachSystemImageList() {
  // The shell's own list, lent to the list view (which shares image lists
  // and so never destroys it).
  SHFILEINFOW info{};
  const auto list = SHGetFileInfoW(L"C:\\", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof(info),
                                   SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
  if (list) SendMessageW(hwnd_, LVM_SETIMAGELIST, LVSIL_SMALL, static_cast<LPARAM>(list));
}

DriveChoice DriveTreePort::SelectedDrive() {
  DriveChoice choice;
  auto* selected = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (!selected || selected == root_) {
    choice.rootSelected = true;
    return choice;
  }
  wchar_t text[64] = {};
  TVITEMW item{};
  item.mask = TVIF_TEXT;
  item.hItem = selected;
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  choice.letter = Narrow(std::wstring(text, text[0] ? 1 : 0));
  if (choice.letter.empty()) {
    choice.rootSelected = true;
    return choice;
  }
  choice.devicePath = "\\\\.\\" + choice.letter + ":";
  choice.isSystemDrive = VolumeHoldsSystem(choice.devicePath);
  return choice;
}

Answer WindowMessages::Show(const Message& message) {
  UINT flags = message.buttons == MessageButtons::OkCancel ? MB_OKCANCEL : MB_OK;
  switch (message.icon) {
    case MessageIcon::Information: flags |= MB_ICONINFORMATION; break;
    case MessageIcon::Warning: flags |= MB_ICONWARNING; break;
    case MessageIcon::Error: flags |= MB_ICONERROR; break;
    case MessageIcon::None: break;
  }
  if (message.topmost) flags |= MB_TOPMOST | MB_SETFOREGROUND;
  const std::wstring text = Widen(message.text);
  const std::wstring caption = Widen(message.caption.empty() ? std::string("Tovane") : message.caption);
  const int pressed = MessageBoxW(message.ownerless ? nullptr : owner_, text.c_str(), caption.c_str(), flags);
  return pressed == IDOK ? Answer::Ok : Answer::Cancel;
}

bool ShellFolders::ChooseFolder(const std::string& title, std::string* path) {
  // The chooser is a COM object of the calling (worker) thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::wstring wideTitle = Widen(title);
  BROWSEINFOW info{};
  info.hwndOwner = owner_;
  info.lpszTitle = wideTitle.c_str();
  info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
  bool chosen = false;
  if (PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&info)) {
    std::wstring buffer(32768, L'\0');
    if (SHGetPathFromIDListEx(pidl, buffer.data(), static_cast<DWORD>(buffer.size()), GPFIDL_DEFAULT)) {
      buffer.resize(wcslen(buffer.c_str()));
      *path = Narrow(buffer);
      chosen = !buffer.empty();
    }
    CoTaskMemFree(pidl);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return chosen;
}

void ShellFolders::ShowFolder(const std::string& path) {
  const std::wstring wide = Widen(path);
  ShellExecuteW(owner_, L"explore", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

WaitWindow::WaitWindow() = default;
WaitWindow::~WaitWindow() = default;

void WaitWindow::Open(int mode) {
  std::lock_guard lock(mutex_);
  dialog_ = std::make_unique<CLoadMFTDlg>(mode);
  if (!dialog_->CreateModeless(nullptr)) {
    dialog_.reset();
    return;
  }
  // The creating thread is busy until Close and handles no messages: paint
  // the window now.
  UpdateWindow(dialog_->hwnd());
}

void WaitWindow::Close() {
  std::lock_guard lock(mutex_);
  if (dialog_) dialog_->DestroyWindow();
  dialog_.reset();
}

}  // namespace tovane::win32
