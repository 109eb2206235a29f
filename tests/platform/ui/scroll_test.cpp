/*
 * Checks scroll bars in three forms: those a window owns, the separate control, and those a scroll
 * view manages from its page size. User actions are imitated on the Qt bar or sent as scroll
 * messages, and the host window records what it hears without reacting. That separates what the
 * bar reports from what the window decides, because a bar may move only when its window sets the
 * position. The scroll view, by contrast, handles the messages itself and shifts its drawing.
 */
#include "platform/ui/recording_dc.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/wnd_p.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The control field is 0 when the message comes from a window's own bar and holds the bar's handle
// when it comes from a CScrollBar.
struct ScrollMessage {
  UINT message, code, pos;
  HWND control;
  bool operator==(const ScrollMessage&) const = default;
};

class CScrollHost : public CWnd {
 public:
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    got.push_back({WM_HSCROLL, nSBCode, nPos, pScrollBar ? pScrollBar->GetSafeHwnd() : 0});
  }
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    got.push_back({WM_VSCROLL, nSBCode, nPos, pScrollBar ? pScrollBar->GetSafeHwnd() : 0});
  }
  void OnSize(UINT, int cx, int cy) { sizes.push_back(CSize(cx, cy)); }
  std::vector<ScrollMessage> got;
  std::vector<CSize> sizes;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CScrollHost, CWnd)
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_SIZE()
END_MESSAGE_MAP()

QScrollBar* BarOf(CWnd& wnd, int nBar) { return wnd.m_pImpl->scroll[nBar].bar.data(); }

class CPageView : public CScrollView {
 public:
  void OnDraw(CDC* pDC) override {
    CRect r(100, 100, 110, 110);
    pDC->LPtoDP(&r);
    drawnAt.push_back(r.TopLeft());
  }
  std::vector<CPoint> drawnAt;
};

}  // namespace

TEST(WindowScrollBars, ShowingABarShrinksTheClientAndSendsTheSize) {
  CScrollHost w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "w", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
  // Drops the sizes reported during creation, so what is found later comes from showing the bar.
  w.sizes.clear();
  w.ShowScrollBar(SB_VERT, TRUE);
  CRect client;
  w.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 200 - GetSystemMetrics(SM_CXVSCROLL), 100));
  ASSERT_FALSE(w.sizes.empty());
  EXPECT_EQ(w.sizes.back(), CSize(183, 100));

  // A range with nothing to scroll hides the bar; SIF_DISABLENOSCROLL keeps it.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 100, 0, 0};
  // The range 0 to 99 has 100 units and the page shows 100 of them, so there is nothing left to
  // scroll.
  w.SetScrollInfo(SB_VERT, &si);
  w.GetClientRect(&client);
  EXPECT_EQ(client.Width(), 200);
  si.fMask |= SIF_DISABLENOSCROLL;
  w.SetScrollInfo(SB_VERT, &si);
  w.GetClientRect(&client);
  EXPECT_EQ(client.Width(), 183);

  CScrollHost styled;
  ASSERT_TRUE(styled.CreateEx(0, nullptr, "s", WS_POPUP | WS_HSCROLL, CRect(0, 0, 200, 100), nullptr, 0));
  styled.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 200, 100 - GetSystemMetrics(SM_CYHSCROLL))) << "WS_HSCROLL starts with the bar";
  // The child left over by the bars takes the client area that the scroll bar leaves.
  CWnd inner;
  ASSERT_TRUE(inner.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 10, 10), &styled, AFX_IDW_PANE_FIRST));
  // No control bars exist here, so the pane gets the whole client area, already reduced by the
  // scroll bar's height.
  styled.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
  inner.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 200, 100 - GetSystemMetrics(SM_CYHSCROLL)));
  styled.DestroyWindow();
  w.DestroyWindow();
}

