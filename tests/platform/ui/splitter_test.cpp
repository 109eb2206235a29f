/*
 * Drives CSplitterWnd through window messages and checks sizes, pane rectangles, pixels and view
 * activation. Most tests share a 300 by 200 host window; ideal sizes are set first, RecalcLayout
 * turns them into positions, and the expected numbers follow from the gap and border constants. A
 * drag is a press, a move and a release sent synchronously, so its effect can be read right after
 * each message. Small subclasses widen the hit test or record calls to virtual members. Each
 * splitter is destroyed inside its test, before its host or frame.
 */
#include "platform/ui/recording_dc.h"
#include "platform/ui/splitter.h"
#include "platform/ui/wnd_p.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The splitter makes panes from a runtime class, so the view must be dynamically creatable.
class CPaneView : public CView {
  DECLARE_DYNCREATE(CPaneView)
};
IMPLEMENT_DYNCREATE(CPaneView, CView)

LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// The geometry the defaults give: 6-pixel gaps, 2-pixel borders around every pane.
constexpr int kGap = 6;
constexpr int kBorder = 2;

// A splitter that, like the program's nested one, adds a column from a strip at its right edge
// and records what the base asks of its virtual members.
class CEdgeSplitter : public CSplitterWnd {
 public:
  int HitTest(CPoint pt) const override {
    CRect inside;
    GetInsideRect(inside);
    // With the inside rectangle ending at 300 the strip starts at 296, so a press at 298 falls in
    // it. Once the maximum number of columns exists the strip gives way to the base's hit test.
    if (pt.x >= inside.right - 4 && m_nCols < m_nMaxCols) return hSplitterBox;
    return CSplitterWnd::HitTest(pt);
  }
  void SetSplitCursor(int ht) override {
    cursors.push_back(ht);
    CSplitterWnd::SetSplitCursor(ht);
  }
  void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect) override {
    // Bars and other parts are passed on unrecorded, so the size of this list is the number of
    // borders drawn.
    if (nType == splitBorder) borders.push_back(rect);
    CSplitterWnd::OnDrawSplitter(pDC, nType, rect);
  }
  using CSplitterWnd::DrawAllSplitBars;
  std::vector<int> cursors;
  std::vector<CRect> borders;
};

class SplitterTest : public ::testing::Test {
 protected:
  // The expected sizes in the fixture's tests derive from this 300 by 200 client area. A popup has
  // no frame here to take anything off it.
  void SetUp() override { ASSERT_TRUE(host_.CreateEx(0, nullptr, "host", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0)); }
  void TearDown() override { host_.DestroyWindow(); }

  // Goes through screen coordinates to give a pane's rectangle in the splitter's own client
  // coordinates, where the expected values are reckoned. A missing pane gives an empty rectangle.
  CRect PaneRect(CSplitterWnd& s, int row, int col) {
    CWnd* pane = s.GetPane(row, col);
    if (pane == nullptr) return CRect();
    CRect r;
    pane->GetWindowRect(&r);
    s.ScreenToClient(&r);
    return r;
  }

  CWnd host_;
};

}  // namespace

