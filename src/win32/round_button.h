#pragma once
// The owner-drawn round push button. Its five state images (disabled,
// normal, checked, pressed, hot) are made once from the shared style's
// template and its caption, and each paint copies one of them.

#include <windows.h>

#include <array>
#include <string>

#include "controls/round_button_style.h"
#include "win32/dialog.h"

namespace tovane::win32 {

class CRoundButton2 : public BoundControl {
 public:
  CRoundButton2();
  ~CRoundButton2() override;

  LOGFONTW GetButtonFont() const { return fontDesc_; }
  void SetButtonFont(const LOGFONTW& font);
  std::array<COLORREF, kButtonStateCount> GetTextColors() const { return textColors_; }
  void SetTextColors(const std::array<COLORREF, kButtonStateCount>& colors);
  void SetButtonStyle(RoundButtonStyle* style);
  void SetHoverEffect(bool on) { hover_ = on; }

  // The state whose image a paint shows, from the owner-draw item state.
  ButtonState ChooseState(UINT itemState) const;

 protected:
  void OnBound() override;
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void DrawItem(const DRAWITEMSTRUCT& item);
  void PrepareImages(HDC target);
  void FreeBitmap();

  RECT cachedRect_{};
  HBITMAP stateBitmap_ = nullptr;
  HFONT font_ = nullptr;
  LOGFONTW fontDesc_{};
  std::array<COLORREF, kButtonStateCount> textColors_{};
  std::wstring cachedCaption_;
  bool toggle_ = false;
  bool latch_ = false;
  bool hover_ = false;
  bool checked_ = false;
  bool mouseInside_ = false;
  bool stale_ = false;
  RoundButtonStyle* style_ = nullptr;
  unsigned styleGeneration_ = 0;
};

// The desktop's button face as the controls' colour type.
Rgb ButtonFaceRgb();
inline COLORREF ToColorRef(Rgb c) { return RGB(c.r, c.g, c.b); }
inline Rgb FromColorRef(COLORREF c) { return {GetRValue(c), GetGValue(c), GetBValue(c)}; }

}  // namespace tovane::win32
