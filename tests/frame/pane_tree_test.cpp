/*
 * Drives the tree of nested splitters in a running main frame with mouse, shortcut and command
 * input, and checks the windows, pane numbers and server packets that follow. The root holds the
 * whole tree in one child. Dragging an outer edge inwards wraps a leaf in a node of one row or one
 * column, and throwing a bar past the last column removes that column's panes. The fixture
 * supplies frame_ and root_, while the maximized state is read from globals. Packets reach the
 * simulated server later, so tests pump messages before looking at them.
 */
#include "frame/nest_split_wnd.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "frame/main_frame.h"
#include "frame/page_doc.h"
#include "core/code_tables.h"
#include "platform/afx/bytes.h"
#include "core/sys_control.h"
#include "platform/ui/cursor.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd_p.h"
#include "res/resource.h"

#include <QImage>
#include <QMenu>
#include <QShortcut>
#include <QWidget>
#include "terminal_fixture.h"

namespace {

// Sent by a going view, so that the server's order of arrival shows what was sent before it went.
constexpr uint16_t kGoneMarker = 0x7F01;

class CMarkedView : public CBlankView {
  DECLARE_DYNCREATE(CMarkedView)

 protected:
  // Sends 12 bytes, the marker type in the first two and zeros after it, over the same session as
  // the release packet, so that the order of arrival can be compared. It goes through
  // g_pMainFrame, so the frame must still exist when a marked view is destroyed.
  void OnDestroy() {
    uint8_t marker[12] = {};
    StoreLE<uint16_t>(marker, kGoneMarker);
    g_pMainFrame->Session().SendRawRequest(marker, sizeof marker);
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CMarkedView, CBlankView)
BEGIN_MESSAGE_MAP(CMarkedView, CBlankView)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

int ClientWidth(CWnd* wnd) {
  CRect r;
  wnd->GetClientRect(&r);
  return r.Width();
}

// Presses in a splitter at (x, y) of its client area, drags by (dx, dy) and lets go.
void Drag(CWnd* split, int x, int y, int dx, int dy) {
  // SendMessage returns after the window has handled the message, so the drop is done when Drag
  // returns. The release carries no MK_LBUTTON because the button is up by then.
  split->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
  split->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(x + dx, y + dy));
  split->SendMessage(WM_LBUTTONUP, 0, At(x + dx, y + dy));
}

class PaneTree : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    WriteWorkingFolder();
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 800, 600), TRUE);
    root_ = frame_->m_pRootSplit;
    ASSERT_NE(root_, nullptr);
    // The drags below take up to 300 pixels off a pane, so the test waits until the new frame size
    // has reached the root.
    ASSERT_TRUE(PumpMessagesUntil([this] { return ClientWidth(root_) > 600; }, kWaitMs));
  }
  void TearDown() override {
    CloseMainFrame();
    TerminalFixture::TearDown();
  }
  // Uses EXPECT because ASSERT cannot stand in a function that returns a value: a child that is no
  // leaf is reported and still returned. The index must name an existing child, since the pointer
  // is used unchecked.
  CNestSplitWnd* Leaf(CNestSplitWnd* node, int i) const {
    CNestSplitWnd* child = node->GetChild(i);
    EXPECT_TRUE(child->IsLeaf());
    return child;
  }
  // Drags a leaf's right or bottom border, where it touches the root's edge, by d pixels inwards.
  void DragEdge(CNestSplitWnd* leaf, bool right, int d) {
    // Presses one pixel inside the border, halfway along it. For a leaf 780 wide and 500 high,
    // right with d = 200 presses at (779, 250) and lets go at (579, 250).
    CRect r;
    leaf->GetClientRect(&r);
    if (right) {
      Drag(leaf, r.right - 1, r.Height() / 2, -d, 0);
    } else {
      Drag(leaf, r.Width() / 2, r.bottom - 1, 0, -d);
    }
  }

  // Both pointers are borrowed from the running program and must not be used after CloseMainFrame.
  CMainFrame* frame_ = nullptr;
  CNestSplitWnd* root_ = nullptr;
};

}  // namespace

