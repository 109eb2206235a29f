#include "frame/nest_split_wnd.h"

#include <cstdlib>
#include <set>
#include <vector>

#include "frame/main_frame.h"
#include "frame/page_doc.h"
#include "platform/ui/message_pump.h"
#include "terminal_fixture.h"

namespace {

LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

int ClientWidth(CWnd* wnd) {
  CRect r;
  wnd->GetClientRect(&r);
  return r.Width();
}

// Presses in a splitter at (x, y) of its client area, drags by (dx, dy) and lets go.
void Drag(CWnd* split, int x, int y, int dx, int dy) {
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
    ASSERT_TRUE(PumpMessagesUntil([this] { return ClientWidth(root_) > 600; }, kWaitMs));
  }
  void TearDown() override {
    CloseMainFrame();
    TerminalFixture::TearDown();
  }
  CNestSplitWnd* Leaf(CNestSplitWnd* node, int i) const {
    CNestSplitWnd* child = node->GetChild(i);
    EXPECT_TRUE(child->IsLeaf());
    return child;
  }
  // Drags a leaf's right or bottom border, where it touches the root's edge, by d pixels inwards.
  void DragEdge(CNestSplitWnd* leaf, bool right, int d) {
    CRect r;
    leaf->GetClientRect(&r);
    if (right) {
      Drag(leaf, r.right - 1, r.Height() / 2, -d, 0);
    } else {
      Drag(leaf, r.Width() / 2, r.bottom - 1, 0, -d);
    }
  }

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
  const int drag = GetParam().drag < 0 ? whole + GetParam().drag : GetParam().drag;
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
  DragEdge(bottom, true, 200);
  ASSERT_EQ(column->GetChildCount(), 2);
  EXPECT_EQ(Leaf(column, 0), top);
  CNestSplitWnd* row = column->GetChild(1);
  ASSERT_FALSE(row->IsLeaf()) << "the bottom pane is wrapped";
  EXPECT_EQ(row->GetDlgCtrlID(), static_cast<UINT>(column->IdFromRowCol(1, 0))) << "in the bottom pane's place";
  ASSERT_EQ(row->GetChildCount(), 2);
  EXPECT_EQ(Leaf(row, 0), bottom);
  EXPECT_EQ(bottom->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  CWordArray ids;
  root_->CollectPaneIds(&ids);
  ASSERT_EQ(ids.GetSize(), 3);
  EXPECT_EQ(ids[0], top->GetPaneId());
  EXPECT_EQ(ids[1], bottom->GetPaneId());
  EXPECT_EQ(std::set<WORD>({ids[0], ids[1], ids[2]}).size(), 3U);
  EXPECT_EQ(frame_->GetActiveView(), Leaf(row, 1)->GetPane(0, 0));
  EXPECT_EQ(frame_->GetPageView(3), nullptr);
  EXPECT_NE(frame_->GetPageView(2), nullptr);
}

TEST(PaneNumbers, AfterFFFFTheNextValueSkipsNumbersInUseAndWrapsToSixteen) {
  struct Case {
    uint16_t next;
    std::set<uint16_t> inUse;
    std::vector<uint16_t> expect;
  };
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
  for (int id = FIRST_PANE_ID; id <= 0xFFFF; ++id) all.insert(static_cast<uint16_t>(id));
  EXPECT_EQ(TakePaneId(all), 0) << "no number is free";
  g_nNextPaneId = FIRST_PANE_ID;
}
