#pragma once
// A thin dialog layer over plain Win32: a dialog template's window procedure
// calls into a C++ object, and controls can be bound to C++ objects that see
// their messages first (subclassing). Owner-draw and colour messages that the
// system sends to a parent are reflected back to the bound control.

#include <windows.h>

#include <string>

namespace tovane::win32 {

// Messages reflected to a bound control: kReflect + the original message.
inline constexpr UINT kReflect = WM_APP + 0x2000;

class Dialog {
 public:
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Runs the dialog modally; the result of EndDialog, or -1.
  INT_PTR DoModal(HWND owner);
  // Creates the dialog modeless; null on failure.
  HWND CreateModeless(HWND owner);
  void DestroyWindow();

  HWND hwnd() const { return hwnd_; }
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  void SetItemText(int id, const std::string& utf8);
  std::string ItemText(int id) const;
  void SetCaption(const std::string& utf8);

 protected:
  explicit Dialog(int templateId) : templateId_(templateId) {}

  // WM_INITDIALOG; true to let the system set the focus.
  virtual bool OnInitDialog() { return true; }
  // Any message; true when handled, with the message's result in *result.
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // IDOK (Enter) and IDCANCEL (Escape, close box).
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  void EndDialog(INT_PTR result);

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

  HWND hwnd_ = nullptr;
  int templateId_;
  bool modal_ = false;
};

// A control whose messages pass through a C++ object first.
class BoundControl {
 public:
  virtual ~BoundControl();
  BoundControl() = default;
  BoundControl(const BoundControl&) = delete;
  BoundControl& operator=(const BoundControl&) = delete;

  // Binds dialog control `id` of `dialog`; false when it does not exist.
  bool Bind(HWND dialog, int id);
  HWND hwnd() const { return hwnd_; }

 protected:
  // Called once the control is bound (its style may be adjusted here).
  virtual void OnBound() {}
  virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) { return Default(message, wParam, lParam); }
  LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

  HWND hwnd_ = nullptr;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR self);
  void Unbind();
};

// The module the resources are in.
HINSTANCE ModuleInstance();

// `pixels` at 96 dots per inch, for the window's screen: the program is
// per-monitor DPI aware, and its fixed pixel sizes (fonts, column widths)
// grow with the screen's scale.
int ScaleToDpi(HWND hwnd, int pixels);

// The text of a window, UTF-8.
std::string WindowTextOf(HWND hwnd);

// Loads a UTF-8 string table text as the W functions want it.
std::wstring UiText(int id);

}  // namespace tovane::win32