TEST(WindowScrollBars, PositionIsClampedAndTheBarMovesOnlyWhenTheWindowSetsIt) {
  CScrollHost w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "w", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 500, 0};
  w.SetScrollInfo(SB_HORZ, &si);
  // The position asked for is 500; the highest allowed is 99 - 10 + 1 = 90.
  EXPECT_EQ(w.GetScrollPos(SB_HORZ), 90) << "at most nMax - nPage + 1";
  // SetScrollPos returns the position before the call, while the new one, -5, is clamped to 0.
  EXPECT_EQ(w.SetScrollPos(SB_HORZ, -5), 90);
  EXPECT_EQ(w.GetScrollPos(SB_HORZ), 0);
  SCROLLINFO out{sizeof out, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(w.GetScrollInfo(SB_HORZ, &out));
  EXPECT_EQ(out.nMax, 99);
  EXPECT_EQ(out.nPage, 10u);

  QScrollBar* bar = BarOf(w, SB_HORZ);
  ASSERT_NE(bar, nullptr);
  // Each action stands for one user step and must give its own code followed by SB_ENDSCROLL. The
  // host never sets a position, so the bar has to return to 0 each time.
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  std::vector<ScrollMessage> want = {{WM_HSCROLL, SB_LINERIGHT, 0, 0}, {WM_HSCROLL, SB_ENDSCROLL, 0, 0},
                                     {WM_HSCROLL, SB_PAGELEFT, 0, 0},  {WM_HSCROLL, SB_ENDSCROLL, 0, 0},
                                     {WM_HSCROLL, SB_RIGHT, 0, 0},     {WM_HSCROLL, SB_ENDSCROLL, 0, 0}};
  EXPECT_EQ(w.got, want) << "only thumb codes carry a position";
  EXPECT_EQ(w.GetScrollPos(SB_HORZ), 0);
  EXPECT_EQ(bar->value(), 0) << "the bar stays where the window left it";
  w.got.clear();
  bar->setSliderDown(true);
  bar->setSliderPosition(37);
  bar->setSliderDown(false);
  ASSERT_GE(w.got.size(), 2u);
  EXPECT_EQ(w.got.front(), (ScrollMessage{WM_HSCROLL, SB_THUMBTRACK, 37, 0}));
  // The position message is next to last because SB_ENDSCROLL closes the drag; tracking messages
  // may come more than once before it.
  EXPECT_EQ(w.got[w.got.size() - 2], (ScrollMessage{WM_HSCROLL, SB_THUMBPOSITION, 37, 0}));
  w.DestroyWindow();
}

TEST(CScrollBarControl, TellsItsParentWithItsOwnHandle) {
  CScrollHost parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
  CScrollBar bar;
  ASSERT_TRUE(bar.Create(SBS_VERT | WS_VISIBLE, CRect(180, 0, 197, 100), &parent, 77));
  bar.SetScrollRange(0, 50);
  bar.SetScrollPos(20);
  EXPECT_EQ(bar.GetScrollPos(), 20);
  EXPECT_EQ(bar.GetScrollLimit(), 50);
  auto* q = qobject_cast<QScrollBar*>(WidgetOf(&bar));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->orientation(), Qt::Vertical);
  q->triggerAction(QAbstractSlider::SliderSingleStepSub);
  ASSERT_GE(parent.got.size(), 1u);
  EXPECT_EQ(parent.got[0], (ScrollMessage{WM_VSCROLL, SB_LINEUP, 0, bar.GetSafeHwnd()}));
  // Still 20, because the parent only records the message and sets nothing.
  EXPECT_EQ(bar.GetScrollPos(), 20);
  parent.DestroyWindow();
}

TEST(CScrollView, NoBarsWhileThePageIsTheClientSizeAndDrawingFollowsTheScroll) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
  auto* view = new CPageView;
  CCreateContext context;
  ASSERT_TRUE(view->Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 300, 200), &host, AFX_IDW_PANE_FIRST, &context));
  CRect client;
  view->GetClientRect(&client);
  view->SetScrollSizes(MM_TEXT, client.Size());
  view->GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 300, 200)) << "a page the size of the client has no bars";
  // FALSE means that nothing moved: the page has no room to scroll.
  EXPECT_FALSE(view->OnScrollBy(CSize(0, 10)));

  // The arguments are the total size, the page step and the line step. A height of 1000 needs the
  // vertical bar, which leaves less than 300 in width and so brings in the horizontal one.
  view->SetScrollSizes(MM_TEXT, CSize(300, 1000), CSize(100, 100), CSize(10, 10));
  view->GetClientRect(&client);
  EXPECT_EQ(client.Width(), 300 - GetSystemMetrics(SM_CXVSCROLL)) << "only the vertical bar is needed...";
  EXPECT_EQ(client.Height(), 200 - GetSystemMetrics(SM_CYHSCROLL)) << "...until it narrows the page's width";

  view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  // One line of 10 and one page of 100 add up to 110.
  EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 110));
  view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
  EXPECT_EQ(view->GetScrollPosition().y, 1000 - client.Height());
  view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), 0);
  EXPECT_EQ(view->GetScrollPosition().y, 40);

  CRecordingDC dc;
  view->OnPrepareDC(&dc);
  CRect r(100, 100, 110, 110);
  dc.LPtoDP(&r);
  // The view stands at 40 after the thumb message, so logical y 100 lands on device y 60, while x
  // is not scrolled.
  EXPECT_EQ(r.TopLeft(), CPoint(100, 60)) << "the page is drawn shifted by the scroll position";

  // Without step sizes and with a page smaller than the client, both bars go and the old offset of
  // 40 must not remain.
  view->SetScrollSizes(MM_TEXT, CSize(100, 100));
  view->GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 300, 200));
  EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0)) << "a page that fits scrolls back home";
  host.DestroyWindow();
}