TEST_F(PaneTree, TheRunningFrameShowsOneLeafWithTheActiveBlankPage) {
  EXPECT_EQ(frame_->GetDlgItem(static_cast<int>(AFX_IDW_PANE_FIRST)), root_);
  EXPECT_FALSE(root_->IsLeaf());
  ASSERT_EQ(root_->GetChildCount(), 1);
  CNestSplitWnd* leaf = Leaf(root_, 0);
  EXPECT_GE(leaf->GetPaneId(), FIRST_PANE_ID);
  auto* view = dynamic_cast<CBlankView*>(leaf->GetPane(0, 0));
  ASSERT_NE(view, nullptr);
  // The unary plus gives EXPECT_EQ a copy of the value to bind to, not the struct member itself.
  EXPECT_EQ(+view->m_pageDesc.type, PAGE_BLANK) << "the empty page, where a picked code opens its report";
  EXPECT_EQ(frame_->GetActiveView(), view);
  EXPECT_EQ(frame_->GetPageView(0), view);
  EXPECT_EQ(frame_->GetPageView(1), nullptr);
  EXPECT_GT(ClientWidth(view), ClientWidth(root_) - 20);
}

struct EdgeDragCase {
  int drag;       // pixels inwards; -10: to within 10 pixels of the left edge
  int expectNew;  // the new pane's width; 0: half the former pane
};

class EdgeDrag : public PaneTree, public ::testing::WithParamInterface<EdgeDragCase> {};

// A drop near the edge, or one leaving the new pane within 10 pixels of its neighbour's width,
// halves the neighbour; any other drop puts the bar where it was let go.
TEST_P(EdgeDrag, TheRightEdgeAddsAnActivePaneSizedByTheTenPixelRule) {
  CNestSplitWnd* leaf = Leaf(root_, 0);
  const int whole = ClientWidth(leaf);
  // A negative drag counts from the leaf's full width: with 780 pixels, -10 becomes 770, and the
  // press at 779 is let go at 9.
  const int drag = GetParam().drag < 0 ? whole + GetParam().drag : GetParam().drag;
  // Taken before the drag, so that the new pane's number can be shown to be fresh.
  const std::set<uint16_t> before = CNestSplitWnd::PaneIdsInUse();
  DragEdge(leaf, true, drag);
  ASSERT_EQ(root_->GetChildCount(), 1);
  CNestSplitWnd* row = root_->GetChild(0);
  ASSERT_FALSE(row->IsLeaf()) << "the leaf is wrapped in a node of one row";
  ASSERT_EQ(row->GetChildCount(), 2);
  EXPECT_EQ(row->GetRowCount(), 1);
  EXPECT_EQ(Leaf(row, 0), leaf);
  CNestSplitWnd* added = Leaf(row, 1);
  EXPECT_EQ(before.count(added->GetPaneId()), 0U);
  EXPECT_NE(dynamic_cast<CBlankView*>(added->GetPane(0, 0)), nullptr);
  EXPECT_EQ(frame_->GetActiveView(), added->GetPane(0, 0)) << "the new pane is active";
  const int left = ClientWidth(leaf);
  const int right = ClientWidth(added);
  // The 12 pixels of tolerance leave room for the bar and the borders.
  if (GetParam().expectNew == 0) {
    EXPECT_LE(std::abs(left - right), 12) << left << " " << right;
  } else {
    EXPECT_LE(std::abs(right - GetParam().expectNew), 12) << right;
  }
  // The inner pane's border lies away from the root's edge: dragging it adds nothing.
  DragEdge(leaf, true, 50);
  EXPECT_EQ(row->GetChildCount(), 2);
  EXPECT_EQ(ClientWidth(leaf), left);
}

// Drops of 0 and 3 stay near the edge and -10 ends beside the far side, so all three must halve
// the pane. 200 is clear of both limits, so the new pane must be about 200 wide.
INSTANTIATE_TEST_SUITE_P(Drops, EdgeDrag,
                         ::testing::Values(EdgeDragCase{0, 0}, EdgeDragCase{3, 0}, EdgeDragCase{-10, 0},
                                           EdgeDragCase{200, 200}));

