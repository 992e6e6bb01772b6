/*
 * Fills the About box when its window is created and runs the update check from its OK button.
 */
#include "win32/about_dialog.h"

#include "ui/string_table.h"
#include "win32/resource.h"
#include "win32/update_button.h"
#include "win32/window_ports.h"

namespace tovane::win32 {

CAboutDlg::CAboutDlg() : Dialog(IDD_ABOUTBOX) {
  m_title.m_startColor = RGB(255, 0, 255);
  m_title.m_textColor = RGB(0, 0, 0);
}

CAboutDlg::~CAboutDlg() {
  // WM_SETFONT only lends the font to the notice control, so it stays this object's to delete.
  if (m_font) DeleteObject(m_font);
}

bool CAboutDlg::OnInitDialog() {
  m_linkSite.Bind(hwnd(), IDC_SITE_LINK);
  m_title.Bind(hwnd(), IDC_TITLE);
  m_linkBonus.Bind(hwnd(), IDC_BONUS_LINK);

  LOGFONTW desc{};
  // A positive lfHeight is the cell height: 12 at 96 dpi becomes 18 at 144 dpi.
  desc.lfHeight = ScaleToDpi(hwnd(), 12);
  desc.lfWeight = FW_SEMIBOLD;
  lstrcpynW(desc.lfFaceName, L"ＭＳ ゴシック", LF_FACESIZE);
  m_font = CreateFontIndirectW(&desc);

  SetCaption(UiString(kStrVersionInfo));
  SetItemText(IDC_NOTICE, UiString(kStrNotice));
  SendMessageW(Item(IDC_NOTICE), WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
  SetItemText(IDC_SITE_LINK, UiString(kStrSiteUrl));
  SetItemText(IDC_BONUS_LINK, UiString(kStrBonus));
  SetItemText(IDOK, UiString(kStrUpdateCheck));
  return true;
}

void CAboutDlg::OnUpdateCheck() {
  WindowMessages messages(hwnd());
  RunAboutUpdateCheck(messages);
}

}  // namespace tovane::win32
