/*
 * Keeps Windows-style scroll numbers for a window's own two bars and for scroll-bar controls, with
 * Qt bars as their display. The numbers live in the window's ScrollState entries; SetScrollInfo
 * limits them and Mirror copies them to the QScrollBar. User actions travel the other way:
 * ConnectScrollBar turns them into WM_HSCROLL or WM_VSCROLL messages, and once a step or a drag
 * has ended it mirrors the stored position again. The thumb therefore stays where the user put it
 * only if the message's receiver sets that position.
 */
#include "platform/ui/scroll_bar.h"

#include "platform/ui/wnd_p.h"

#include <QScrollBar>

#include <algorithm>

namespace {

// The range check keeps SB_BOTH, which names no single bar, from indexing the array. The state
// exists apart from the Qt bar, so numbers can be set before a bar is ever shown.
ScrollState* StateOf(const CWnd* wnd, int nBar) {
  if (wnd == nullptr || wnd->m_pImpl == nullptr || nBar < SB_HORZ || nBar > SB_CTL) return nullptr;
  return &wnd->m_pImpl->scroll[nBar];
}

// The highest position: nMax less the page plus one, never below nMin.
int MaxPos(const ScrollState& s) {
  // With a range of 0 to 99 and a page of 10 the highest position is 99 - 9 = 90, where the page
  // covers 90 to 99. Pages of 0 and 1 both leave nMax itself.
  int page = s.nPage > 0 ? static_cast<int>(s.nPage) - 1 : 0;
  return std::max(s.nMin, s.nMax - page);
}

bool Scrollable(const ScrollState& s) {
  // The range holds nMax - nMin + 1 units: 0 to 99 scrolls with a page of 99 but not with one of
  // 100. The sum is done in long long because a wide range would overflow int.
  return s.nPage == 0 ? s.nMax > s.nMin : static_cast<long long>(s.nMax) - s.nMin + 1 > s.nPage;
}

// Shows the state on the Qt bar without the bar telling anyone.
void Mirror(ScrollState& s) {
  if (!s.bar) return;
  QSignalBlocker block(s.bar);
  s.bar->setRange(s.nMin, MaxPos(s));
  s.bar->setPageStep(std::max(1, static_cast<int>(s.nPage)));
  s.bar->setSingleStep(1);
  s.bar->setValue(s.nPos);
  s.bar->setSliderPosition(s.nPos);
}

// Actions without a Windows code fall to SB_ENDSCROLL, which ConnectScrollBar takes as nothing to
// send.
UINT CodeOf(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    default: return SB_ENDSCROLL;
  }
}

// Where a bar's messages go: a window's own bars to the window, a control to its parent.
void SendScroll(HWND owner, int nBar, UINT code, int pos) {
  CWnd* wnd = CWnd::FromHandle(owner);
  if (wnd == nullptr) return;
  bool vertical = nBar == SB_VERT;
  CWnd* target = wnd;
  LPARAM control = 0;
  // SB_CTL does not tell the direction, so it is read from the control's style. The control's
  // handle goes along in LPARAM, which stays 0 for a window's own bars.
  if (nBar == SB_CTL) {
    target = wnd->GetParent();
    control = static_cast<LPARAM>(owner);
    vertical = (wnd->GetStyle() & SBS_VERT) != 0;
  }
  if (target == nullptr) return;
  // Only the thumb codes carry a position.
  if (code != SB_THUMBTRACK && code != SB_THUMBPOSITION) pos = 0;
  // The message has 16 bits for the position: 70000 arrives as 4464. A handler with a longer range
  // can read the whole value with SIF_TRACKPOS while the thumb is dragged.
  target->SendMessage(vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)), control);
}

}  // namespace

