/*
 * Paints two kinds of static text control. The gradient one handles WM_PAINT itself: first the
 * fill, through msimg32 when its function was found and as solid bands otherwise, then the window
 * text on top. The link one leaves drawing to the standard control, supplies font, colours and
 * brush when the reflected colour request arrives, and passes its text to the shell on a click.
 * Both keep the handles they create until their destructors run.
 */
#include "win32/painted_statics.h"

#include <shellapi.h>

#include <vector>

#include "controls/gradient_bands.h"
#include "platform/wide_win.h"
#include "ui/string_table.h"
#include "win32/round_button.h"

namespace tovane::win32 {

CGradientStatic::CGradientStatic()
    : m_startColor(GetSysColor(COLOR_ACTIVECAPTION)),
      m_endColor(GetSysColor(COLOR_BTNFACE)),
      m_textColor(GetSysColor(COLOR_CAPTIONTEXT)) {
  // Looked up rather than linked, so that a system without it still shows
  // the band fill.
  gradientLibrary_ = LoadLibraryW(L"msimg32.dll");
  if (gradientLibrary_) {
    gradientFill_ = reinterpret_cast<GradientFillFn>(
        reinterpret_cast<void*>(GetProcAddress(gradientLibrary_, "GradientFill")));
  }
}

CGradientStatic::~CGradientStatic() {
  // gradientFill_ points into this library, so the module has to stay loaded for as long as Paint
  // can run.
  if (gradientLibrary_) FreeLibrary(gradientLibrary_);
}

void CGradientStatic::Paint(HDC dc) {
  RECT rect;
  GetClientRect(hwnd_, &rect);
  if (gradientFill_) {
    TRIVERTEX vertices[2]{};
    vertices[0].x = rect.left;
    vertices[0].y = rect.top;
    vertices[0].Red = static_cast<COLOR16>(GradientChannel(GetRValue(m_startColor)));
    vertices[0].Green = static_cast<COLOR16>(GradientChannel(GetGValue(m_startColor)));
    vertices[0].Blue = static_cast<COLOR16>(GradientChannel(GetBValue(m_startColor)));
    vertices[1].x = rect.right;
    vertices[1].y = rect.bottom;
    vertices[1].Red = static_cast<COLOR16>(GradientChannel(GetRValue(m_endColor)));
    vertices[1].Green = static_cast<COLOR16>(GradientChannel(GetGValue(m_endColor)));
    vertices[1].Blue = static_cast<COLOR16>(GradientChannel(GetBValue(m_endColor)));
    // The span names its corners by index: vertex 0 is the upper left, vertex 1 the lower right.
    GRADIENT_RECT span{0, 1};
    gradientFill_(dc, vertices, 2, &span, 1, m_vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
  } else {
    for (const BandRect& band : GradientBands(rect.left, rect.top, rect.right, rect.bottom,
                                              FromColorRef(m_startColor), FromColorRef(m_endColor), m_vertical)) {
      HBRUSH brush = CreateSolidBrush(ToColorRef(band.colour));
      const RECT r{band.left, band.top, band.right, band.bottom};
      FillRect(dc, &r, brush);
      DeleteObject(brush);
    }
  }

  SetTextColor(dc, m_textColor);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0));
  // Without a font set on the control, the text uses the one already in the DC, and there is
  // nothing to put back afterwards.
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  const std::wstring text = Widen(WindowTextOf(hwnd_));
  GetClientRect(hwnd_, &rect);
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  // The margin applies only at the aligned edge. In a client area 200 wide with margin 10, left
  // text starts at 10, right text ends at 190, and centred text ignores it.
  if (m_alignment == 0) {
    rect.left += m_margin;
    format |= DT_LEFT;
  } else if (m_alignment == 1) {
    format |= DT_CENTER;
  } else {
    rect.right -= m_margin;
    format |= DT_RIGHT;
  }
  DrawTextW(dc, text.c_str(), -1, &rect, format);
  if (oldFont) SelectObject(dc, oldFont);
}

LRESULT CGradientStatic::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    Paint(dc);
    EndPaint(hwnd_, &ps);
    return 0;
  }
  return Default(message, wParam, lParam);
}

// The system hand cursor is shared and must not be destroyed, so a private copy is taken that the
// destructor may free.
CLinkStatic::CLinkStatic()
    : background_(CreateSolidBrush(GetSysColor(COLOR_BTNFACE))),
      hand_(CopyCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)))) {}  // IDC_HAND

CLinkStatic::~CLinkStatic() {
  if (linkFont_) DeleteObject(linkFont_);
  if (background_) DeleteObject(background_);
  if (hand_) DestroyCursor(hand_);
}

std::string CLinkStatic::TargetFor(const std::string& text) {
  if (text == UiString(kStrBonus)) return UiString(kStrSiteUrl) + "zodavedo/index.html";
  return text;
}

LRESULT CLinkStatic::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kReflect + WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // The underlined font is derived once, from the font the control has at its first colour
      // request. The repaint asked for here shows it, and finds linkFont_ set, so it does not
      // start another round.
      if (!linkFont_) {
        HFONT current = reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0));
        LOGFONTW desc{};
        GetObjectW(current ? static_cast<HGDIOBJ>(current) : GetStockObject(DEFAULT_GUI_FONT), sizeof(desc), &desc);
        desc.lfUnderline = TRUE;
        linkFont_ = CreateFontIndirectW(&desc);
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(linkFont_), FALSE);
        InvalidateRect(hwnd_, nullptr, TRUE);
      }
      SetTextColor(dc, RGB(0, 0, 255));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      // The caller paints the background with this brush but does not take ownership of it.
      return reinterpret_cast<LRESULT>(background_);
    }
    case WM_SETCURSOR:
      SetCursor(hand_);
      // TRUE ends the cursor handling, so the class cursor does not replace the hand.
      return TRUE;
    case WM_LBUTTONDOWN: {
      const std::wstring target = Widen(TargetFor(WindowTextOf(hwnd_)));
      // A failed start is not reported: the link simply does nothing.
      ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      break;
    }
    default:
      break;
  }
  return Default(message, wParam, lParam);
}

}  // namespace tovane::win32
