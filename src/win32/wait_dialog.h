#pragma once
// The small window that asks the user to wait while the MFT loads (mode 1)
// or files are erased (mode 2). It has no buttons and no close box; Enter
// and Escape do nothing; the code that opened it closes it.

#include "win32/dialog.h"

namespace tovane::win32 {

class CLoadMFTDlg : public Dialog {
 public:
  explicit CLoadMFTDlg(int mode);

 protected:
  bool OnInitDialog() override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  int mode_;
};

}  // namespace tovane::win32