void ConnectScrollBar(QScrollBar* bar, CWnd* wnd, int nBar) {
  // The handlers keep the handle and look the window up again after each message, because the
  // receiver may have destroyed it.
  HWND owner = wnd->GetSafeHwnd();
  QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, owner, nBar](int action) {
    UINT code = CodeOf(action);
    if (code == SB_ENDSCROLL) return;
    // At this signal Qt has moved the slider position but not yet the value. It takes the value
    // from the slider position after the handler returns, so the Mirror below replaces Qt's step
    // with the stored position.
    int pos = bar->sliderPosition();
    if (ScrollState* s = StateOf(CWnd::FromHandle(owner), nBar)) s->nTrackPos = pos;
    SendScroll(owner, nBar, code, pos);
    // During a drag the thumb is left under the mouse. The end code and the mirroring wait for
    // sliderReleased, so a drag sends SB_THUMBTRACK repeatedly, then SB_THUMBPOSITION and
    // SB_ENDSCROLL.
    if (code == SB_THUMBTRACK) return;
    SendScroll(owner, nBar, SB_ENDSCROLL, 0);
    // The bar shows the position the window set, not the one Qt stepped to.
    if (ScrollState* s = StateOf(CWnd::FromHandle(owner), nBar)) Mirror(*s);
  });
  QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [bar, owner, nBar] {
    SendScroll(owner, nBar, SB_THUMBPOSITION, bar->sliderPosition());
    SendScroll(owner, nBar, SB_ENDSCROLL, 0);
    if (ScrollState* s = StateOf(CWnd::FromHandle(owner), nBar)) Mirror(*s);
  });
}

void PlaceScrollBars(CWnd* wnd) {
  QWidget* w = WidgetOf(wnd);
  if (w == nullptr) return;
  ScrollState& h = wnd->m_pImpl->scroll[SB_HORZ];
  ScrollState& v = wnd->m_pImpl->scroll[SB_VERT];
  int width = w->width();
  int height = w->height();
  if (v.bar) {
    // Each bar is shortened by the other's thickness while the other is shown, which leaves the
    // corner free. raise() keeps the bar above the window's child widgets.
    v.bar->setGeometry(width - kScrollBarSize, 0, kScrollBarSize, std::max(0, height - (h.shown ? kScrollBarSize : 0)));
    v.bar->setVisible(v.shown);
    if (v.shown) v.bar->raise();
  }
  if (h.bar) {
    h.bar->setGeometry(0, height - kScrollBarSize, std::max(0, width - (v.shown ? kScrollBarSize : 0)), kScrollBarSize);
    h.bar->setVisible(h.shown);
    if (h.shown) h.bar->raise();
  }
}

void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) {
  if (nBar == SB_BOTH) {
    ShowScrollBar(SB_HORZ, bShow);
    ShowScrollBar(SB_VERT, bShow);
    return;
  }
  ScrollState* s = StateOf(this, static_cast<int>(nBar));
  QWidget* w = WidgetOf(this);
  if (s == nullptr || w == nullptr) return;
  // A control's widget is the bar itself, so there is no client area to adjust.
  if (nBar == SB_CTL) {
    w->setVisible(bShow != FALSE);
    return;
  }
  // SetScrollInfo calls this at each range or page change; without the early return each call
  // would report a size change.
  if (s->shown == (bShow != FALSE)) return;
  s->shown = bShow != FALSE;
  if (!s->bar && s->shown) {
    // Made when first shown and then kept while hidden; the window's widget owns it. Mirror hands
    // it the numbers set before it existed.
    s->bar = new QScrollBar(nBar == SB_VERT ? Qt::Vertical : Qt::Horizontal, w);
    s->bar->setFocusPolicy(Qt::NoFocus);
    ConnectScrollBar(s->bar, this, static_cast<int>(nBar));
    Mirror(*s);
  }
  // The client area changed: the window hears of it as of any other size change.
  SyncWindowSize(this);
  PlaceScrollBars(this);
}

