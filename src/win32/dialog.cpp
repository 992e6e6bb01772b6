/*
 * Connects dialog templates and their controls to C++ objects. Creation passes the object along
 * with WM_INITDIALOG; Proc stores it in DWLP_USER and sends later messages to Dispatch, which
 * tries the bound controls, then OnMessage, then the OK and Cancel buttons. BoundControl does the
 * like for a single control by subclassing it. Both set hwnd_ to null on WM_NCDESTROY, so a
 * destroyed window isn't touched again.
 */
#include "win32/dialog.h"

#include <commctrl.h>

#include "platform/wide_win.h"
#include "ui/string_table.h"

namespace tovane::win32 {

HINSTANCE ModuleInstance() { return GetModuleHandleW(nullptr); }

std::wstring UiText(int id) { return Widen(UiString(id)); }

int ScaleToDpi(HWND hwnd, int pixels) {
  // GetDpiForWindow exists from Windows 10 1607 on; before, the screen's
  // logical resolution is the whole answer.
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Looked up at run time, since a static import would keep the program from loading where the
  // function is missing.
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  int dpi = 0;
  if (getDpiForWindow && hwnd) dpi = static_cast<int>(getDpiForWindow(hwnd));
  if (dpi <= 0) {
    HDC screen = GetDC(nullptr);
    dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
  }
  // MulDiv rounds to the nearest: 7 pixels at 120 dpi are 8.75 and become 9.
  return dpi > 0 ? MulDiv(pixels, dpi, 96) : pixels;
}

std::string WindowTextOf(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  if (length <= 0) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, text.data(), length + 1);
  // The reported length may exceed the real one, so the string is cut to what was copied, which
  // also drops the terminator's place.
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return Narrow(text);
}

Dialog::~Dialog() {
  if (hwnd_) {
    // By now the derived part is gone. With the pointer cleared first, messages sent during
    // destruction no longer reach this object.
    SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
    if (!modal_) ::DestroyWindow(hwnd_);
  }
}

INT_PTR Dialog::DoModal(HWND owner) {
  modal_ = true;
  return DialogBoxParamW(ModuleInstance(), MAKEINTRESOURCEW(templateId_), owner, Proc,
                         reinterpret_cast<LPARAM>(this));
}

HWND Dialog::CreateModeless(HWND owner) {
  modal_ = false;
  return CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(templateId_), owner, Proc,
                            reinterpret_cast<LPARAM>(this));
}

void Dialog::DestroyWindow() {
  if (hwnd_) ::DestroyWindow(hwnd_);
}

void Dialog::EndDialog(INT_PTR result) {
  // Only a modal dialog has DialogBoxParamW's loop to end; a modeless one is closed by destroying
  // its window.
  if (modal_) {
    ::EndDialog(hwnd_, result);
  } else {
    DestroyWindow();
  }
}

void Dialog::SetItemText(int id, const std::string& utf8) { SetDlgItemTextW(hwnd_, id, Widen(utf8).c_str()); }

std::string Dialog::ItemText(int id) const { return WindowTextOf(Item(id)); }

void Dialog::SetCaption(const std::string& utf8) { SetWindowTextW(hwnd_, Widen(utf8).c_str()); }

bool Dialog::OnMessage(UINT, WPARAM, LPARAM, LRESULT*) { return false; }

INT_PTR CALLBACK Dialog::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<Dialog*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    // Set before OnInitDialog, whose calls to Item and SetItemText need the handle.
    self->hwnd_ = hwnd;
    return self->OnInitDialog() ? TRUE : FALSE;
  }
  auto* self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  // Some messages, such as WM_SETFONT, come before WM_INITDIALOG and find no object yet.
  if (!self) return FALSE;
  const INT_PTR handled = self->Dispatch(message, wParam, lParam);
  // The window's last message: the object still sees it, then the link is cut both ways. The
  // object must outlive its own handling of it.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    self->hwnd_ = nullptr;
  }
  return handled;
}

INT_PTR Dialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  // Reflect owner drawing and colours to the control they concern; a
  // control that is not bound ignores the reflected message and answers 0.
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // For a menu, hwndItem holds a menu handle, which can't be sent messages.
    if (item->CtlType != ODT_MENU && item->hwndItem &&
        SendMessageW(item->hwndItem, kReflect + message, wParam, lParam)) {
      return TRUE;
    }
  }
  if (message == WM_CTLCOLORSTATIC && lParam) {
    if (const LRESULT brush = SendMessageW(reinterpret_cast<HWND>(lParam), kReflect + message, wParam, lParam)) {
      return static_cast<INT_PTR>(brush);
    }
  }

  LRESULT result = 0;
  if (OnMessage(message, wParam, lParam, &result)) {
    switch (message) {
      // Messages whose result is the procedure's return value.
      case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: case WM_COMPAREITEM:
      case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_QUERYDRAGICON: case WM_INITDIALOG:
        return static_cast<INT_PTR>(result);
      default:
        // A dialog procedure returns only whether it handled the message; the result itself
        // travels in DWLP_MSGRESULT.
        SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
        return TRUE;
    }
  }
  // Enter and Escape arrive as WM_COMMAND too, with BN_CLICKED in the high word, so keys and
  // buttons share this path.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDOK) {
      OnOK();
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      OnCancel();
      return TRUE;
    }
  }
  return FALSE;
}

BoundControl::~BoundControl() { Unbind(); }

bool BoundControl::Bind(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return false;
  // A missing control leaves the earlier binding in place; a failed subclassing leaves none.
  Unbind();
  if (!SetWindowSubclass(control, Proc, 1, reinterpret_cast<DWORD_PTR>(this))) return false;
  hwnd_ = control;
  OnBound();
  return true;
}

void BoundControl::Unbind() {
  if (hwnd_) {
    // Proc and the id 1 together name the subclass, so both must match those given to
    // SetWindowSubclass.
    RemoveWindowSubclass(hwnd_, Proc, 1);
    hwnd_ = nullptr;
  }
}

LRESULT BoundControl::Default(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefSubclassProc(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK BoundControl::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR selfPtr) {
  auto* self = reinterpret_cast<BoundControl*>(selfPtr);
  if (message == WM_NCDESTROY) {
    // Passed on while the subclass is still installed, as DefSubclassProc needs it to find the
    // next procedure; only then is it removed.
    const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
    RemoveWindowSubclass(hwnd, Proc, 1);
    self->hwnd_ = nullptr;
    return result;
  }
  return self->WndProc(message, wParam, lParam);
}

}  // namespace tovane::win32