TEST_F(SplitterTest, StaticGridPlacesPanesByIdealSizesAndTheLastTakesTheRest) {
  CSplitterWnd s;
  ASSERT_TRUE(s.CreateStatic(&host_, 2, 2));
  CCreateContext context;
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 2; ++col) ASSERT_TRUE(s.CreateView(row, col, RUNTIME_CLASS(CPaneView), CSize(10, 10), &context));
  }
  EXPECT_FALSE(s.CreateView(0, 0, RUNTIME_CLASS(CPaneView), CSize(10, 10), &context)) << "the place is taken";
  s.SetColumnInfo(0, 100, 10);
  s.SetRowInfo(0, 50, 10);
  // The ideal sizes are placed by this call, so it has to come before any size or rectangle is
  // read.
  s.RecalcLayout();

  int cx = 0, cxMin = 0, cy = 0, cyMin = 0;
  s.GetColumnInfo(1, cx, cxMin);
  s.GetRowInfo(1, cy, cyMin);
  // Two panes across have four borders and one gap between them: 300 - 100 - 6 - 8 = 186. Down,
  // 200 - 50 - 6 - 8 = 136.
  EXPECT_EQ(cx, 300 - 100 - kGap - 4 * kBorder);
  EXPECT_EQ(cy, 200 - 50 - kGap - 4 * kBorder);
  s.GetColumnInfo(0, cx, cxMin);
  EXPECT_EQ(cx, 100);
  EXPECT_EQ(cxMin, 10);
  EXPECT_EQ(PaneRect(s, 0, 0), CRect(kBorder, kBorder, kBorder + 100, kBorder + 50));
  // This is 100 + 4 + 6 + 2 = 112. The pane ends at 298, and 298 - 112 is again the 186 found
  // above.
  int left1 = 100 + 2 * kBorder + kGap + kBorder;
  EXPECT_EQ(PaneRect(s, 1, 1).left, left1);
  EXPECT_EQ(PaneRect(s, 1, 1).right, 300 - kBorder);

  // Pane ids advance by 16 for a row and by 1 for a column, so place (1, 1) is 16 + 1 = 17 past
  // the first.
  EXPECT_EQ(s.IdFromRowCol(1, 1), static_cast<int>(AFX_IDW_PANE_FIRST) + 17);
  EXPECT_EQ(s.GetPane(1, 0)->GetDlgCtrlID(), AFX_IDW_PANE_FIRST + 16);
  int row = -1, col = -1;
  EXPECT_TRUE(s.IsChildPane(s.GetPane(1, 0), &row, &col));
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 0);
  EXPECT_FALSE(s.IsChildPane(&host_, &row, &col));

  // A ideal size larger than the room leaves the last column nothing, never less.
  s.SetColumnInfo(0, 1000, 10);
  s.RecalcLayout();
  s.GetColumnInfo(1, cx, cxMin);
  EXPECT_EQ(cx, 0);
  s.DestroyWindow();
}

TEST_F(SplitterTest, HitTestNamesBarsAndTheirCrossing) {
  CEdgeSplitter s;
  // No views are created here: the hit test works from the row and column sizes alone.
  ASSERT_TRUE(s.CreateStatic(&host_, 2, 3));
  s.SetColumnInfo(0, 60, 10);
  s.SetColumnInfo(1, 60, 10);
  s.SetRowInfo(0, 80, 10);
  s.RecalcLayout();
  int bar0 = 60 + 2 * kBorder;                       // first column bar starts here
  int bar1 = bar0 + kGap + 60 + 2 * kBorder;         // the second
  int rowBar = 80 + 2 * kBorder;
  // The bars start at x = 64 and x = 134 and the row bar at y = 84, each 6 pixels thick. So x = 69
  // is the last pixel of the first bar and x = 70 is already outside it. At (134, 87) the second
  // column bar meets the row bar, which gives the crossing code plus one.
  struct Case {
    int x, y, ht;
  } cases[] = {
      {10, 10, CSplitterWnd::noHit},
      {bar0, 10, CSplitterWnd::hSplitterBar1},
      {bar0 + kGap - 1, 150, CSplitterWnd::hSplitterBar1},
      {bar0 + kGap, 10, CSplitterWnd::noHit},
      {bar1 + 2, 10, CSplitterWnd::hSplitterBar1 + 1},
      {10, rowBar, CSplitterWnd::vSplitterBar1},
      {bar1, rowBar + 3, CSplitterWnd::splitterIntersection1 + 1 + 15 * 0},
      {-1, 10, CSplitterWnd::noHit},
  };
  for (const Case& c : cases) {
    // A move with no button down makes the splitter ask for a cursor, which exposes the hit code
    // it found at that point.
    s.SendMessage(WM_MOUSEMOVE, 0, At(c.x, c.y));
    ASSERT_FALSE(s.cursors.empty());
    EXPECT_EQ(s.cursors.back(), c.ht) << c.x << "," << c.y << ": the base asks the override's cursor for its hit";
  }
  s.DestroyWindow();
}

