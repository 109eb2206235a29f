/*
 * Checks how a page view divides its client area into columns and rows, finds cells and splitters
 * in that grid, moves splitters and repaints panes. The tests run on a fresh 1000 x 500 popup
 * window, so the expected numbers are pixels of that size unless a test resizes it. They hand line
 * and cell arrays to SetupLayout or SetupChartLayout, then read the computed sizes back from the
 * view's own arrays. The side panel mode is a global, so the fixture saves it and puts it back.
 * Painting is judged by the clip boxes the test page records.
 */
#include "pages/base_page_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/frame_settings.h"
#include "pages/draw_obj.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/recording_dc.h"

namespace {

// Overrides the two hooks the tests need: LayoutPanes counts its calls and can be told to refuse
// the new sizes, and OnDraw paints nothing but keeps the clip box of the call.
class TestPage : public CBasePageView {
 public:
  BOOL LayoutPanes() override {
    ++layouts;
    return refuse ? FALSE : TRUE;
  }
  void OnDraw(CDC* pDC) override {
    CRect piece;
    pDC->GetClipBox(&piece);
    pieces.push_back(piece);
  }
  // All the pieces painted since the pieces were cleared.
  CRect Painted() const {
    // The result is the bounding box of the pieces, so a gap between two of them does not show
    // here; a test that cares about gaps compares pieces itself.
    CRect all;
    for (const CRect& r : pieces) all.UnionRect(&all, &r);
    return all;
  }
  int layouts = 0;
  bool refuse = false;
  std::vector<CRect> pieces;
};

ST_LayoutLine Line(int flags, int size = 0, int min = 0, float proportion = 0) {
  return ST_LayoutLine{flags, size, min, proportion};
}
ST_LayoutCell Cell(int col, int row, int colSpan = 1, int rowSpan = 1) {
  return ST_LayoutCell{0, LAYOUT_CELL, col, row, colSpan, rowSpan};
}

class PageLayout : public ::testing::Test {
 protected:
  // The window is a popup without a border, so its client area equals the window rectangle. That
  // is asserted, because the expected sizes below are worked out from 1000 x 500.
  void SetUp() override {
    savedMode_ = g_bySidePanelMode;
    // Set before the page is created, so the window already sees mode 1 during its creation
    // messages.
    g_bySidePanelMode = 1;
    page_ = new TestPage;
    ASSERT_TRUE(page_->CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 500), nullptr, 0));
    PumpMessages();
    CRect client;
    page_->GetClientRect(&client);
    ASSERT_EQ(client, CRect(0, 0, 1000, 500));
  }
  // There is no delete here, and page_ is left dangling after DestroyWindow, so nothing may use it
  // from then on.
  void TearDown() override {
    page_->DestroyWindow();  // the view deletes itself
    PumpMessages();
    g_bySidePanelMode = savedMode_;
  }
  // Asks for the layout explicitly after the move, so a test can read the new sizes at once
  // without pumping messages.
  void Resize(int width, int height) {
    page_->MoveWindow(0, 0, width, height);
    page_->RecalcLayout();
  }
  std::vector<int> Sizes(const CArray<ST_LayoutLine>& lines) {
    std::vector<int> s;
    for (int i = 0; i < lines.GetSize(); ++i) s.push_back(lines[i].size);
    return s;
  }
  // Three columns, two rows: column 0 spans both rows, columns 1-2 share the lower row.
  void SetupSpanningGrid() {
    // In the 1000 x 500 window the fill column gets 1000 - 200 - 300 = 500 and the fill row 500 -
    // 100 = 400. Only column 2 and row 1 carry the splitter flag.
    ST_LayoutLine cols[] = {Line(0, 200), Line(0, 300), Line(LAYOUT_FILL | LAYOUT_SPLITTER)};
    ST_LayoutLine rows[] = {Line(LAYOUT_FILL), Line(LAYOUT_SPLITTER, 100, 40)};
    // The cell areas are 2 + 1 + 1 + 2 = 6, which is the whole 3 x 2 grid without overlap.
    ST_LayoutCell cells[] = {Cell(0, 0, 1, 2), Cell(1, 0), Cell(2, 0), Cell(1, 1, 2, 1)};
    // A fatal assertion in a helper leaves only the helper, so the calling test would go on with
    // no grid if this failed.
    ASSERT_TRUE(page_->SetupLayout(3, 2, cols, rows, cells));
  }

  TestPage* page_ = nullptr;
  int savedMode_ = 0;
};

}  // namespace

