#pragma once
// The About box: name and version on a gradient, the notice line, the
// maker's site and the bonus page as links, and a button that runs the
// update check (the box stays open).

#include "win32/dialog.h"
#include "win32/painted_statics.h"

namespace tovane::win32 {

class CAboutDlg : public Dialog {
 public:
  CAboutDlg();
  ~CAboutDlg() override;

 protected:
  bool OnInitDialog() override;
  // Button 1 (and Enter): the update check.
  void OnOK() override { OnUpdateCheck(); }

 private:
  void OnUpdateCheck();

  HFONT m_font = nullptr;
  CLinkStatic m_linkSite;
  CGradientStatic m_title;
  CLinkStatic m_linkBonus;
};

}  // namespace tovane::win32
