/*
 * Draws a button from a single state value that mouse messages, a timer and the owner-draw request
 * change. Mouse and timer changes repaint at once through Redraw, while DrawItem first takes over
 * the enabled and focus flags; both end in Paint. The first background erase copies the parent's
 * pixels under the button, and Paint lays them down again before frame, icon and caption. Hovering
 * starts with a mouse move and ends when the timer finds the cursor outside.
 */
#include "trade/ui/hover_button.h"

#include "platform/ui/sys_colors.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr int kIconSize = 32;

}  // namespace

CHoverButton::CHoverButton()
    : m_clrFace(GetSysColor(COLOR_BTNFACE)),
      m_clrText(GetSysColor(COLOR_WINDOWTEXT)),
      m_clrTextDisabled(GetSysColor(COLOR_GRAYTEXT)),
      m_clrTextHover(GetSysColor(COLOR_HIGHLIGHT)),
      m_clrTextNormal(GetSysColor(COLOR_WINDOWTEXT)) {}

// Both the cursor and the window rectangle are in screen coordinates, so no conversion is needed.
bool CHoverButton::CursorInside() const {
  POINT p;
  CRect r;
  GetCursorPos(&p);
  GetWindowRect(&r);
  return r.PtInRect(p) != FALSE;
}

void CHoverButton::Redraw() {
  if (m_hWnd == 0) return;
  CClientDC dc(this);
  Paint(&dc);
}

// The button's place is converted to the parent's client coordinates, since the copy reads from
// the parent's device context. Without a parent the flag stays false and Paint fills with the face
// colour instead.
void CHoverButton::CaptureBackground() {
  CWnd* parent = GetParent();
  if (parent == nullptr) return;
  CRect client;
  GetClientRect(&client);
  CRect place;
  GetWindowRect(&place);
  parent->ScreenToClient(&place);
  CClientDC parentDC(parent);
  m_dcBackground.CreateCompatibleDC(&parentDC);
  m_bmpBackground.CreateCompatibleBitmap(&parentDC, client.Width(), client.Height());
  m_dcBackground.SelectObject(&m_bmpBackground);
  m_dcBackground.BitBlt(0, 0, client.Width(), client.Height(), &parentDC, place.left, place.top, SRCCOPY);
  m_bBackgroundCaptured = true;
}