TEST_F(PageLayout, FillPercentAndProportionSizes) {
  ST_LayoutLine cols[] = {Line(LAYOUT_FILL, 0, 50), Line(0, 200)};
  // Both upper rows say 20 percent, but the second also has a proportion, and that wins: 20% of
  // 500 is 100, 0.25 x 500 is 125, and the fill row gets the remaining 275.
  ST_LayoutLine rows[] = {Line(LAYOUT_PERCENT | 20), Line(LAYOUT_PERCENT | 20, 0, 0, 0.25f), Line(LAYOUT_FILL)};
  ST_LayoutCell cells[] = {Cell(0, 0, 1, 3), Cell(1, 0, 1, 3)};
  ASSERT_TRUE(page_->SetupLayout(2, 3, cols, rows, cells));
  EXPECT_EQ(Sizes(page_->m_layoutCols), (std::vector<int>{800, 200}));
  EXPECT_EQ(Sizes(page_->m_layoutRows), (std::vector<int>{100, 125, 275}));
  // One setup lays the panes out exactly once.
  EXPECT_EQ(page_->layouts, 1);
  // The fixed column alone needs 200 of the 150 pixels, which would leave the fill column -50. It
  // stops at its minimum of 50, so the columns together are wider than the window.
  Resize(150, 500);
  EXPECT_EQ(Sizes(page_->m_layoutCols), (std::vector<int>{50, 200})) << "the fill column keeps its minimum";
}

TEST_F(PageLayout, PercentagesAboveHundredCountAsZeroAndSizesBelowTheMinimumAreNotTaken) {
  // 150 percent counts as 0, and the starting size 70 does not survive. 10 percent of 1000 is 100,
  // below the minimum of 200, so the second column keeps its given 300. The fill column takes 1000
  // - 0 - 300 = 700.
  ST_LayoutLine cols[] = {Line(LAYOUT_PERCENT | 150, 70), Line(LAYOUT_PERCENT | 10, 300, 200), Line(LAYOUT_FILL)};
  ST_LayoutLine rows[] = {Line(LAYOUT_FILL)};
  ST_LayoutCell cells[] = {Cell(0, 0, 3, 1)};
  ASSERT_TRUE(page_->SetupLayout(3, 1, cols, rows, cells));
  EXPECT_EQ(Sizes(page_->m_layoutCols), (std::vector<int>{0, 300, 700}));
}

TEST_F(PageLayout, RefusedPaneSizesGiveTheFillLinesTheirOldSizes) {
  ST_LayoutLine cols[] = {Line(LAYOUT_FILL), Line(0, 200)};
  ST_LayoutLine rows[] = {Line(0, 100), Line(LAYOUT_FILL)};
  ST_LayoutCell cells[] = {Cell(0, 0, 2, 2)};
  ASSERT_TRUE(page_->SetupLayout(2, 2, cols, rows, cells));
  // A dummy entry, there to show that a layout run empties the list even when the pane sizes are
  // refused.
  page_->m_rects.Add(CRect(1, 1, 2, 2));
  // Refusal starts only after a successful setup, so there are old sizes to go back to. At 600 x
  // 300 the fill lines would have become 400 and 200; instead they return to 800 and 400.
  page_->refuse = true;
  Resize(600, 300);
  EXPECT_EQ(Sizes(page_->m_layoutCols), (std::vector<int>{800, 200}));
  EXPECT_EQ(Sizes(page_->m_layoutRows), (std::vector<int>{100, 400}));
  EXPECT_EQ(page_->m_rects.GetSize(), 0);
}

