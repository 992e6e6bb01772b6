/*
 * Implements the UI ports with window messages, shell calls and message boxes. Text and progress
 * go out through SendMessageW, which returns only after the control has handled the message, so
 * local buffers can be passed by pointer. The progress bar and the wait window each guard their
 * state with a mutex, and UTF-16 text is converted at this boundary.
 */
#include "win32/window_ports.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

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
  // The control reports the characters copied without the terminator, and the text may have become
  // shorter since its length was asked.
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return Narrow(text);
}

void WindowButton::SetCaption(const std::string& caption) { WindowText(hwnd_).SetText(caption); }
std::string WindowButton::Caption() { return WindowText(hwnd_).Text(); }
void WindowButton::Enable(bool enabled) { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }
bool WindowButton::IsEnabled() { return IsWindowEnabled(hwnd_) != FALSE; }

// An empty value means that the bar need not move, and no message is sent.
void WindowProgress::Send(std::optional<int32_t> value) {
  if (value) SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(*value), 0);
}

// The coalescer gets the bar's width in pixels and returns the range the control is given. The
// mutex stays held during both sends, so the thread that owns the bar must not wait for it while
// handling them.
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

DriveChoice DriveTreePort::SelectedDrive() {
  DriveChoice choice;
  auto* selected = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0));
  // No selection counts as the root, as does an item with empty text below.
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
  SourceChoice& source = choice.source;
  // Only the first character of the item's text is used: a text starting with "C" gives the letter
  // C and the device path \\.\C:.
  source.letter = Narrow(std::wstring(text, text[0] ? 1 : 0));
  if (source.letter.empty()) {
    choice.rootSelected = true;
    return choice;
  }
  source.devicePath = "\\\\.\\" + source.letter + ":";
  source.isSystemDrive = VolumeHoldsSystem(source.devicePath);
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
  // A box that could not be shown returns 0 and so counts as Cancel.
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
  // The result is null when the user cancels; otherwise the caller owns the list and frees it with
  // CoTaskMemFree.
  if (PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&info)) {
    std::wstring buffer(32768, L'\0');
    if (SHGetPathFromIDListEx(pidl, buffer.data(), static_cast<DWORD>(buffer.size()), GPFIDL_DEFAULT)) {
      buffer.resize(wcslen(buffer.c_str()));
      *path = Narrow(buffer);
      chosen = !buffer.empty();
    }
    CoTaskMemFree(pidl);
  }
  // Each successful initialization needs its own CoUninitialize, also when COM was already running
  // on this thread. A failed one must not be balanced.
  if (SUCCEEDED(com)) CoUninitialize();
  return chosen;
}

void ShellFolders::ShowFolder(const std::string& path) {
  const std::wstring wide = Widen(path);
  ShellExecuteW(owner_, L"explore", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Defined here because the header only forward-declares CLoadMFTDlg, and unique_ptr needs the
// complete type to delete it.
WaitWindow::WaitWindow() = default;
WaitWindow::~WaitWindow() = default;

void WaitWindow::Open(int mode) {
  std::lock_guard lock(mutex_);
  dialog_ = std::make_unique<CLoadMFTDlg>(mode);
  // A wait window that cannot be created is dropped and the work goes on without it; Close then
  // finds nothing to destroy.
  if (!dialog_->CreateModeless(nullptr)) {
    dialog_.reset();
    return;
  }
  // The creating thread is busy until Close and handles no messages: paint
  // the window now.
  UpdateWindow(dialog_->hwnd());
}

// Call this on the thread that called Open: Windows lets only the creating thread destroy a
// window. A second call does nothing.
void WaitWindow::Close() {
  std::lock_guard lock(mutex_);
  if (dialog_) dialog_->DestroyWindow();
  dialog_.reset();
}

}  // namespace tovane::win32