LRESULT CHoverButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      if (!m_bBackgroundCaptured) CaptureBackground();
      // TRUE reports the erase as done, so the default handler does not fill the area and cause
      // flicker before Paint.
      return TRUE;
    case WM_MOUSEMOVE:
      // m_bHovering lets only the first move of a visit start the timer and repaint. A move with
      // the left button held does not begin a hover.
      if (!(wParam & MK_LBUTTON) && !m_bHovering && m_bEnabled && IsWindowEnabled()) {
        m_bHovering = true;
        m_nState = HOVER_STATE_HOVER;
        Redraw();
        SetTimer(HOVER_TIMER, HOVER_TIMER_MS);
      }
      break;
    case WM_TIMER:
      if (wParam == HOVER_TIMER) {
        // The button gets no mouse move once the cursor is elsewhere, so the timer polls the
        // position. Leaving resets any state, a pressed one included, and stops the timer.
        if (m_bHovering && !CursorInside()) {
          KillTimer(HOVER_TIMER);
          m_nState = HOVER_STATE_NORMAL;
          m_bHovering = false;
          Redraw();
        }
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      m_nState = HOVER_STATE_PRESSED;
      Redraw();
      break;
    case WM_LBUTTONUP:
      m_nState = HOVER_STATE_RELEASED;
      Redraw();
      break;
    case WM_SETCURSOR:
      if (m_hCursor != nullptr) {
        SetCursor(m_hCursor);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CButton::WindowProc(message, wParam, lParam);
}

void CHoverButton::DrawItem(LPDRAWITEMSTRUCT dis) {
  m_bEnabled = !(dis->itemState & ODS_DISABLED);
  // A disabled button drops its hover or pressed look, so it is drawn with the normal icon and no
  // shift.
  if (!m_bEnabled) m_nState = HOVER_STATE_NORMAL;
  m_bFocused = (dis->itemState & ODS_FOCUS) != 0;
  Paint(dis->pDC);
}

void CHoverButton::Paint(CDC* dc) {
  CRect r;
  if (m_hWnd != 0) {
    GetClientRect(&r);
  }
  const int w = r.Width();
  const int h = r.Height();
  const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);

  if (m_bTransparent && m_bBackgroundCaptured) {
    dc->BitBlt(0, 0, w, h, &m_dcBackground, 0, 0, SRCCOPY);
  } else {
    dc->FillSolidRect(&r, m_clrFace);
  }

  if (!m_bFlat) {
    CRect e = r;
    // Swapping the light and dark colours of the top-left and bottom-right edges turns the raised
    // frame into a sunken one. The second ring lies one pixel further in.
    if (m_nState == HOVER_STATE_PRESSED) {
      dc->Draw3dRect(&e, kBlack, highlight);
      e.DeflateRect(1, 1);
      dc->Draw3dRect(&e, shadow, highlight);
    } else {
      dc->Draw3dRect(&e, highlight, kBlack);
      e.DeflateRect(1, 1);
      dc->Draw3dRect(&e, highlight, shadow);
    }
    if (m_bFocused) {
      CBrush black(kBlack);
      dc->FrameRect(&r, &black);
      CRect inner = r;
      inner.DeflateRect(2, 2);
      dc->FillSolidRect(inner.right - 1, inner.top, 1, inner.Height(), shadow);
      dc->FillSolidRect(inner.left, inner.bottom - 1, inner.Width(), 1, shadow);
      CRect focus = r;
      focus.DeflateRect(4, 4);
      dc->DrawFocusRect(&focus);
    }
  } else if (m_bEnabled) {
    if (m_nState == HOVER_STATE_HOVER || m_nState == HOVER_STATE_RELEASED) {
      dc->Draw3dRect(&r, highlight, shadow);
    } else if (m_nState == HOVER_STATE_PRESSED) {
      dc->Draw3dRect(&r, shadow, highlight);
    }
  }

  // Icon and caption move one pixel right and down together while pressed.
  const int shift = m_nState == HOVER_STATE_PRESSED ? 1 : 0;
  CString caption;
  if (m_hWnd != 0) GetWindowText(caption);
  const HICON icon = !m_bEnabled || m_nState == HOVER_STATE_NORMAL ? m_hIconNormal : m_hIconHover;
  const int iconW = icon != nullptr ? kIconSize : 0;
  const int iconH = icon != nullptr ? kIconSize : 0;
  if (icon != nullptr) {
    // Without a caption the icon is centred whatever the alignment; with one, the left or top
    // alignment pins it to its margin.
    int x = (w - iconW) / 2;
    int y = (h - iconH) / 2;
    if (!caption.IsEmpty() && m_nAlign == HOVER_ALIGN_ICON_LEFT) x = m_nLeftMargin;
    if (!caption.IsEmpty() && m_nAlign == HOVER_ALIGN_ICON_TOP) y = m_nTopMargin;
    dc->DrawIcon(x + shift, y + shift, icon);
  }
  if (caption.IsEmpty()) return;
  const CSize size = dc->GetTextExtent(caption, caption.GetLength());
  int x = (w - size.cx) / 2;
  int y = (h - size.cy) / 2;
  if (icon != nullptr && m_nAlign == HOVER_ALIGN_ICON_LEFT) {
    // The caption is centred in what margin and icon leave. With width 100, margin 5 and a caption
    // of 30: 5 + (100 - 5 - 30 - 32) / 2 + 32 = 53.
    x = m_nLeftMargin + (w - m_nLeftMargin - size.cx - iconW) / 2 + iconW;
  } else if (icon != nullptr && m_nAlign == HOVER_ALIGN_ICON_TOP) {
    y = m_nTopMargin + (h - m_nTopMargin - size.cy - iconH) / 2 + iconH;
  } else if (icon != nullptr && m_nAlign == HOVER_ALIGN_ICON_FIXED) {
    x = y = kIconSize;
  }
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(
      !m_bEnabled ? m_clrTextDisabled
      : (m_nState == HOVER_STATE_NORMAL || m_nState == HOVER_STATE_PRESSED) ? m_clrTextNormal
                                                                             : m_clrTextHover);
  dc->TextOut(x + shift, y + shift, caption, caption.GetLength());
  // The context can be the one DrawItem was handed, so its text colour and mode are put back.
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);
}