// A pane of a column of rows split sideways is wrapped in a node of one row; the new panes and
// their numbers are all distinct.
TEST_F(PaneTree, SplittingAPaneOfAColumnSidewaysWrapsItInARow) {
  CNestSplitWnd* top = Leaf(root_, 0);
  DragEdge(top, false, 150);
  CNestSplitWnd* column = root_->GetChild(0);
  ASSERT_FALSE(column->IsLeaf());
  ASSERT_EQ(column->GetChildCount(), 2);
  EXPECT_EQ(column->GetColumnCount(), 1);
  EXPECT_EQ(column->GetRowCount(), 2);
  CNestSplitWnd* bottom = Leaf(column, 1);
  // The bottom pane is nested, but its right border still lies on the root's edge, so it can be
  // dragged to add a pane.
  DragEdge(bottom, true, 200);
  ASSERT_EQ(column->GetChildCount(), 2);
  EXPECT_EQ(Leaf(column, 0), top);
  CNestSplitWnd* row = column->GetChild(1);
  ASSERT_FALSE(row->IsLeaf()) << "the bottom pane is wrapped";
  // A splitter finds its panes by control id, so the wrapper must take over the id of row 1,
  // column 0, and the wrapped pane must get the id of the first cell in its new parent.
  EXPECT_EQ(row->GetDlgCtrlID(), static_cast<UINT>(column->IdFromRowCol(1, 0))) << "in the bottom pane's place";
  ASSERT_EQ(row->GetChildCount(), 2);
  EXPECT_EQ(Leaf(row, 0), bottom);
  EXPECT_EQ(bottom->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  CWordArray ids;
  // The numbers come in tree order, top, bottom, then the added pane. Root, column and row are
  // nodes and add none, hence three.
  root_->CollectPaneIds(&ids);
  ASSERT_EQ(ids.GetSize(), 3);
  EXPECT_EQ(ids[0], top->GetPaneId());
  EXPECT_EQ(ids[1], bottom->GetPaneId());
  EXPECT_EQ(std::set<WORD>({ids[0], ids[1], ids[2]}).size(), 3U);
  EXPECT_EQ(frame_->GetActiveView(), Leaf(row, 1)->GetPane(0, 0));
  EXPECT_EQ(frame_->GetPageView(3), nullptr);
  EXPECT_NE(frame_->GetPageView(2), nullptr);
}

// The pane numbers of a deleted column reach the server in one packet before its windows go; the
// node left with one pane gives it to its parent.
TEST_F(PaneTree, ABarDroppedOnTheLastColumnReleasesItsPanesInOnePacketAndCollapses) {
  ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0; }, kWaitMs));
  // Set before the first drag, so the two panes added below get marked views while the first leaf
  // keeps its plain blank one. That is why exactly two markers are awaited later.
  g_createCtx.m_pNewViewClass = RUNTIME_CLASS(CMarkedView);
  CNestSplitWnd* first = Leaf(root_, 0);
  DragEdge(first, true, 300);
  CNestSplitWnd* row = root_->GetChild(0);
  ASSERT_EQ(row->GetChildCount(), 2);
  DragEdge(Leaf(row, 1), false, 200);
  CNestSplitWnd* column = row->GetChild(1);
  ASSERT_FALSE(column->IsLeaf());
  ASSERT_EQ(column->GetChildCount(), 2);
  // Read now, because the drag below destroys these panes. The packet must list them in this
  // order.
  const std::vector<uint16_t> released = {column->GetChild(0)->GetPaneId(), column->GetChild(1)->GetPaneId()};
  CRect left;
  first->GetWindowRect(&left);
  row->ScreenToClient(&left);
  // The bar begins where the first leaf ends, so 3 pixels further right hits it. 5000 pixels is
  // far beyond the 800 pixel frame, which leaves the last column no room.
  Drag(row, left.right + 3, 100, 5000, 0);

  ASSERT_TRUE(PumpMessagesUntil([this] { return !service_->ReleasedPanes().empty(); }, kWaitMs));
  // Waiting for both markers makes the packet count below final: a second release sent before
  // either window went would have arrived by now.
  ASSERT_TRUE(PumpMessagesUntil([this] { return service_->Requests(kGoneMarker) == 2; }, kWaitMs));
  const std::vector<SimReleasePanes> packets = service_->ReleasedPanes();
  ASSERT_EQ(packets.size(), 1U);
  EXPECT_EQ(packets[0].code, RELEASE_LISTED_PANES);
  EXPECT_EQ(packets[0].panes, released);
  const std::vector<uint16_t> order = service_->RequestOrder();
  auto release = std::find(order.begin(), order.end(), PKT_RELEASE_PANES);
  auto gone = std::find(order.begin(), order.end(), kGoneMarker);
  // std::find stops at the first marker, so a release in front of it is in front of both. A
  // missing release would give end() and fail here.
  EXPECT_LT(release, gone) << "the numbers go before the windows";
  EXPECT_EQ(CNestSplitWnd::PaneIdsInUse().count(released[0]), 0U);
  EXPECT_EQ(CNestSplitWnd::PaneIdsInUse().count(released[1]), 0U);

  ASSERT_TRUE(PumpMessagesUntil([this, first] { return root_->GetChild(0) == first; }, kWaitMs))
      << "the one pane left takes the node's place";
  EXPECT_EQ(root_->GetChildCount(), 1);
  EXPECT_EQ(first->GetParent(), root_);
  // The leaf takes over the id of the node it replaces, so the root finds it in its first cell.
  EXPECT_EQ(first->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  EXPECT_EQ(frame_->GetActiveView(), first->GetPane(0, 0));
  EXPECT_GT(ClientWidth(first), ClientWidth(root_) - 20);
  EXPECT_EQ(frame_->GetPageView(1), nullptr);
}

