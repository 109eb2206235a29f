/*
 * Shows a page larger than the client area by shifting the viewport origin. SetScrollSizes stores
 * the sizes, and UpdateBars works out from them and the client size which bars are needed. Bar
 * messages, the wheel and ScrollToPosition all end in OnScrollBy, which limits the move and sets
 * the position. That position is kept in the bars' scroll state, not in a member, and OnPrepareDC
 * reads it back for drawing.
 */
#include "platform/ui/scroll_view.h"

#include "platform/ui/dc.h"
#include "platform/ui/print.h"
#include "platform/ui/wnd_p.h"

#include <algorithm>

const SIZE CScrollView::sizeDefault = {0, 0};

IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine) {
  // Every page of the program is in pixels; another mode is taken as MM_TEXT.
  (void)nMapMode;
  m_nMapMode = MM_TEXT;
  m_totalLog = CSize(std::max(0, static_cast<int>(sizeTotal.cx)), std::max(0, static_cast<int>(sizeTotal.cy)));
  m_totalDev = m_totalLog;
  // A size counts as given once either part is nonzero. By default a total of 1000 gives a page of
  // 100 and a line of 10.
  m_pageDev = sizePage.cx || sizePage.cy ? CSize(sizePage) : CSize(m_totalDev.cx / 10, m_totalDev.cy / 10);
  m_lineDev = sizeLine.cx || sizeLine.cy ? CSize(sizeLine) : CSize(m_pageDev.cx / 10, m_pageDev.cy / 10);
  // A small page would round to a line of 0, as 50 gives 5 and then 0, and the arrows would not
  // move.
  m_lineDev.cx = std::max(1, static_cast<int>(m_lineDev.cx));
  m_lineDev.cy = std::max(1, static_cast<int>(m_lineDev.cy));
  // Before the window exists the sizes are just stored; OnSize applies them later.
  if (m_hWnd != 0) {
    UpdateBars();
    Invalidate(TRUE);
  }
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const {
  nMapMode = m_nMapMode;
  sizeTotal = m_totalDev;
  sizePage = m_pageDev;
  sizeLine = m_lineDev;
}

CPoint CScrollView::GetDeviceScrollPosition() const { return CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT)); }

CPoint CScrollView::GetScrollPosition() const { return GetDeviceScrollPosition(); }

void CScrollView::ScrollToPosition(POINT pt) {
  CPoint now = GetDeviceScrollPosition();
  // The target is passed on as a distance, so a point outside the page stops at its edge.
  OnScrollBy(CSize(pt.x - now.x, pt.y - now.y), TRUE);
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
  if (pDC && pInfo == nullptr && !pDC->IsPrinting()) {
    pDC->SetMapMode(MM_TEXT);
    CPoint pos = GetDeviceScrollPosition();
    // Negative, so that the page point at the scroll position falls on the client's corner:
    // scrolled down by 300, logical y 300 is drawn at 0.
    pDC->SetViewportOrg(-pos.x, -pos.y);
  }
  CView::OnPrepareDC(pDC, pInfo);
}

void CScrollView::UpdateBars() {
  // Showing or hiding a bar below changes the client size, which can bring OnSize and this method
  // in again; the flag ends that inner call.
  if (m_nMapMode == 0 || m_bInsideUpdate || m_pImpl == nullptr) return;
  m_bInsideUpdate = true;
  HWND self = m_hWnd;
  // The room the client would have without bars decides which bars are needed.
  CRect client;
  GetClientRect(&client);
  int cx = client.Width() + (m_pImpl->scroll[SB_VERT].shown ? kScrollBarSize : 0);
  int cy = client.Height() + (m_pImpl->scroll[SB_HORZ].shown ? kScrollBarSize : 0);
  bool needH = m_totalDev.cx > cx;
  bool needV = m_totalDev.cy > cy;
  // A bar takes room from the other direction. A page exactly as high as the client but wider
  // needs the horizontal bar, and that bar's height then makes the vertical one necessary.
  if (needH && !needV) needV = m_totalDev.cy > cy - kScrollBarSize;
  if (needV && !needH) needH = m_totalDev.cx > cx - kScrollBarSize;
  int viewX = cx - (needV ? kScrollBarSize : 0);
  int viewY = cy - (needH ? kScrollBarSize : 0);
  CPoint before = GetDeviceScrollPosition();
  // A total of 500 in a view of 200 gives the range 0 to 499, page 200 and highest position 300. A
  // direction that needs no bar gets a page as large as the total, which makes SetScrollInfo hide
  // its bar, and position 0.
  SCROLLINFO h{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, static_cast<int>(m_totalDev.cx) - 1),
               static_cast<UINT>(needH ? std::max(viewX, 0) : std::max(m_totalDev.cx, 1)), needH ? before.x : 0, 0};
  SCROLLINFO v{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, static_cast<int>(m_totalDev.cy) - 1),
               static_cast<UINT>(needV ? std::max(viewY, 0) : std::max(m_totalDev.cy, 1)), needV ? before.y : 0, 0};
  SetScrollInfo(SB_HORZ, &h, TRUE);
  // The size handlers run by the first call may destroy the window, so the saved handle is tested
  // before going on.
  if (IsWindow(self)) SetScrollInfo(SB_VERT, &v, TRUE);
  // A larger client lowers the highest position and can pull the page back, so the drawing must
  // follow.
  if (IsWindow(self) && GetDeviceScrollPosition() != before) Invalidate(TRUE);
  m_bInsideUpdate = false;
}