TEST_F(SplitterTest, DraggingABarMovesAnXorTrackerAndResizesOnRelease) {
  CSplitterWnd s;
  ASSERT_TRUE(s.CreateStatic(&host_, 1, 2));
  CCreateContext context;
  for (int col = 0; col < 2; ++col) ASSERT_TRUE(s.CreateView(0, col, RUNTIME_CLASS(CPaneView), CSize(10, 10), &context));
  s.SetColumnInfo(0, 100, 10);
  s.RecalcLayout();
  // Paints first, so that the two pixels read below are those of a finished window.
  s.UpdateWindow();
  int bar = 100 + 2 * kBorder;
  CClientDC dc(&s);
  COLORREF before = dc.GetPixel(bar + 1, 50);
  COLORREF farBefore = dc.GetPixel(bar + 41, 50);

  // The bar starts at 104, so the press is at 105, one pixel inside it. The pixel at 145 lies
  // where the tracker will be after a move of 40.
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(bar + 1, 50));
  EXPECT_EQ(CWnd::GetCapture(), &s);
  EXPECT_NE(dc.GetPixel(bar + 1, 50), before) << "the tracker is inverted over the bar";
  // The y coordinate changes too, from 50 to 60, and must have no influence on a column bar.
  // Inverting the same pixels twice gives back the old colours, which is how the tracker leaves
  // its former place.
  s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(bar + 41, 60));
  EXPECT_EQ(dc.GetPixel(bar + 1, 50), before) << "moving it restores the old place";
  EXPECT_EQ(dc.GetPixel(bar + 41, 50), farBefore ^ 0xFFFFFF) << "and inverts the new one";

  // Cancelling must release the capture and invert the tracker once more, or its mark would stay
  // on the window.
  s.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_EQ(dc.GetPixel(bar + 41, 50), farBefore);
  int cx = 0, cxMin = 0;
  s.GetColumnInfo(0, cx, cxMin);
  EXPECT_EQ(cx, 100) << "Escape keeps the sizes";

  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(bar + 1, 50));
  s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(bar + 41, 60));
  s.SendMessage(WM_LBUTTONUP, 0, At(bar + 41, 60));
  s.GetColumnInfo(0, cx, cxMin);
  // The bar moved from 105 to 145 under the mouse, so the column grows by those 40 pixels. The
  // second pane then starts at 140 + 4 + 6 + 2 = 152.
  EXPECT_EQ(cx, 140);
  EXPECT_EQ(PaneRect(s, 0, 1).left, 140 + 2 * kBorder + kGap + kBorder);

  // The tracker stops at the inside rectangle however far the mouse goes.
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(140 + 2 * kBorder + 1, 50));
  s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(5000, 60));
  s.SendMessage(WM_LBUTTONUP, 0, At(5000, 60));
  s.GetColumnInfo(0, cx, cxMin);
  // With the second column squeezed to nothing, 300 - 6 - 8 = 286 remain for the first.
  EXPECT_EQ(cx, 300 - kGap - 4 * kBorder) << "dropped at the right end, the first column takes all the room";
  s.DestroyWindow();
}

TEST_F(SplitterTest, DynamicSplitterAddsAColumnFromItsEdgeAndDropsOneDraggedOntoItsNeighbour) {
  CEdgeSplitter s;
  CCreateContext context;
  // The first pane is made from this class, and the pane added by the drag is expected to be of
  // the same class.
  context.m_pNewViewClass = RUNTIME_CLASS(CPaneView);
  ASSERT_TRUE(s.Create(&host_, 1, 3, CSize(20, 20), &context));
  ASSERT_NE(s.GetPane(0, 0), nullptr);
  EXPECT_EQ(s.GetColumnCount(), 1);

  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(298, 50));
  s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(198, 50));
  s.SendMessage(WM_LBUTTONUP, 0, At(198, 50));
  ASSERT_EQ(s.GetColumnCount(), 2) << "the new-column zone splits where it was dropped";
  ASSERT_NE(s.GetPane(0, 1), nullptr);
  EXPECT_TRUE(s.GetPane(0, 1)->IsKindOf(RUNTIME_CLASS(CPaneView)));
  int cx0 = 0, cx1 = 0, cxMin = 0;
  s.GetColumnInfo(0, cx0, cxMin);
  s.GetColumnInfo(1, cx1, cxMin);
  // Dropped at 198, the new bar starts at 194, and the first column is 194 less its two borders,
  // 190. The second gets 286 - 190 = 96.
  EXPECT_EQ(cx0, 198 - 4 - 2 * kBorder) << "the new bar starts where the tracker was dropped";
  EXPECT_EQ(cx0 + cx1, 300 - kGap - 4 * kBorder);

  // Dragging the bar past the neighbour's minimum removes the neighbour.
  HWND second = s.GetPane(0, 1)->GetSafeHwnd();
  int bar = cx0 + 2 * kBorder;
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(bar + 1, 50));
  // From 195 to 290 the bar moves 95 pixels, so the first column would be 285 wide and leave 1 for
  // the second. That is under the minimum of 20 given to Create, so the second column goes.
  s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(290, 50));
  s.SendMessage(WM_LBUTTONUP, 0, At(290, 50));
  EXPECT_EQ(s.GetColumnCount(), 1);
  EXPECT_FALSE(IsWindow(second));
  EXPECT_EQ(s.GetPane(0, 1), nullptr);
  // With one column left there is no gap, and the pane fills the client area except for its
  // borders.
  EXPECT_EQ(PaneRect(s, 0, 0), CRect(kBorder, kBorder, 300 - kBorder, 200 - kBorder));
  s.DestroyWindow();
}