// The server takes a release only when its count matches its length.
TEST_F(PaneTree, TheServerRefusesAReleaseWhoseCountDisagreesWithItsLength) {
  ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0; }, kWaitMs));
  struct Case {
    size_t length;
    uint16_t n;
  };
  // The code is at byte 8, the count at byte 10 and two bytes follow for each pane, so the length
  // must be 12 + 2n. A count of 1 needs 14 bytes, not 12 or 16; a count of 2 needs 16, not 14; a
  // count of 0 needs 12, not 13.
  const Case bad[] = {{12, 1}, {14, 2}, {16, 1}, {13, 0}};
  for (const Case& c : bad) {
    std::vector<uint8_t> p(c.length, 0);
    StoreLE<uint16_t>(p.data(), PKT_RELEASE_PANES);
    StoreLE<uint16_t>(p.data() + 10, c.n);
    frame_->Session().SendRawRequest(p.data(), static_cast<int32_t>(p.size()));
  }
  // A well-formed release with count 0, sent last: once it has arrived, the four bad ones before
  // it have been dealt with, and their number can be checked.
  uint8_t all[12] = {};
  StoreLE<uint16_t>(all, PKT_RELEASE_PANES);
  StoreLE<uint16_t>(all + 8, RELEASE_ALL_PANES);
  frame_->Session().SendRawRequest(all, sizeof all);
  ASSERT_TRUE(PumpMessagesUntil([this] { return !service_->ReleasedPanes().empty(); }, kWaitMs));
  EXPECT_EQ(service_->RefusedReleases(), 4);
  ASSERT_EQ(service_->ReleasedPanes().size(), 1U);
  EXPECT_EQ(service_->ReleasedPanes()[0].code, RELEASE_ALL_PANES);
  EXPECT_TRUE(service_->ReleasedPanes()[0].panes.empty());
}