BOOL CWnd::SetScrollInfo(int nBar, LPCSCROLLINFO lpScrollInfo, BOOL) {
  ScrollState* s = StateOf(this, nBar);
  if (s == nullptr || lpScrollInfo == nullptr) return FALSE;
  UINT mask = lpScrollInfo->fMask;
  // The order matters: the page is limited by the new range, and the position by both.
  if (mask & SIF_RANGE) {
    s->nMin = lpScrollInfo->nMin;
    s->nMax = std::max(lpScrollInfo->nMin, lpScrollInfo->nMax);
  }
  if (mask & SIF_PAGE) {
    long long span = static_cast<long long>(s->nMax) - s->nMin + 1;
    // A page is at most the whole range: 200 on a range of 0 to 99 becomes 100, which leaves 0 as
    // the single position.
    s->nPage = static_cast<UINT>(std::min<long long>(lpScrollInfo->nPage, span));
  }
  if (mask & SIF_POS) s->nPos = lpScrollInfo->nPos;
  // Done even without SIF_POS, since a smaller range can leave the old position outside. Position
  // 90 with a new range of 0 to 49 and a page of 10 becomes 40.
  s->nPos = std::clamp(s->nPos, s->nMin, MaxPos(*s));
  Mirror(*s);
  // Setting the position alone never shows or hides a bar. SIF_DISABLENOSCROLL keeps it shown when
  // there is nothing to scroll.
  if (nBar != SB_CTL && (mask & (SIF_RANGE | SIF_PAGE))) {
    bool need = Scrollable(*s);
    if (s->bar) s->bar->setEnabled(need);
    ShowScrollBar(static_cast<UINT>(nBar), need || (mask & SIF_DISABLENOSCROLL) ? TRUE : FALSE);
  }
  return TRUE;
}

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask) const {
  const ScrollState* s = StateOf(this, nBar);
  if (s == nullptr || lpScrollInfo == nullptr) return FALSE;
  // Fields not asked for keep the caller's values, but the caller's own fMask is overwritten by
  // nMask.
  lpScrollInfo->fMask = nMask;
  if (nMask & SIF_RANGE) {
    lpScrollInfo->nMin = s->nMin;
    lpScrollInfo->nMax = s->nMax;
  }
  if (nMask & SIF_PAGE) lpScrollInfo->nPage = s->nPage;
  if (nMask & SIF_POS) lpScrollInfo->nPos = s->nPos;
  if (nMask & SIF_TRACKPOS) lpScrollInfo->nTrackPos = s->nTrackPos;
  return TRUE;
}

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) {
  // Read first, as SetScrollInfo replaces it; the new position is limited there, so it may differ
  // from nPos.
  int old = GetScrollPos(nBar);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, nPos, 0};
  SetScrollInfo(nBar, &si, bRedraw);
  return old;
}

int CWnd::GetScrollPos(int nBar) const {
  const ScrollState* s = StateOf(this, nBar);
  return s ? s->nPos : 0;
}

void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
  SetScrollInfo(nBar, &si, bRedraw);
}

void CWnd::GetScrollRange(int nBar, int* lpMinPos, int* lpMaxPos) const {
  const ScrollState* s = StateOf(this, nBar);
  if (lpMinPos) *lpMinPos = s ? s->nMin : 0;
  if (lpMaxPos) *lpMaxPos = s ? s->nMax : 0;
}

IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  QWidget* parent = ClientWidgetOf(pParentWnd);
  if (parent == nullptr || m_hWnd != 0) return FALSE;
  auto* bar = new QScrollBar(dwStyle & SBS_VERT ? Qt::Vertical : Qt::Horizontal, parent);
  bar->setFocusPolicy(Qt::NoFocus);
  if (m_pImpl == nullptr) m_pImpl = new CWndImpl;
  ScrollState& s = m_pImpl->scroll[SB_CTL];
  // Set up before Attach, so the numbers start fresh even when the object already had a CWndImpl.
  s = ScrollState{};
  s.bar = bar;
  s.shown = true;
  if (!WndAccess::Attach(this, bar, 0, dwStyle | WS_CHILD, rect, nID, nullptr, nullptr)) return FALSE;
  // Must follow Attach, because ConnectScrollBar reads the window handle.
  ConnectScrollBar(bar, this, SB_CTL);
  Mirror(m_pImpl->scroll[SB_CTL]);
  return TRUE;
}

int CScrollBar::GetScrollLimit() const {
  const ScrollState* s = StateOf(this, SB_CTL);
  return s ? MaxPos(*s) : 0;
}
