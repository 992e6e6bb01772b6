/*
 * Draws a push button from a cached bitmap that stacks one image per state. A reflected
 * WM_DRAWITEM reaches DrawItem, which rebuilds the bitmap or its captions when the size, style,
 * font, colours or text changed, then copies the strip that ChooseState picks. The setters only
 * mark the cache stale and ask for a repaint. Mouse messages keep the hover state that ChooseState
 * reads.
 */
#include "win32/round_button.h"

#include <cwchar>

namespace tovane::win32 {

Rgb ButtonFaceRgb() { return FromColorRef(GetSysColor(COLOR_BTNFACE)); }

CRoundButton2::CRoundButton2() {
  fontDesc_.lfHeight = 16;
  fontDesc_.lfWeight = FW_BOLD;
  fontDesc_.lfCharSet = DEFAULT_CHARSET;
  fontDesc_.lfQuality = ANTIALIASED_QUALITY;
  wcscpy(fontDesc_.lfFaceName, L"Tahoma");
  font_ = CreateFontIndirectW(&fontDesc_);
  textColors_ = {RGB(64, 64, 64), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0)};
}

CRoundButton2::~CRoundButton2() {
  FreeBitmap();
  if (font_) DeleteObject(font_);
}

// The bitmap must not be selected into a DC here, so PrepareImages and DrawItem each select the
// old one back before they return.
void CRoundButton2::FreeBitmap() {
  if (stateBitmap_) DeleteObject(stateBitmap_);
  stateBitmap_ = nullptr;
}