namespace {

// grab() paints the widget into an image of its own, so the result shows its present state without
// waiting for a repaint on screen. x and y are image pixels, which match widget pixels at a scale
// of 1.
COLORREF PixelOf(CWnd* wnd, int x, int y) {
  QImage image = WidgetOf(wnd)->grab().toImage();
  QRgb p = image.pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

// F11 as the user presses it: the frame's accelerator.
void PressF11(CMainFrame* frame) {
  // Fires the shortcut's signal directly, so the window needs no keyboard focus. Without an F11
  // shortcut nothing happens, and the caller's checks on the maximized state fail.
  for (QShortcut* s : WidgetOf(frame)->findChildren<QShortcut*>()) {
    if (s->key().toString() == QStringLiteral("F11")) emit s->activated();
  }
}

}  // namespace

// The pane holding the active view is framed by two one-pixel frames in scheme colour 133.
TEST_F(PaneTree, TheActivePaneIsFramedInItsSchemeColour) {
  const COLORREF frameColour = RGB(250, 20, 30);
  g_sysControl.SetColor(133, frameColour, TRUE);
  CNestSplitWnd* first = Leaf(root_, 0);
  // (0, 0) is a corner of the outer frame and (1, 1) of the inner one, so each check covers one of
  // the two.
  EXPECT_EQ(PixelOf(first, 0, 0), frameColour) << "one pane, framed as active";
  EXPECT_EQ(PixelOf(first, 1, 1), frameColour);
  DragEdge(first, true, 300);
  CNestSplitWnd* added = Leaf(root_->GetChild(0), 1);
  ASSERT_EQ(frame_->GetActiveView(), added->GetPane(0, 0));
  EXPECT_EQ(PixelOf(added, 0, 0), frameColour);
  EXPECT_EQ(PixelOf(added, 1, 1), frameColour);
  EXPECT_NE(PixelOf(first, 0, 0), frameColour);
  first->SetActivePane(0, 0);
  EXPECT_EQ(PixelOf(first, 1, 1), frameColour);
  EXPECT_NE(PixelOf(added, 1, 1), frameColour);
}

// F11 shows the active view over the whole pane area with the tree hidden and no bar to drag;
// F11 again puts it back into its pane.
TEST_F(PaneTree, F11MaximizesTheActivePaneAndRestoresIt) {
  CNestSplitWnd* first = Leaf(root_, 0);
  PressF11(frame_);
  EXPECT_FALSE(g_bPaneMaximized) << "one view: nothing to maximize";
  DragEdge(first, true, 300);
  CNestSplitWnd* row = root_->GetChild(0);
  CNestSplitWnd* added = Leaf(row, 1);
  CView* view = frame_->GetActiveView();
  ASSERT_EQ(view, added->GetPane(0, 0));
  const int paneWidth = ClientWidth(view);

  PressF11(frame_);
  ASSERT_TRUE(g_bPaneMaximized);
  EXPECT_EQ(g_pMaxLeaf, added);
  // The node under the root is hidden as a whole, and the view becomes the root's own child in its
  // place.
  EXPECT_EQ(g_pHiddenTree, row);
  EXPECT_EQ(view->GetParent(), root_);
  EXPECT_FALSE(row->IsWindowVisible());
  EXPECT_EQ(frame_->GetDlgItem(static_cast<int>(AFX_IDW_PANE_FIRST)), root_);
  EXPECT_GT(ClientWidth(view), ClientWidth(root_) - 10);
  // The root carries the leaf's number while it shows the leaf's view, and must be back at 0 after
  // the restore.
  EXPECT_EQ(root_->GetPaneId(), added->GetPaneId());
  EXPECT_EQ(frame_->GetActiveView(), view);
  // The placeholder counts as a page view while it exists. With two panes the real views are 0 and
  // 1, so index 2 must be empty again once the view is back.
  EXPECT_NE(frame_->m_pMaxPlaceholder, nullptr);
  EXPECT_FALSE(frame_->m_pMaxPlaceholder->IsWindowVisible());
  // No bar and no edge can be dragged meanwhile.
  DragEdge(root_, true, 200);
  EXPECT_EQ(root_->GetColumnCount(), 1);
  EXPECT_EQ(root_->GetChildCount(), 1);

  PressF11(frame_);
  EXPECT_FALSE(g_bPaneMaximized);
  EXPECT_EQ(view->GetParent(), added);
  EXPECT_EQ(added->GetPane(0, 0), view);
  EXPECT_EQ(row->GetParent(), root_);
  EXPECT_TRUE(row->IsWindowVisible());
  // The tree must be back in the root's first cell, not merely visible, or the root would no
  // longer find it as its pane.
  EXPECT_EQ(root_->GetPane(0, 0), row);
  EXPECT_EQ(ClientWidth(view), paneWidth);
  EXPECT_EQ(root_->GetPaneId(), 0);
  EXPECT_EQ(frame_->m_pMaxPlaceholder, nullptr);
  EXPECT_EQ(frame_->GetPageView(2), nullptr) << "the placeholder is gone";
  EXPECT_EQ(frame_->GetActiveView(), view);
}

// g_pHiddenTree points to a single window, so maximizing relies on the root having one child.
// Drags on the root's own edges must therefore grow the tree under that child.
TEST_F(PaneTree, ADragOnTheRootsOwnEdgeSplitsTheTreeBelowItSoF11StillMaximizes) {
  DragEdge(root_, false, 300);
  ASSERT_EQ(root_->GetChildCount(), 1) << "the root holds the whole tree in one child";
  CNestSplitWnd* column = root_->GetChild(0);
  ASSERT_EQ(column->GetChildCount(), 2);
  DragEdge(root_, true, 300);
  EXPECT_EQ(root_->GetChildCount(), 1);
  PressF11(frame_);
  EXPECT_TRUE(g_bPaneMaximized);
  PressF11(frame_);
  EXPECT_FALSE(g_bPaneMaximized);
}

TEST_F(PaneTree, ClosingWhileMaximizedLeavesNoPaneBehind) {
  DragEdge(Leaf(root_, 0), true, 300);
  PressF11(frame_);
  ASSERT_TRUE(g_bPaneMaximized);
  // TearDown calls CloseMainFrame again, so it has to bear a second call. An empty set of numbers
  // shows that the leaves of the hidden tree went too.
  CloseMainFrame();
  EXPECT_FALSE(g_bPaneMaximized);
  EXPECT_EQ(g_pHiddenTree, nullptr);
  EXPECT_TRUE(CNestSplitWnd::PaneIdsInUse().empty());
}

// The menu item shows whether a pane is maximized when its menu opens.
TEST_F(PaneTree, TheF11MenuItemIsCheckedWhileAPaneIsMaximized) {
  QMenu* screens = nullptr;
  for (QMenu* m : WidgetOf(frame_)->findChildren<QMenu*>()) {
    if (m->title() == QString::fromUtf16(u"屏幕")) screens = m;
  }
  ASSERT_NE(screens, nullptr);
  // The check mark is brought up to date when the menu is about to open, so the signal must come
  // before the state is read; otherwise the state of the last opening would show.
  auto checked = [&] {
    emit screens->aboutToShow();
    return (frame_->GetMenu()->GetMenuState(ID_MAXIMIZE_PANE, MF_BYCOMMAND) & MF_CHECKED) != 0;
  };
  EXPECT_FALSE(checked());
  DragEdge(Leaf(root_, 0), true, 300);
  frame_->SendMessage(WM_COMMAND, ID_MAXIMIZE_PANE);
  ASSERT_TRUE(g_bPaneMaximized);
  EXPECT_TRUE(checked());
  frame_->SendMessage(WM_COMMAND, ID_MAXIMIZE_PANE);
  EXPECT_FALSE(checked());
}

// Every leaf has a history of its own, empty and unsorted; the views know their leaf; a node
// tells which of its children holds the active view.
TEST_F(PaneTree, EachLeafHasItsOwnHistoryAndKnowsWhetherItHoldsTheActiveView) {
  CNestSplitWnd* first = Leaf(root_, 0);
  DragEdge(first, true, 300);
  CNestSplitWnd* row = root_->GetChild(0);
  CNestSplitWnd* added = Leaf(row, 1);
  for (CNestSplitWnd* leaf : {first, added}) {
    ST_PvInfo* info = leaf->GetPvInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_nCntPvInfo, 0);
    EXPECT_EQ(info->saved.sortByte, 255);
    EXPECT_EQ(dynamic_cast<CBasePageView*>(leaf->GetPane(0, 0))->m_pSplitPane, leaf);
  }
  EXPECT_NE(first->GetPvInfo(), added->GetPvInfo());
  EXPECT_EQ(row->GetPvInfo(), nullptr) << "a node keeps no history";

