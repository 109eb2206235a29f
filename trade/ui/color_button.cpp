/*
 * Paints a push button by hand from the colours it stores. DrawItem lays down the face, then the
 * border, the caption and last the focus frame, each over the one before, with the item state
 * choosing colours and offsets. The constructor takes its colours from the system, and SetColors
 * replaces text and face and asks for a repaint.
 */
#include "trade/ui/color_button.h"

#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/sys_colors.h"

namespace {

constexpr COLORREF kEngravedLight = RGB(255, 255, 255);
constexpr COLORREF kEngravedDark = RGB(128, 128, 128);

void Frame(CDC* dc, const CRect& r, COLORREF color) {
  CBrush brush(color);
  dc->FrameRect(&r, &brush);
}

void Caption(CDC* dc, const CString& text, CRect r, int dx, int dy, COLORREF color) {
  r.OffsetRect(dx, dy);
  dc->SetTextColor(color);
  dc->DrawText(text, text.GetLength(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace

CColorButton::CColorButton()
    : m_clrText(GetSysColor(COLOR_BTNTEXT)),
      m_clrFace(GetSysColor(COLOR_BTNFACE)),
      m_clrFaceDisabled(GetSysColor(COLOR_BTNFACE)),
      m_clrLight(GetSysColor(COLOR_3DLIGHT)),
      m_clrHighlight(GetSysColor(COLOR_BTNHIGHLIGHT)),
      m_clrShadow(GetSysColor(COLOR_BTNSHADOW)),
      m_clrDarkShadow(GetSysColor(COLOR_3DDKSHADOW)) {}

// The disabled face is reset on every call, even with both KEEP flags. Before the window exists
// the colours are just stored for the first paint.
void CColorButton::SetColors(COLORREF text, COLORREF face, UINT flags) {
  if (!(flags & COLOR_BUTTON_KEEP_TEXT)) m_clrText = text;
  if (!(flags & COLOR_BUTTON_KEEP_FACE)) m_clrFace = face;
  m_clrFaceDisabled = GetSysColor(COLOR_BTNFACE);
  if (m_hWnd != 0) Invalidate();
}

void CColorButton::DrawItem(LPDRAWITEMSTRUCT dis) {
  CDC* dc = dis->pDC;
  char caption[COLOR_BUTTON_CAPTION_MAX + 1] = {};
  if (m_hWnd != 0) GetWindowText(caption, sizeof caption);
  const CString text(caption);
  const bool disabled = (dis->itemState & ODS_DISABLED) != 0;
  const bool pressed = (dis->itemState & ODS_SELECTED) != 0;
  const CRect item(dis->rcItem);

  dc->FillSolidRect(&item, disabled ? m_clrFaceDisabled : m_clrFace);
  CRect edge = item;
  if (pressed) {
    Frame(dc, edge, m_clrDarkShadow);
    edge.DeflateRect(1, 1);
    Frame(dc, edge, m_clrShadow);
  } else {
    // The black frame takes the outermost pixel, so the raised edges move in by one on a focused
    // or default button.
    if (dis->itemState & (ODS_FOCUS | ODS_DEFAULT)) {
      Frame(dc, edge, RGB(0, 0, 0));
      edge.DeflateRect(1, 1);
    }
    dc->Draw3dRect(&edge, m_clrHighlight, m_clrDarkShadow);
    edge.DeflateRect(1, 1);
    dc->Draw3dRect(&edge, m_clrLight, m_clrShadow);
  }

  CRect box = item;
  // With this shift down, the caption lands at -1,0 when up and at 1,2 when pressed.
  box.OffsetRect(0, 1);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->GetTextColor();
  if (disabled) {
    // The light copy goes first so that the dark one covers it where they cross, which makes the
    // text look engraved.
    Caption(dc, text, box, 1, 1, kEngravedLight);
    Caption(dc, text, box, -1, -1, kEngravedDark);
  } else {
    Caption(dc, text, box, pressed ? 1 : -1, pressed ? 1 : -1, m_clrText);
  }
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);

  if (dis->itemState & ODS_FOCUS) {
    CRect focus = item;
    focus.DeflateRect(4, 4);
    dc->DrawFocusRect(&focus);
  }
}