TEST_F(PageLayout, SetupRefusesBrokenGridsAndKeepsTheOldOne) {
  ST_LayoutLine plain[] = {Line(0, 10), Line(0, 10), Line(0, 10)};
  ST_LayoutLine middleFill[] = {Line(0), Line(LAYOUT_FILL), Line(0)};
  ST_LayoutLine bothFill[] = {Line(LAYOUT_FILL), Line(0), Line(LAYOUT_FILL)};
  ST_LayoutCell whole[] = {Cell(0, 0, 3, 1)};
  // The span starts at column 1 and would end at 1 + 3 = 4, one past the grid, although its area
  // of 3 equals the grid's.
  ST_LayoutCell pastTheGrid[] = {Cell(1, 0, 3, 1)};        // span fits the count, not the place
  ST_LayoutCell tooMuch[] = {Cell(0, 0, 2, 1), Cell(1, 0, 2, 1)};  // 4 > 3, the reading stops there
  ST_LayoutCell zeroSpan[] = {Cell(0, 0, 0, 1)};
  ST_LayoutCell outside[] = {Cell(3, 0)};
  // Here -1 + 3 = 2 lies inside the grid and the area is right too, so only a check of the start
  // column itself can refuse it.
  ST_LayoutCell negative[] = {Cell(-1, 0, 3, 1)};
  struct Case {
    const char* what;
    int cols, rows;
    const ST_LayoutLine* colLines;
    const ST_LayoutCell* cells;
  } cases[] = {
      {"negative count", -1, 1, plain, whole},
      {"fill on the middle column", 3, 1, middleFill, whole},
      {"fill on the first and the last", 3, 1, bothFill, whole},
      {"span past the grid", 3, 1, plain, pastTheGrid},
      {"areas above the grid", 3, 1, plain, tooMuch},
      {"zero span", 3, 1, plain, zeroSpan},
      {"column outside", 3, 1, plain, outside},
      {"negative column", 3, 1, plain, negative},
  };
  ST_LayoutLine rows[] = {Line(LAYOUT_FILL)};
  ST_LayoutLine good[] = {Line(0, 100), Line(LAYOUT_FILL)};
  ST_LayoutCell goodCells[] = {Cell(0, 0), Cell(1, 0)};
  // A valid grid of two columns and two cells goes in first. The counts of 2 checked after every
  // refusal show that a failed setup leaves it in place.
  ASSERT_TRUE(page_->SetupLayout(2, 1, good, rows, goodCells));
  for (const Case& c : cases) {
    EXPECT_FALSE(page_->SetupLayout(c.cols, c.rows, c.colLines, rows, c.cells)) << c.what;
    EXPECT_EQ(page_->m_layoutCols.GetSize(), 2) << c.what;
    EXPECT_EQ(page_->m_layoutCells.GetSize(), 2) << c.what;
  }
  // A zero column count is not an error: null arrays are accepted with it, and the old grid is
  // emptied.
  EXPECT_TRUE(page_->SetupLayout(0, 1, nullptr, nullptr, nullptr));
  EXPECT_EQ(page_->m_layoutCols.GetSize(), 0);
  EXPECT_EQ(page_->m_layoutCells.GetSize(), 0);
}

// A cell whose span fitted the column count but not its column made the sizes read past the lines.
TEST_F(PageLayout, SpanPastTheLastColumnIsRefused) {
  ST_LayoutLine cols[] = {Line(0, 100), Line(LAYOUT_FILL)};
  ST_LayoutLine rows[] = {Line(LAYOUT_FILL)};
  ST_LayoutCell cells[] = {Cell(1, 0, 2, 1)};  // area 2 = 2 x 1, but columns 1 and 2
  EXPECT_FALSE(page_->SetupLayout(2, 1, cols, rows, cells));
}

