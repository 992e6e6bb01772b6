#pragma once
// The About box's painted text controls: a title line on a two-colour
// gradient, and texts that look like links and open their address.

#include <windows.h>

#include <string>

#include "win32/dialog.h"

namespace tovane::win32 {

class CGradientStatic : public BoundControl {
 public:
  CGradientStatic();
  ~CGradientStatic() override;

  int m_margin = 10;
  COLORREF m_startColor;
  COLORREF m_endColor;
  COLORREF m_textColor;
  int m_alignment = 0;  // 0 left, 1 centred, other right
  bool m_vertical = false;

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint(HDC dc);

  using GradientFillFn = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
  HMODULE gradientLibrary_ = nullptr;
  GradientFillFn gradientFill_ = nullptr;
};

class CLinkStatic : public BoundControl {
 public:
  CLinkStatic();
  ~CLinkStatic() override;

  // The address a click on a control with this text opens: the text itself,
  // except the bonus link, which opens the bonus page.
  static std::string TargetFor(const std::string& text);

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HFONT linkFont_ = nullptr;
  HBRUSH background_ = nullptr;
  HCURSOR hand_ = nullptr;
};

}  // namespace tovane::win32