namespace {

// The same for rows: a new row from a strip at the bottom edge.
class CBottomSplitter : public CSplitterWnd {
 public:
  int HitTest(CPoint pt) const override {
    CRect inside;
    GetInsideRect(inside);
    // With the inside ending at 200 the strip starts at y = 196, and it is gone once the maximum
    // number of rows exists.
    if (pt.y >= inside.bottom - 4 && m_nRows < m_nMaxRows) return vSplitterBox;
    return CSplitterWnd::HitTest(pt);
  }
};

}  // namespace

TEST_F(SplitterTest, RowsSplitFromTheBottomEdgeAndGoWhenDraggedOntoTheirNeighbour) {
  CBottomSplitter s;
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(CPaneView);
  ASSERT_TRUE(s.Create(&host_, 3, 1, CSize(20, 20), &context));
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(50, 198));
  // The x coordinate moves by 10 as well, which a row bar has to ignore.
  s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(60, 98));
  s.SendMessage(WM_LBUTTONUP, 0, At(60, 98));
  ASSERT_EQ(s.GetRowCount(), 2);
  int cy0 = 0, cy1 = 0, cyMin = 0;
  s.GetRowInfo(0, cy0, cyMin);
  s.GetRowInfo(1, cy1, cyMin);
  // The bar starts at 94, so the first row is 90 high and the second 186 - 90 = 96. The second
  // pane's top is 90 + 4 + 6 + 2 = 102.
  EXPECT_EQ(cy0, 98 - 4 - 2 * kBorder);
  EXPECT_EQ(cy0 + cy1, 200 - kGap - 4 * kBorder);
  EXPECT_EQ(PaneRect(s, 1, 0).top, cy0 + 2 * kBorder + kGap + kBorder);

  // Dropped above the first row's minimum, the bar removes the first row; the second moves up.
  HWND second = s.GetPane(1, 0)->GetSafeHwnd();
  int bar = cy0 + 2 * kBorder;
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(50, bar + 1));
  s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(50, 0));
  s.SendMessage(WM_LBUTTONUP, 0, At(50, 0));
  EXPECT_EQ(s.GetRowCount(), 1);
  ASSERT_NE(s.GetPane(0, 0), nullptr);
  // Comparing handles shows that the surviving window itself moved to row 0 and was not created
  // anew.
  EXPECT_EQ(s.GetPane(0, 0)->GetSafeHwnd(), second);
  s.DestroyWindow();
}

TEST_F(SplitterTest, DraggingTheCrossingMovesBothBars) {
  CSplitterWnd s;
  ASSERT_TRUE(s.CreateStatic(&host_, 2, 2));
  CCreateContext context;
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 2; ++col) ASSERT_TRUE(s.CreateView(row, col, RUNTIME_CLASS(CPaneView), CSize(10, 10), &context));
  }
  s.SetColumnInfo(0, 100, 10);
  s.SetRowInfo(0, 60, 10);
  s.RecalcLayout();
  // The point is (105, 65), one pixel inside both bars, so a single press takes hold of the two
  // together.
  CPoint crossing(100 + 2 * kBorder + 1, 60 + 2 * kBorder + 1);
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(crossing.x, crossing.y));
  s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(crossing.x + 30, crossing.y - 20));
  s.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(crossing.x + 30, crossing.y - 20));
  int cx = 0, cy = 0, min = 0;
  s.GetColumnInfo(0, cx, min);
  s.GetRowInfo(0, cy, min);
  // Moving 30 right and 20 up changes each size by its own axis: 100 + 30 and 60 - 20.
  EXPECT_EQ(cx, 130);
  EXPECT_EQ(cy, 40);
  s.DestroyWindow();
}