void CRoundButton2::SetButtonFont(const LOGFONTW& font) {
  fontDesc_ = font;
  if (font_) DeleteObject(font_);
  font_ = CreateFontIndirectW(&fontDesc_);
  stale_ = true;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void CRoundButton2::SetTextColors(const std::array<COLORREF, kButtonStateCount>& colors) {
  textColors_ = colors;
  stale_ = true;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

// The style is shared, not owned: it must outlive the button. Null is ignored, so a style once set
// can be replaced but not removed.
void CRoundButton2::SetButtonStyle(RoundButtonStyle* style) {
  if (!style) return;
  style_ = style;
  styleGeneration_ = style->Generation();
  stale_ = true;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void CRoundButton2::OnBound() {
  // Owner-drawn from here on; the frame is told that the style changed.
  const LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
  // Button types are values, not flags, so the old type is cleared first. A radio button (4)
  // merely ORed with BS_OWNERDRAW (0xB) would give 0xF, another type.
  SetWindowLongPtrW(hwnd_, GWL_STYLE, (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

// The order of the tests is the priority: a disabled button never looks pressed, and a checked one
// does not turn hot under the mouse.
ButtonState CRoundButton2::ChooseState(UINT itemState) const {
  if (itemState & ODS_DISABLED) return kStateDisabled;
  if (itemState & ODS_SELECTED) return kStatePressed;
  if (checked_) return kStateChecked;
  if (hover_ && mouseInside_) return kStateHot;
  return kStateNormal;
}

void CRoundButton2::PrepareImages(HDC target) {
  const int W = cachedRect_.right - cachedRect_.left;
  const int H = cachedRect_.bottom - cachedRect_.top;
  if (!stateBitmap_ || W <= 0 || H <= 0) return;

  HDC memory = CreateCompatibleDC(target);
  if (!memory) return;
  HGDIOBJ oldBitmap = SelectObject(memory, stateBitmap_);

  if (style_) {
    const PixelImage images = ComposeStateImages(style_->GetTemplate(), style_->HalfSize(), W, H);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = W;
    info.bmiHeader.biHeight = -images.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> bgrx(images.pixels.size());
    for (size_t i = 0; i < images.pixels.size(); ++i) {
      const Rgb& p = images.pixels[i];
      // A 32-bit DIB pixel holds blue in its lowest byte: r 0x12, g 0x34, b 0x56 become
      // 0x00123456.
      bgrx[i] = (static_cast<uint32_t>(p.r) << 16) | (static_cast<uint32_t>(p.g) << 8) | p.b;
    }
    SetDIBitsToDevice(memory, 0, 0, static_cast<DWORD>(W), static_cast<DWORD>(images.height), 0, 0, 0,
                      static_cast<UINT>(images.height), bgrx.data(), &info, DIB_RGB_COLORS);
  }

  // Captions, one per image, centred on one line.
  SetBkMode(memory, TRANSPARENT);
  HGDIOBJ oldFont = font_ ? SelectObject(memory, font_) : nullptr;
  for (int j = 0; j < kButtonStateCount; ++j) {
    // With H = 24, image 2 takes rows 48 to 71; the bottom, 72, is exclusive.
    RECT line{0, j * H, W, (j + 1) * H};
    SetTextColor(memory, textColors_[j]);
    DrawTextW(memory, cachedCaption_.c_str(), -1, &line, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  if (oldFont) SelectObject(memory, oldFont);
  SelectObject(memory, oldBitmap);
  DeleteDC(memory);
}

void CRoundButton2::DrawItem(const DRAWITEMSTRUCT& item) {
  const RECT& r = item.rcItem;
  const int W = r.right - r.left;
  const int H = r.bottom - r.top;
  // The shared style can change without telling its buttons; comparing generations at each paint
  // notices it.
  if (style_ && style_->Generation() != styleGeneration_) {
    styleGeneration_ = style_->Generation();
    stale_ = true;
  }
  bool prepare = false;
  if (!EqualRect(&r, &cachedRect_) || stale_ || !stateBitmap_) {
    FreeBitmap();
    stateBitmap_ = W > 0 && H > 0 ? CreateCompatibleBitmap(item.hDC, W, H * kButtonStateCount) : nullptr;
    // If no bitmap could be made, the rectangle stays empty and stateBitmap_ null, so the next
    // paint tries again.
    cachedRect_ = stateBitmap_ ? r : RECT{};
    stale_ = false;
    prepare = true;
  }
  const int length = GetWindowTextLengthW(hwnd_);
  std::wstring caption(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
  // The buffer has room for the terminator; the returned count leaves it out, so the resize trims
  // it away.
  caption.resize(static_cast<size_t>(GetWindowTextW(hwnd_, caption.data(), length + 1)));
  if (caption != cachedCaption_) {
    cachedCaption_ = caption;
    prepare = true;
  }
  if (prepare) PrepareImages(item.hDC);
  if (!stateBitmap_) return;

  const int state = ChooseState(item.itemState);
  HDC memory = CreateCompatibleDC(item.hDC);
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, stateBitmap_);
  BitBlt(item.hDC, r.left, r.top, W, H, memory, 0, state * H, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

LRESULT CRoundButton2::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kReflect + WM_DRAWITEM:
      DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_GETFONT:
      // The font the caption is drawn with, so that whoever measures the
      // caption measures what is shown.
      return reinterpret_cast<LRESULT>(font_);
    case WM_MOUSEMOVE: {
      RECT client;
      GetClientRect(hwnd_, &client);
      // Under capture the mouse can be left of or above the button, so the coordinates are signed:
      // 0xFFFB means -5, not 65531.
      const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (PtInRect(&client, p)) {
        mouseInside_ = true;
        // Capture keeps the moves coming after the mouse has left the button, and the first one
        // outside ends the hover and releases it.
        if (GetCapture() != hwnd_) SetCapture(hwnd_);
      } else {
        mouseInside_ = false;
        if (GetCapture() == hwnd_) ReleaseCapture();
      }
      if (hover_) InvalidateRect(hwnd_, nullptr, TRUE);
      break;
    }
    case WM_CAPTURECHANGED:
      // Once another window, or none, has the capture, no move would report that the mouse left,
      // so the hover ends here.
      if (reinterpret_cast<HWND>(lParam) != hwnd_) {
        mouseInside_ = false;
        if (hover_) InvalidateRect(hwnd_, nullptr, TRUE);
      }
      break;
    case WM_LBUTTONUP:
      if (toggle_) checked_ = !checked_;
      if (latch_) checked_ = true;
      break;
    case WM_SETTEXT: case WM_ENABLE:
      // A new caption or state shows at once, also when a worker thread
      // changed it.
      {
        // The default handling goes first, so that the repaint reads the new text or state.
        const LRESULT result = Default(message, wParam, lParam);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return result;
      }
    default:
      break;
  }
  return Default(message, wParam, lParam);
}

}  // namespace tovane::win32
