/*
 * Draws a single text in a rectangle, either bare or on a filled and framed strip that can be
 * hidden. Changing the text or the visibility only invalidates the object; the pixels change at
 * the next Draw. Both Draw methods share one clip test and take their colours from the scheme each
 * time, so a new scheme needs no update here.
 */
#include "pages/draw_title.h"

#include "core/sys_control.h"
#include "pages/dc_scope.h"
#include "platform/ui/dc.h"

IMPLEMENT_DYNAMIC(CDrawTitle, CDrawObj)
IMPLEMENT_DYNAMIC(CTitleStrip, CDrawTitle)

namespace {

constexpr uint32_t kTitleTextColor = 33;
constexpr uint32_t kStripBackColor = 1;
constexpr uint32_t kStripFrameColor = 36;

}  // namespace

CDrawTitle::CDrawTitle(const RECT& position, const char* text, CFont* font, int format)
    : CDrawObj(position), m_strText(text ? text : ""), m_nFormat(format), m_hFont(font) {}

void CDrawTitle::SetText(const char* text, CBasePageView* view) {
  m_strText = text ? text : "";
  Invalidate(view);
}

bool CDrawTitle::OutsideClip(const RECT* clip) const {
  // With DT_NOCLIP the text may run past m_position, so the rectangle cannot prove that nothing
  // shows.
  if (clip == nullptr || (m_nFormat & DT_NOCLIP)) return false;
  CRect overlap;
  return !overlap.IntersectRect(&m_position, clip);
}

void CDrawTitle::Draw(CDC* pDC, const RECT* clip) {
  if (OutsideClip(clip)) return;
  DCScope scope(pDC);
  if (m_hFont != nullptr) pDC->SelectObject(m_hFont);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(GetSchemeColor(kTitleTextColor));
  // DrawText gets a copy, as some formats write to the rectangle.
  CRect r(m_position);
  pDC->DrawText(m_strText, &r, static_cast<UINT>(m_nFormat));
}

CTitleStrip::CTitleStrip(const RECT& position, const char* text, CFont* font, int format)
    : CDrawTitle(position, text, font, format) {}

void CTitleStrip::SetVisible(int visible, CBasePageView* view) {
  m_bVisible = visible;
  Invalidate(view);
}

void CTitleStrip::Draw(CDC* pDC, const RECT* clip) {
  if (!m_bVisible || OutsideClip(clip)) return;
  // Declared before the scope, so it is destroyed after it.
  CPen pen(PS_SOLID, 1, GetSchemeColor(kStripFrameColor));
  DCScope scope(pDC);
  pDC->FillSolidRect(&m_position, GetSchemeColor(kStripBackColor));
  pDC->SelectObject(&pen);
  pDC->SelectStockObject(NULL_BRUSH);
  pDC->Rectangle(&m_position);
  if (m_hFont != nullptr) pDC->SelectObject(m_hFont);
  pDC->SetTextColor(GetSchemeColor(kTitleTextColor));
  CRect inner(m_position);
  // Keeps the text off the one-pixel frame.
  inner.DeflateRect(1, 1);
  pDC->DrawText(m_strText, &inner, static_cast<UINT>(m_nFormat));
}
