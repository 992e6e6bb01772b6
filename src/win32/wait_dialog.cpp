/*
 * Shows a wait text chosen by mode and swallows the user's attempts to close the window.
 */
#include "win32/wait_dialog.h"

#include "ui/string_table.h"
#include "win32/resource.h"

namespace tovane::win32 {

CLoadMFTDlg::CLoadMFTDlg(int mode) : Dialog(IDD_LOADMFT), mode_(mode) {}

bool CLoadMFTDlg::OnInitDialog() {
  SetCaption(UiString(kStrPleaseWait));
  if (mode_ == 1) SetItemText(IDC_WAIT_TEXT, UiString(kStrLoadingMft));
  if (mode_ == 2) SetItemText(IDC_WAIT_TEXT, UiString(kStrErasing));
  return true;
}

// Windows uses the low four bits of a system command id itself, hence the mask: 0xF063 still
// counts as SC_CLOSE, 0xF060.
bool CLoadMFTDlg::OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  // Alt+F4 reaches a window even without a close box.
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
    *result = 0;
    return true;
  }
  if (message == WM_CLOSE) {
    *result = 0;
    return true;
  }
  return false;
}

}  // namespace tovane::win32