  struct Case {
    CNestSplitWnd* split;
    int row, col;
    BOOL active;
  };
  // The cell (0, 2) lies past the row's last column and must give FALSE rather than fail. The
  // root's cell gives TRUE although the active view sits two levels further down, so the whole
  // subtree counts.
  const Case whileAddedIsActive[] = {{row, 0, 1, TRUE},  {row, 0, 0, FALSE}, {row, 0, 2, FALSE},
                                     {added, 0, 0, TRUE}, {first, 0, 0, FALSE}, {root_, 0, 0, TRUE}};
  for (const Case& c : whileAddedIsActive) EXPECT_EQ(c.split->IsActiveIn(c.row, c.col), c.active);
  first->SetActivePane(0, 0);
  EXPECT_TRUE(row->IsActiveIn(0, 0));
  EXPECT_FALSE(row->IsActiveIn(0, 1));
}

// A screen file's node is laid out for its panes before they exist.
TEST_F(PaneTree, AGridNodeHasItsRowsAndColumnsButNoPanesYet) {
  CNestSplitWnd grid;
  // One row more than NEST_SPLIT_MAX is refused, and the same object must still be usable for the
  // valid call after it.
  EXPECT_FALSE(grid.CreateSplitGrid(frame_, NEST_SPLIT_MAX, NEST_SPLIT_MAX, CSize(1, 1), &g_createCtx,
                                    WS_CHILD | SPLS_DYNAMIC_SPLIT, 0, NEST_SPLIT_MAX + 1, 1));
  ASSERT_TRUE(grid.CreateSplitGrid(frame_, NEST_SPLIT_MAX, NEST_SPLIT_MAX, CSize(1, 1), &g_createCtx,
                                   WS_CHILD | SPLS_DYNAMIC_SPLIT, 0, 2, 3));
  EXPECT_FALSE(grid.IsLeaf());
  EXPECT_EQ(grid.GetRowCount(), 2);
  EXPECT_EQ(grid.GetColumnCount(), 3);
  EXPECT_EQ(grid.GetChildCount(), 0);
  EXPECT_EQ(grid.GetPaneId(), 0);
  EXPECT_EQ(grid.GetPvInfo(), nullptr);
  // The object lives on the stack while its window is a child of the frame, so the window is
  // destroyed before the object goes out of scope.
  grid.DestroyWindow();
}