TEST_F(SplitterTest, DeleteColumnRenumbersTheLaterPanes) {
  CSplitterWnd s;
  // The dynamic style is set although all three panes are created up front, so columns can be
  // deleted directly without a drag.
  ASSERT_TRUE(s.CreateStatic(&host_, 1, 3, WS_CHILD | WS_VISIBLE | SPLS_DYNAMIC_SPLIT));
  CCreateContext context;
  for (int col = 0; col < 3; ++col) ASSERT_TRUE(s.CreateView(0, col, RUNTIME_CLASS(CPaneView), CSize(10, 10), &context));
  // Handles are taken before any deletion, since they identify a pane whatever its place becomes.
  HWND third = s.GetPane(0, 2)->GetSafeHwnd();
  HWND middle = s.GetPane(0, 1)->GetSafeHwnd();
  s.DeleteColumn(1);
  EXPECT_FALSE(IsWindow(middle));
  EXPECT_EQ(s.GetColumnCount(), 2);
  ASSERT_NE(s.GetPane(0, 1), nullptr);
  EXPECT_EQ(s.GetPane(0, 1)->GetSafeHwnd(), third);
  // The former third pane, now at column 1, moves on to column 0.
  s.DeleteColumn(0);
  s.DeleteColumn(0);  // the last one stays
  EXPECT_EQ(s.GetColumnCount(), 1);
  EXPECT_EQ(s.GetPane(0, 0)->GetSafeHwnd(), third);
  s.DestroyWindow();
}

TEST_F(SplitterTest, BarsAndBordersAreDrawnThroughTheOverridableHook) {
  CEdgeSplitter s;
  ASSERT_TRUE(s.CreateStatic(&host_, 1, 2));
  s.SetColumnInfo(0, 100, 10);
  s.RecalcLayout();
  s.UpdateWindow();
  ASSERT_EQ(s.borders.size(), 2u) << "one border per pane when the splitter paints";
  // A border rectangle takes in the pane's two borders, so the first is 100 + 4 = 104 wide, and
  // the bar drawn below starts exactly where it ends.
  EXPECT_EQ(s.borders[0], CRect(0, 0, 100 + 2 * kBorder, 200));

  CRecordingDC rec;
  s.borders.clear();
  CRect inside;
  s.GetClientRect(&inside);
  s.DrawAllSplitBars(&rec, inside.Width(), inside.Height());
  std::vector<DrawRecord> fills = rec.Find(DrawOp::kFillRect);
  ASSERT_FALSE(fills.empty());
  EXPECT_EQ(fills[0].rect, CRect(104, 0, 104 + kGap, 200)) << "the bar between the columns";
  s.DestroyWindow();
}

namespace {

// A global log, because the splitter creates the views itself and the test has no chance to hand
// them one.
std::vector<std::string> g_activations;

class CActivationView : public CView {
  DECLARE_DYNCREATE(CActivationView)

 public:
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override {
    // There is one row, so the id's distance from the first pane id is the column number.
    g_activations.push_back(std::string(bActivate ? "on " : "off ") + std::to_string(GetDlgCtrlID() - AFX_IDW_PANE_FIRST));
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
  }
};
IMPLEMENT_DYNCREATE(CActivationView, CView)

}  // namespace

TEST(SplitterActivation, ActivePaneIsTheFramesActiveViewAndAClickMakesIt) {
  // In MFC a frame window deletes itself once its window is destroyed, so it is made on the heap
  // and never deleted here.
  auto* frame = new CFrameWnd;
  ASSERT_TRUE(frame->LoadFrame(0, WS_OVERLAPPEDWINDOW));
  frame->MoveWindow(0, 0, 300, 200);
  CSplitterWnd s;
  ASSERT_TRUE(s.CreateStatic(frame, 1, 2));
  CCreateContext context;
  for (int col = 0; col < 2; ++col) ASSERT_TRUE(s.CreateView(0, col, RUNTIME_CLASS(CActivationView), CSize(10, 10), &context));
  // Drops whatever creation logged, so the list compared at the end starts with SetActivePane.
  g_activations.clear();
  s.SetActivePane(0, 1);
  EXPECT_EQ(frame->GetActiveView(), s.GetPane(0, 1));
  int row = -1, col = -1;
  EXPECT_EQ(s.GetActivePane(&row, &col), s.GetPane(0, 1));
  EXPECT_EQ(col, 1);
  // The press goes straight to the first pane's widget. The view losing activation must hear of it
  // before the one gaining it, hence "off 1" before "on 0".
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(WidgetOf(s.GetPane(0, 0)), &press);
  EXPECT_EQ(frame->GetActiveView(), s.GetPane(0, 0));
  EXPECT_EQ(g_activations, (std::vector<std::string>{"on 1", "off 1", "on 0"}));
  s.DestroyWindow();
  frame->DestroyWindow();
}