TEST_F(PageLayout, CellsCoverTheirSpans) {
  SetupSpanningGrid();
  EXPECT_EQ(Sizes(page_->m_layoutCols), (std::vector<int>{200, 300, 500}));
  EXPECT_EQ(Sizes(page_->m_layoutRows), (std::vector<int>{400, 100}));
  // Any grid position inside a span answers with the whole cell: (0, 1) gives column 0 at full
  // height, and (2, 1) gives the lower cell that starts at column 1. Positions outside the grid
  // give an empty rectangle.
  struct Case {
    int col, row;
    CRect rect;
  } cases[] = {
      {0, 1, {0, 0, 200, 500}},  {2, 0, {500, 0, 1000, 400}}, {2, 1, {200, 400, 1000, 500}},
      {3, 0, {0, 0, 0, 0}},      {0, 2, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Starts with values no case expects, so a call that left the rectangle untouched would fail,
    // also for positions outside the grid.
    CRect r(7, 7, 7, 7);
    page_->GetLayoutCellRect(c.col, c.row, &r);
    EXPECT_EQ(r, c.rect) << c.col << "," << c.row;
  }
  EXPECT_EQ(page_->FindLayoutCell(2, 1), &page_->m_layoutCells[3]);
  // The origin one past the last column and row is valid and gives the far corner: 200 + 300 + 500
  // = 1000 and 400 + 100 = 500.
  EXPECT_EQ(page_->GetLayoutOrigin(3, 2), CPoint(1000, 500));
}

TEST_F(PageLayout, SplittersRunAlongTheCellsThatStartAtThem) {
  SetupSpanningGrid();
  // A splitter reaches two pixels to either side of its line, here 200 - 2 to 200 + 2. Cells start
  // at column 1 in both rows, so it runs the full height.
  EXPECT_EQ(page_->GetColumnSplitterRect(1), CRect(198, 0, 202, 500));
  EXPECT_EQ(page_->GetColumnSplitterRect(2), CRect(498, 0, 502, 400)) << "the lower cell spans over it";
  EXPECT_EQ(page_->GetRowSplitterRect(1), CRect(200, 398, 1000, 402)) << "column 0 spans over it";
  // Column splitters answer with their index, row splitters with 1000 plus theirs, and 0 means no
  // hit. At (500, 450) column 2's splitter has already ended at 400, and at (100, 400) row 1's has
  // not begun before x = 200.
  struct Case {
    CPoint p;
    int hit;
  } cases[] = {
      {{199, 450}, 1}, {{201, 399}, 1},  // columns first where they cross a row splitter
      {{500, 300}, 2}, {{500, 450}, 0}, {{600, 401}, 1001}, {{100, 400}, 0}, {{50, 50}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(page_->SplitterHitTest(c.p), c.hit) << c.p.x << "," << c.p.y;
  // Repeats a hit because the loop's last point missed; the hit test also leaves the found
  // splitter's rectangle in m_rcSplitter.
  page_->SplitterHitTest(CPoint(600, 401));
  EXPECT_EQ(page_->m_rcSplitter, CRect(200, 398, 1000, 402));
  EXPECT_EQ(page_->GetSplitterCursor(2), ::LoadCursor(nullptr, IDC_SIZEWE));
  EXPECT_EQ(page_->GetSplitterCursor(1001), ::LoadCursor(nullptr, IDC_SIZENS));
  // The grid has three columns and two rows, so 3 and 1002 lie just past the last splitters and
  // get the plain arrow.
  EXPECT_EQ(page_->GetSplitterCursor(3), ::LoadCursor(nullptr, IDC_ARROW));
  EXPECT_EQ(page_->GetSplitterCursor(1002), ::LoadCursor(nullptr, IDC_ARROW));
}

TEST_F(PageLayout, DrawsOnlyMarkedSplittersThatMeetTheClip) {
  SetupSpanningGrid();
  CRecordingDC dc;
  page_->DrawSplitters(&dc, nullptr);
  std::vector<DrawRecord> drawn = dc.Find(DrawOp::kFocusRect);
  ASSERT_EQ(drawn.size(), 2u) << "column 1 carries no splitter flag";
  EXPECT_EQ(drawn[0].rect, CRect(498, 0, 502, 400));
  EXPECT_EQ(drawn[1].rect, CRect(200, 398, 1000, 402));
  dc.Clear();
  // Ends left of 498 and above 398, so it meets neither marked splitter. It does cross column 1's
  // at 198 to 202, which stays undrawn for want of the flag.
  CRect clip(0, 0, 480, 300);
  page_->DrawSplitters(&dc, &clip);
  EXPECT_TRUE(dc.m_records.empty());
  // Meets only the row splitter, which is then drawn at its full length and not cut to the clip.
  CRect lower(0, 390, 300, 500);
  page_->DrawSplitters(&dc, &lower);
  ASSERT_EQ(dc.m_records.size(), 1u);
  EXPECT_EQ(dc.m_records[0].rect, CRect(200, 398, 1000, 402));
}

TEST_F(PageLayout, MoveSplitterStopsAtTheMinimumAndUndoesRefusals) {
  SetupSpanningGrid();
  // The minimums are written straight into the lines after setup, so they bind only the moves
  // below. Row 1 already has its minimum of 40 from the grid.
  page_->m_layoutCols[1].min = 250;
  page_->m_layoutCols[0].min = 150;
  // The cases build on each other and must keep their order. The first would take column 0 to 200
  // - 80 = 120, stops at 150 and so moves only 50, which column 1 gains. For 1001 by 100, row 1
  // can give just 100 - 40 = 60. A refused move restores both lines, and 0, 3, 1000 and 1002 name
  // no splitter.
  struct Case {
    int splitter, delta;
    bool refuse;
    std::vector<int> cols, rows;
  } cases[] = {
      {1, -80, false, {150, 350, 500}, {400, 100}},   // column 0 stops at its minimum
      {1, 500, false, {250, 250, 500}, {400, 100}},   // column 1 stops at its minimum
      {2, -100, false, {250, 250, 500}, {400, 100}},  // column 1 is at its minimum already
      {2, 100, false, {250, 350, 400}, {400, 100}},
      {1001, 100, false, {250, 350, 400}, {460, 40}},
      {1001, -60, true, {250, 350, 400}, {460, 40}},
      {0, 50, false, {250, 350, 400}, {460, 40}},
      {3, 50, false, {250, 350, 400}, {460, 40}},
      {1000, 50, false, {250, 350, 400}, {460, 40}},
      {1002, 50, false, {250, 350, 400}, {460, 40}},
  };
  for (const Case& c : cases) {
    page_->refuse = c.refuse;
    page_->MoveSplitter(c.splitter, c.delta);
    EXPECT_EQ(Sizes(page_->m_layoutCols), c.cols) << c.splitter << " by " << c.delta;
    EXPECT_EQ(Sizes(page_->m_layoutRows), c.rows) << c.splitter << " by " << c.delta;
  }
}

TEST_F(PageLayout, MovingASplitterRepaintsTheMarkedSplitters) {
  SetupSpanningGrid();
  // Paints what setup left outstanding before the list is cleared, so that only the damage of the
  // move is recorded.
  page_->UpdateWindow();
  page_->pieces.clear();
  page_->MoveSplitter(2, 100);
  page_->UpdateWindow();
  // Column 2's splitter lay at 498 to 502 and moves to 598 to 602, both from 0 to 400. Row 1's
  // adds 200 to 1000 across and the bottom edge 402; together they give this box.
  EXPECT_EQ(page_->Painted(), CRect(200, 0, 1000, 402)) << "column 2's splitter before and after, and row 1's";
}

TEST_F(PageLayout, ChartLayoutRowsCellsAndPercentages) {
  // The saved width becomes the size of the second column, the side panel, leaving the charts 1000
  // - 200 = 800.
  page_->m_nSavedPanelWidth = 200;
  page_->SetupChartLayout(3, TRUE);
  ASSERT_EQ(page_->m_layoutRows.GetSize(), 3);
  EXPECT_EQ(page_->m_layoutRows[0].flags, LAYOUT_FILL);
  EXPECT_EQ(page_->m_layoutRows[1].flags, LAYOUT_PERCENT | 21);
  EXPECT_EQ(page_->m_layoutRows[2].flags, LAYOUT_PERCENT | 21);
  // 21 percent of 500 is 105 for each lower row, and the fill row keeps 500 - 210 = 290.
  EXPECT_EQ(Sizes(page_->m_layoutRows), (std::vector<int>{290, 105, 105}));
  EXPECT_EQ(Sizes(page_->m_layoutCols), (std::vector<int>{800, 200}));
  ASSERT_EQ(page_->m_layoutCells.GetSize(), 4);
  // The panel's cell comes second, right after the first chart, and spans all three rows; the
  // other charts follow in row order.
  const ST_LayoutCell want[] = {{0, 3, 0, 0, 1, 1}, {0, 3, 1, 0, 1, 3}, {0, 3, 0, 1, 1, 1}, {0, 3, 0, 2, 1, 1}};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(std::memcmp(&page_->m_layoutCells[i], &want[i], sizeof want[i]), 0) << "cell " << i;

  struct Rows {
    int rows, percent;
  } percents[] = {{2, 27}, {4, 17}};
  for (const Rows& r : percents) {
    page_->SetupChartLayout(r.rows, TRUE);
    EXPECT_EQ(page_->m_layoutRows[1].flags, LAYOUT_PERCENT | r.percent) << r.rows;
  }
  // Taking two rows from four leaves two, and the rest follows: two chart cells plus the panel's,
  // a panel span of 2, and the 27 percent of a two-row page.
  EXPECT_TRUE(page_->AddLayoutRows(-2));
  EXPECT_EQ(page_->m_layoutRows.GetSize(), 2);
  EXPECT_EQ(page_->m_layoutCells.GetSize(), 3);
  EXPECT_EQ(page_->m_layoutCells[1].rowSpan, 2);
  EXPECT_EQ(page_->m_layoutRows[1].flags, LAYOUT_PERCENT | 27);
  // 2 + 10 = 12 rows is still accepted. A thirteenth is refused, as is taking away all twelve, and
  // neither attempt changes the rows.
  EXPECT_TRUE(page_->AddLayoutRows(10));
  EXPECT_EQ(page_->m_layoutRows.GetSize(), 12);
  EXPECT_FALSE(page_->AddLayoutRows(1));
  EXPECT_FALSE(page_->AddLayoutRows(-12));
  EXPECT_EQ(page_->m_layoutRows.GetSize(), 12);

  ST_LayoutLine cols[] = {Line(LAYOUT_FILL)};
  ST_LayoutLine rows[] = {Line(LAYOUT_FILL), Line(0, 100)};
  ST_LayoutCell cells[] = {Cell(0, 0, 1, 2)};
  ASSERT_TRUE(page_->SetupLayout(1, 2, cols, rows, cells));
  EXPECT_FALSE(page_->AddLayoutRows(1)) << "not a chart layout";
  EXPECT_FALSE(page_->SplitRowsEvenly(FALSE));
}

// The saved block had no count: a page with more rows than the block read past its end.
TEST_F(PageLayout, SavedRowProportionsPastTheirCountAreNotRead) {
  const float props[] = {0.0f, 0.3f, std::numeric_limits<float>::quiet_NaN()};
  // The proportions start one byte into the block, so they are not aligned for float and have to
  // be copied in bytewise.
  std::vector<BYTE> block(1 + sizeof props);
  std::memcpy(block.data() + 1, props, sizeof props);
  page_->m_pSavedRowProps = block.data();
  page_->m_nSavedRowProps = 3;
  page_->SetupChartLayout(4, FALSE);
  EXPECT_FLOAT_EQ(page_->m_layoutRows[1].proportion, 0.3f);
  EXPECT_EQ(page_->m_layoutRows[2].proportion, 0.0f) << "not a share of the height";
  EXPECT_EQ(page_->m_layoutRows[3].proportion, 0.0f) << "past the block";
  // Row 1 takes 0.3 x 500 = 150. Rows 2 and 3 have no usable proportion and fall back to the 17
  // percent of a four-row page, 85 each, leaving 180 for the fill row.
  EXPECT_EQ(Sizes(page_->m_layoutRows), (std::vector<int>{180, 150, 85, 85}));
  // The block belongs to this test and dies with it, while the page lives on until TearDown, so
  // the pointer is withdrawn first.
  page_->m_pSavedRowProps = nullptr;
}

TEST_F(PageLayout, SidePanelShowsByStateOptionAndWidth) {
  // Width decides only while the state is undecided, with 600 the narrowest page that shows the
  // panel. A panel already shown stays at 300. Mode 0 or a page that may not show it turns the
  // state to hidden.
  struct Case {
    int mode;
    int16_t state;
    BOOL mayShow;
    int width;
    int16_t after;
    int panel;
  } cases[] = {
      {1, SIDE_PANEL_UNDECIDED, TRUE, 600, SIDE_PANEL_SHOWN, 180},
      {1, SIDE_PANEL_UNDECIDED, TRUE, 599, SIDE_PANEL_HIDDEN, 0},
      {1, SIDE_PANEL_SHOWN, TRUE, 300, SIDE_PANEL_SHOWN, 180},
      {1, SIDE_PANEL_HIDDEN, TRUE, 1000, SIDE_PANEL_HIDDEN, 0},
      {0, SIDE_PANEL_SHOWN, TRUE, 1000, SIDE_PANEL_HIDDEN, 0},
      {1, SIDE_PANEL_SHOWN, FALSE, 1000, SIDE_PANEL_HIDDEN, 0},
  };
  for (const Case& c : cases) {
    g_bySidePanelMode = c.mode;
    page_->MoveWindow(0, 0, c.width, 400);
    // Written after the window is resized, so each case starts from exactly this state and width
    // whatever the resize did.
    page_->m_nSidePanelState = c.state;
    page_->m_nSavedPanelWidth = 180;
    page_->SetupChartLayout(2, c.mayShow);
    EXPECT_EQ(page_->m_nSidePanelState, c.after) << c.width << " state " << c.state;
    EXPECT_EQ(page_->m_layoutCols[1].size, c.panel) << c.width << " state " << c.state;
    // Hiding sets the column to 0 but must not touch the saved width, or the panel could not come
    // back at its old size.
    EXPECT_EQ(page_->m_nSavedPanelWidth, 180);
  }
}

TEST_F(PageLayout, HidingTheSidePanelAndShowingItAgainRestoresItsWidth) {
  page_->m_nSavedPanelWidth = 220;
  page_->SetupChartLayout(2, TRUE);
  ASSERT_EQ(Sizes(page_->m_layoutCols), (std::vector<int>{780, 220}));
  // SendMessage returns only when the command is handled, so the sizes can be read straight away.
  page_->SendMessage(WM_COMMAND, ID_TOGGLE_SIDE_PANEL, 0);
  EXPECT_EQ(Sizes(page_->m_layoutCols), (std::vector<int>{1000, 0}));
  EXPECT_EQ(page_->m_nSidePanelState, SIDE_PANEL_HIDDEN);
  page_->SendMessage(WM_COMMAND, ID_TOGGLE_SIDE_PANEL, 0);
  EXPECT_EQ(Sizes(page_->m_layoutCols), (std::vector<int>{780, 220}));
  EXPECT_EQ(page_->m_nSidePanelState, SIDE_PANEL_SHOWN);
  page_->RecalcLayout();
  EXPECT_EQ(Sizes(page_->m_layoutCols), (std::vector<int>{780, 220}));
}

TEST_F(PageLayout, PanesRepaintTheirOldAndNewPlaces) {
  auto* pane = new CDrawObj(CRect(10, 10, 50, 30));
  page_->AddPane(pane);
  page_->UpdateWindow();
  page_->pieces.clear();
  CRect to(300, 200, 340, 220);
  EXPECT_TRUE(pane->MoveTo(&to, page_));
  page_->UpdateWindow();
  // The vector is compared instead of Painted(), whose bounding box would hide whether the page
  // between the two places was painted. The old place comes first.
  EXPECT_EQ(page_->pieces, (std::vector<CRect>{CRect(10, 10, 50, 30), to})) << "the places, not the page between them";
  EXPECT_EQ(pane->m_rcInvalid, to);
  // The point lies three pixels left of and above the pane's corner at (300, 200) and still counts
  // as a hit.
  EXPECT_EQ(pane->HitTest(297, 197, page_, 1), 1);
}