// The zones along the right and bottom edge show the program's own cursors; bars the system's.
TEST_F(PaneTree, TheEdgeZonesShowTheAddPaneCursors) {
  CNestSplitWnd* leaf = Leaf(root_, 0);
  CRect r;
  leaf->GetClientRect(&r);
  struct Case {
    CWnd* wnd;
    CPoint at;
    HCURSOR cursor;
  };
  const Case single[] = {
      {leaf, CPoint(r.right - 1, r.Height() / 2), LoadCursor(AfxGetResourceHandle(), IDC_SPLIT_ADD_COL_ONE)},
      {leaf, CPoint(r.Width() / 2, r.bottom - 1), LoadCursor(AfxGetResourceHandle(), IDC_SPLIT_ADD_ROW_ONE)},
  };
  for (const Case& c : single) {
    // No button is held, so this is a hover and not a drag.
    leaf->SendMessage(WM_MOUSEMOVE, 0, At(c.at.x, c.at.y));
    // Without this check a missing cursor resource could pass, as null would equal null. The
    // comparison below relies on LoadCursor giving the same handle each time for the same
    // resource.
    EXPECT_NE(c.cursor, nullptr);
    EXPECT_EQ(GetCursor(), c.cursor);
  }
  DragEdge(leaf, true, 300);
  CNestSplitWnd* row = root_->GetChild(0);
  CRect bar;
  leaf->GetWindowRect(&bar);
  row->ScreenToClient(&bar);
  row->SendMessage(WM_MOUSEMOVE, 0, At(bar.right + 2, 100));
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZEWE));
}

TEST(PaneNumbers, AfterFFFFTheNextValueSkipsNumbersInUseAndWrapsToSixteen) {
  struct Case {
    uint16_t next;
    std::set<uint16_t> inUse;
    std::vector<uint16_t> expect;
  };
  // In the second case 0xFFFF is free and given, the search wraps to 16, passes 16 and 17, gives
  // 18, passes 19 and gives 20. In the third the start itself is taken, and so is 16, which leaves
  // 17. In the last a start of 3 lies below the range and is raised to 16.
  const Case cases[] = {
      {0xFFFE, {}, {0xFFFE, 0xFFFF, 16, 17}},
      {0xFFFF, {16, 17, 19}, {0xFFFF, 18, 20}},
      {0xFFFF, {0xFFFF, 16}, {17}},
      {3, {}, {16}},
  };
  for (const Case& c : cases) {
    g_nNextPaneId = c.next;
    std::set<uint16_t> used = c.inUse;
    for (uint16_t want : c.expect) {
      uint16_t got = TakePaneId(used);
      EXPECT_EQ(got, want) << "from " << c.next;
      used.insert(got);
    }
  }
  std::set<uint16_t> all;
  // The counter is an int because a uint16_t would wrap from 0xFFFF to 0 and the loop would not
  // end.
  for (int id = FIRST_PANE_ID; id <= 0xFFFF; ++id) all.insert(static_cast<uint16_t>(id));
  EXPECT_EQ(TakePaneId(all), 0) << "no number is free";
  // The counter is a global shared with the other tests in the process, so it is put back to the
  // start of the range.
  g_nNextPaneId = FIRST_PANE_ID;
}