BOOL CScrollView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll) {
  CPoint pos = GetDeviceScrollPosition();
  CSize by(0, 0);
  auto step = [&](UINT code, int now, int page, int line, int max) {
    switch (code) {
      case SB_TOP: return -now;
      case SB_BOTTOM: return max - now;
      case SB_LINEUP: return -line;
      case SB_LINEDOWN: return line;
      case SB_PAGEUP: return -page;
      case SB_PAGEDOWN: return page;
      case SB_THUMBTRACK:
      // Thumb codes carry a place, not a distance: 120 while at 100 becomes a step of 20.
      case SB_THUMBPOSITION: return static_cast<int>(nPos) - now;
      default: return 0;
    }
  };
  int maxX = std::max(0, static_cast<int>(m_totalDev.cx) - static_cast<int>(m_pImpl ? m_pImpl->scroll[SB_HORZ].nPage : 0));
  int maxY = std::max(0, static_cast<int>(m_totalDev.cy) - static_cast<int>(m_pImpl ? m_pImpl->scroll[SB_VERT].nPage : 0));
  // OnVScroll packs SB_LINEDOWN as 0x01FF: the low byte 0xFF leaves the horizontal direction
  // alone, the high byte 1 is the vertical code.
  UINT hCode = LOBYTE(nScrollCode);
  UINT vCode = HIBYTE(nScrollCode);
  if (hCode != 0xFF) by.cx = step(hCode, pos.x, m_pageDev.cx, m_lineDev.cx, maxX);
  if (vCode != 0xFF) by.cy = step(vCode, pos.y, m_pageDev.cy, m_lineDev.cy, maxY);
  return OnScrollBy(by, bDoScroll);
}

BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll) {
  if (m_pImpl == nullptr) return FALSE;
  CPoint pos = GetDeviceScrollPosition();
  auto clampTo = [](int now, int by, const ScrollState& s, bool shown) {
    if (!shown) return 0;
    int page = s.nPage > 0 ? static_cast<int>(s.nPage) - 1 : 0;
    int max = std::max(s.nMin, s.nMax - page);
    // Gives the distance that is really left: at 290 of at most 300 a step of 100 becomes 10, and
    // at 300 it becomes 0.
    return std::clamp(now + by, s.nMin, max) - now;
  };
  int dx = clampTo(pos.x, sizeScroll.cx, m_pImpl->scroll[SB_HORZ], m_pImpl->scroll[SB_HORZ].shown);
  int dy = clampTo(pos.y, sizeScroll.cy, m_pImpl->scroll[SB_VERT], m_pImpl->scroll[SB_VERT].shown);
  if (dx == 0 && dy == 0) return FALSE;
  // With bDoScroll FALSE the result only tells whether a move is possible.
  if (bDoScroll) {
    if (dx) SetScrollPos(SB_HORZ, pos.x + dx);
    if (dy) SetScrollPos(SB_VERT, pos.y + dy);
    Invalidate(TRUE);
  }
  return TRUE;
}

void CScrollView::OnSize(UINT, int, int) { UpdateBars(); }

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  // A non-null pScrollBar is a child control's message, which must not move the page.
  if (pScrollBar == nullptr) OnScroll(MAKEWORD(static_cast<BYTE>(nSBCode), 0xFF), nPos);
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  if (pScrollBar == nullptr) OnScroll(MAKEWORD(0xFF, static_cast<BYTE>(nSBCode)), nPos);
}

BOOL CScrollView::OnMouseWheel(UINT, short zDelta, CPoint) {
  if (m_pImpl == nullptr || !m_pImpl->scroll[SB_VERT].shown) return FALSE;
  // Three lines a notch, as Windows scrolls by default.
  return OnScrollBy(CSize(0, -zDelta * 3 * m_lineDev.cy / WHEEL_DELTA), TRUE);
}
