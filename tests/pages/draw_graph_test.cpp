/*
 * Checks how CDrawGraph turns a position, margins and a point count into plot geometry, and what
 * it then draws on it. The layout tests set members, run CalcLayout and read back positions, ticks
 * and conversions. The drawing tests pass a CRecordingDC and inspect the recorded lines, pixels
 * and texts. Scheme colours come from the global g_sysControl, which the SchemeColours fixture
 * fills before each of its tests and empties afterwards.
 */
#include "pages/draw_graph.h"

#include <gtest/gtest.h>

#include "core/sys_control.h"
#include "platform/ui/recording_dc.h"

namespace {

// The blue part of each colour repeats the scheme index it is stored under in SetUp, so a failed
// comparison shows which entry was used.
constexpr COLORREF kGrid = RGB(1, 1, 37);
constexpr COLORREF kLabel = RGB(2, 2, 80);
constexpr COLORREF kLeft = RGB(3, 3, 49);
constexpr COLORREF kRight = RGB(4, 4, 144);

class SchemeColours : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sysControl.m_colors.RemoveAll();
    g_sysControl.SetColor(37, kGrid, TRUE);
    g_sysControl.SetColor(80, kLabel, TRUE);
    g_sysControl.SetColor(49, kLeft, TRUE);
    g_sysControl.SetColor(144, kRight, TRUE);
  }
  // The colour table is global, so entries added inside a test, such as 55 and 56, must not reach
  // the next one.
  void TearDown() override { g_sysControl.m_colors.RemoveAll(); }
  CRecordingDC dc_;
};

// A 200 x 110 plot at (50, 20) inside a 300 x 150 position.
CDrawGraph MakeGraph(int points) {
  CDrawGraph g(CRect(0, 0, 300, 150), CRect(50, 20, 50, 20), TRUE);
  g.m_nPoints = points;
  // Has to follow the point count, because the layout holds one x position per point.
  g.CalcLayout();
  return g;
}

}  // namespace

TEST(PlotLayout, PointsGridAndDivisions) {
  // x1 is the expected position of the second point: 51 + 198 / (points - 1), so 100 points give
  // 51 + 2 = 53. Divisions are the 110 plot rows over the step, rounded down: 110 / 22 = 5 and 110
  // / 15 = 7. In the fixed case 5 becomes 4, and the step becomes 110 / 4 = 27.
  struct Case {
    int points, yMode, yStep;
    BOOL fixed;
    int divisionsGiven;
    float x1;
    int gridCount, gridEntries, divisions, yStepAfter;
  } cases[] = {
      {241, 1, 22, FALSE, 0, 51.825f, 8, 9, 5, 22},  // (200 - 2) / 240 per point
      {1, 1, 22, FALSE, 0, 0, 0, 2, 5, 22},           // one point: no step used
      {29, 1, 22, FALSE, 0, 58.071f, 0, 2, 5, 22},    // below 30 points: the two edges only
      {100, 1, 15, FALSE, 0, 53.0f, 3, 4, 7, 15},
      {100, 2, 15, FALSE, 0, 53.0f, 3, 4, 6, 15},     // y mode 2 lowers 7 to 6
      {100, 2, 0, TRUE, 5, 53.0f, 3, 4, 4, 27},       // fixed: the step follows the even count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    CDrawGraph g(CRect(0, 0, 300, 150), CRect(50, 20, 50, 20), TRUE);
    g.m_nPoints = c.points;
    g.m_nYMode = c.yMode;
    g.m_nYStep = c.yStep;
    g.m_bDivisionsFixed = c.fixed;
    g.m_nDivisions = c.divisionsGiven;
    g.CalcLayout();
    EXPECT_EQ(g.m_rcPlot, CRect(50, 20, 250, 130));
    ASSERT_EQ(static_cast<int>(g.m_x.size()), c.points);
    EXPECT_FLOAT_EQ(g.m_x[0], 51.0f);
    if (c.points > 1) {
      EXPECT_NEAR(g.m_x[1], c.x1, 1e-3);
    }
    // Positions never run backwards, and the last point stays left of the exclusive right edge at
    // 250.
    for (size_t i = 1; i < g.m_x.size(); ++i) {
      EXPECT_GE(g.m_x[i], g.m_x[i - 1]);
      EXPECT_LT(g.m_x[i], 250.0f);
    }
    EXPECT_EQ(g.m_nGridCount, c.gridCount);
    ASSERT_EQ(static_cast<int>(g.m_xGrid.size()), c.gridEntries);
    EXPECT_EQ(g.m_xGrid.front(), 50);
    EXPECT_EQ(g.m_xGrid.back(), 250);
    EXPECT_EQ(g.m_nDivisions, c.divisions);
    EXPECT_EQ(g.m_nYStep, c.yStepAfter);
    // Ticks include both ends and run upwards from the bottom row. Seven steps of 15 cover only
    // 105 of the 110 rows, yet the last tick is still the top edge.
    ASSERT_EQ(static_cast<int>(g.m_yTicks.size()), c.divisions + 1);
    EXPECT_EQ(g.m_yTicks.front(), 130);
    EXPECT_EQ(g.m_yTicks.back(), 20);
  }
}

TEST(PlotLayout, APlotShorterThanOneStepKeepsItsTicks) {
  CDrawGraph g = MakeGraph(241);
  // A copy, since the move below lays the graph out again.
  const std::vector<int> before = g.m_yTicks;
  ASSERT_TRUE(g.MoveTo(CRect(0, 0, 300, 55), nullptr));  // 15 px of plot, step 22
  EXPECT_EQ(g.m_nDivisions, 0);
  EXPECT_EQ(g.m_yTicks, before);
  // The old ticks are still there, so drawing must go by the division count of 0 and not by the
  // tick list.
  CRecordingDC dc;
  g.DrawGridLabels(&dc, nullptr, 0, 1, 0, 0, 0, -1, 0, 0);
  EXPECT_TRUE(dc.m_records.empty());
}

// A pane narrower or lower than its margins once gave a negative plot width, and x positions
// that ran backwards out of the plot.
TEST(PlotLayout, PlotNarrowerThanItsMarginsIsEmptyNotNegative) {
  // The margins need 100 x 40 pixels and the position has 80 x 30, so both plot sizes stop at 0.
  CDrawGraph g(CRect(0, 0, 80, 30), CRect(50, 20, 50, 20), FALSE);
  EXPECT_EQ(g.m_rcPlot.Width(), 0);
  EXPECT_EQ(g.m_rcPlot.Height(), 0);
  for (size_t i = 1; i < g.m_x.size(); ++i) EXPECT_GE(g.m_x[i], g.m_x[i - 1]);
  EXPECT_EQ(g.m_nDivisions, 0);
  EXPECT_EQ(g.ValueToY(5, FALSE), 0);
  EXPECT_EQ(g.ValueFromY(10, FALSE), 0);
}

TEST(PlotLayout, ValueRowConversions) {
  CDrawGraph g = MakeGraph(241);
  EXPECT_EQ(g.ValueToY(5, FALSE), 0);  // empty range
  EXPECT_EQ(g.ValueFromY(40, FALSE), 0);
  g.m_fMin = 100;
  g.m_fMax = 210;  // 1 per pixel of the 110-pixel plot
  // Normal rows are 130 - (v - 100) and inverted rows 20 + (v - 100), rounded to the nearest:
  // 155.4 gives 74.6 and so row 75. Values outside the range are not clamped, so 90 lands on row
  // 140, below the plot.
  struct Case {
    float v;
    BOOL inverted;
    int y;
  } cases[] = {{100, FALSE, 130}, {210, FALSE, 20}, {155.4f, FALSE, 75}, {155.6f, FALSE, 74},
               {100, TRUE, 20},   {210, TRUE, 130}, {90.0f, FALSE, 140}, {89.6f, FALSE, 140}};
  for (const Case& c : cases) {
    EXPECT_EQ(g.ValueToY(c.v, c.inverted), c.y) << c.v;
  }
  // Going from row to value and back must return the same row, both edges included.
  for (int y = 20; y <= 130; y += 11) {
    EXPECT_EQ(g.ValueToY(g.ValueFromY(y, FALSE), FALSE), y);
    EXPECT_EQ(g.ValueToY(g.ValueFromY(y, TRUE), TRUE), y);
  }
}

TEST(PlotLayout, HitTestFindsTheColumnOfAPoint) {
  CDrawGraph g = MakeGraph(3);  // points at 51, 150, 249
  // A hit is the 1-based number of the first point at or right of x, and 0 is a miss. With points
  // at 51, 150 and 249, x = 52 already belongs to point 2. The right edge 250 and the bottom row
  // 130 are outside.
  struct Case {
    int x, y, flags, hit;
  } cases[] = {{50, 60, 1, 1},  {51, 60, 1, 1},  {52, 60, 1, 2},  {150, 60, 1, 2}, {151, 60, 1, 3},
               {249, 60, 1, 3}, {250, 60, 1, 0}, {49, 60, 1, 0},  {50, 19, 1, 0},  {50, 130, 1, 0},
               {100, 60, 0x100, 0}};
  for (const Case& c : cases) EXPECT_EQ(g.HitTest(c.x, c.y, nullptr, c.flags), c.hit) << c.x << "," << c.y;
  // Only the count changes and the x positions remain, so the hit test has to respect the count.
  g.m_nPoints = 0;
  EXPECT_EQ(g.HitTest(100, 60, nullptr, 1), 0);
}

TEST(PlotLayout, StepsRangesAndIndexes) {
  CDrawGraph g = MakeGraph(241);
  double step = 0;
  // The graph has 5 divisions, so 100 / 5 gives a step of 20. For 3 the step 0.6 is raised to 1,
  // and the returned range grows to 5 x 1.
  EXPECT_EQ(g.CalcYStep(100, &step), 100);
  EXPECT_DOUBLE_EQ(step, 20.0);
  EXPECT_EQ(g.CalcYStep(3, &step), 5);  // below one unit a division
  EXPECT_DOUBLE_EQ(step, 1.0);
  EXPECT_EQ(g.GetPointX(-1), -1);
  EXPECT_EQ(g.GetPointX(241), -1);
  EXPECT_EQ(g.GetPointX(0), 51);
  EXPECT_EQ(g.GetGridX(9), -1);
  EXPECT_EQ(g.GetGridX(8), 250);
  CRect r;
  // The point indexes come in reverse order, and the rectangle must still run from left to right.
  g.PointRangeRect(240, 0, &r);
  EXPECT_EQ(r, CRect(50, 20, g.GetPointX(240) + 1, 130));

  // FLT_MAX marks an entry without a value and is skipped. The end index is exclusive. The start
  // maximum comes back unchanged for an empty range, and min is only ever lowered, so it has to be
  // preset.
  const float values[] = {3, FLT_MAX, -2, 7, FLT_MAX};
  float min = FLT_MAX;
  EXPECT_EQ(FloatSeriesMax(values, 0, 5, -FLT_MAX, &min), 7);
  EXPECT_EQ(min, -2);
  min = 1;
  EXPECT_EQ(FloatSeriesMax(values, 2, 2, 42, &min), 42);  // empty range
  EXPECT_EQ(min, 1);
  const int ints[] = {4, -9, 12};
  min = FLT_MAX;
  EXPECT_EQ(IntSeriesMax(ints, 0, 3, -FLT_MAX, &min), 12);
  EXPECT_EQ(min, -9);
  // Deviations from 2 are 2, 11 and 10. The last argument is the starting value, which an empty
  // range returns as it is.
  EXPECT_EQ(CDrawGraph::MaxAbsDeviation(ints, 0, 3, 2, 1), 11);
  EXPECT_EQ(CDrawGraph::MaxAbsDeviation(ints, 0, 0, 2, 5), 5);
}

TEST_F(SchemeColours, GridLabelsRunOverTheInnerTicksAndTheEndsTheFlagsKeep) {
  CDrawGraph g = MakeGraph(241);  // 5 divisions of 22 px
  // Five divisions have six ticks, four of them inner; each keep flag adds one end. Inverting
  // swaps the ends, so keeping the high end then brings in the 0.00 label first.
  struct Case {
    int flags;
    int lines;
    const char* firstLabel;
  } cases[] = {{0, 4, "0.50"},  // step 0.5 with 0 decimals prints two
               {GRID_KEEP_LOW_END, 5, "0.00"},
               {GRID_KEEP_HIGH_END, 5, "0.50"},
               {GRID_INVERTED | GRID_KEEP_HIGH_END, 5, "0.00"},
               {GRID_SIGNED, 4, "+0.50"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // The recorder accumulates, so each case starts from an empty list.
    dc_.Clear();
    g.DrawGridLabels(&dc_, nullptr, 0, 0.5, 0, 0, c.flags, -1, 0, 0);
    const auto lines = dc_.Find(DrawOp::kLine);
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines);
    EXPECT_EQ(lines[0].color, kGrid);
    const auto texts = dc_.Find(DrawOp::kText);
    ASSERT_EQ(static_cast<int>(texts.size()), c.lines);
    EXPECT_EQ(texts[0].text, c.firstLabel);
    EXPECT_EQ(texts[0].color, kLabel);
    EXPECT_EQ(texts[0].bkMode, TRANSPARENT);
    EXPECT_LE(texts[0].rect.right, 50);
  }
  dc_.Clear();
  g.DrawGridLabels(&dc_, nullptr, 0, 1, 0, 0, GRID_DOTTED, -1, 0, 0);
  EXPECT_TRUE(dc_.Find(DrawOp::kLine).empty());
  EXPECT_EQ(dc_.Find(DrawOp::kPixel).size(), 4u * 99);  // 52..248 every second pixel
}

TEST_F(SchemeColours, GridLabelsWithARightAxisColourBothSides) {
  CDrawGraph g = MakeGraph(241);
  // The left label is (1000 + 100) / 10 with one decimal, the right one 0.5 + 0.25 with two. Left
  // and right texts alternate, giving 4 x 2 = 8.
  g.DrawGridLabels(&dc_, nullptr, 1000, 100, 10, 1, 0, 2, 0.5f, 0.25);
  const auto texts = dc_.Find(DrawOp::kText);
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts[0].text, "110.0");
  EXPECT_EQ(texts[0].color, kLeft);
  EXPECT_EQ(texts[1].text, "0.75");
  EXPECT_EQ(texts[1].color, kRight);
  EXPECT_GE(texts[1].rect.left, 251);
  dc_.Clear();
  // The left labels disappear as well, not just the right ones.
  g.DrawGridLabels(&dc_, nullptr, 1000, 100, 10, 1, 0, 2, 0.5f, 0);  // no right step: no labels
  EXPECT_TRUE(dc_.Find(DrawOp::kText).empty());
}

TEST_F(SchemeColours, IntAndPercentLabels) {
  CDrawGraph g = MakeGraph(241);
  g.DrawGridIntLabels(&dc_, nullptr, -150, 100, 100, 0, kLabel, FALSE);
  // -50, 50, 150, 250: -50 / 100 truncates to 0, which is not negative
  EXPECT_EQ(dc_.Texts(), (std::vector<CString>{"0", "0", "1", "2"}));
  dc_.Clear();
  g.DrawGridIntLabels(&dc_, nullptr, -350, 100, 100, 0, kLabel, FALSE);  // -250 and -150 skipped
  EXPECT_EQ(dc_.Texts(), (std::vector<CString>{"0", "0"}));
  dc_.Clear();
  // Each tick writes its value and then its distance from 1000, so tick k starts at text 2k. 975
  // is 25 away, printed as 2.50% without a sign; the colour tells the side: 3 below, 2 in the
  // middle, 1 above.
  g.DrawGridPctLabels(&dc_, nullptr, 1000, 10, 1, 0, 1, 2, 3, FALSE, TRUE);
  // six ticks from 975 by 10; the middle tick m = 3 is 1005.
  const auto texts = dc_.Texts();
  ASSERT_EQ(texts.size(), 12u);
  EXPECT_EQ(texts[0], "975");
  EXPECT_EQ(texts[1], "2.50%");
  EXPECT_EQ(texts[6], "1005");
  EXPECT_EQ(texts[7], "0.50");  // the middle label carries no per-cent sign
  EXPECT_EQ(dc_.Find(DrawOp::kText)[0].color, RGB(3, 0, 0));
  EXPECT_EQ(dc_.Find(DrawOp::kText)[6].color, RGB(2, 0, 0));
  EXPECT_EQ(dc_.Find(DrawOp::kText)[8].color, RGB(1, 0, 0));
}

TEST_F(SchemeColours, SticksAndCurves) {
  CDrawGraph g = MakeGraph(3);  // points at 51, 150, 249; plot rows 20..130
  // Prices only choose the colour: entry 55 for the first point, 56 after a fall. Point 1 falls
  // but has no volume, and point 2 inherits its direction.
  const int prices[] = {10, 9, 9};
  const int volumes[] = {55, 0, 110};
  g_sysControl.SetColor(55, RGB(255, 0, 0), TRUE);
  g_sysControl.SetColor(56, RGB(0, 255, 0), TRUE);
  g.DrawVolumeSticks(&dc_, nullptr, 1, volumes, prices, 110, 0, 3);
  auto lines = dc_.Find(DrawOp::kLine);
  ASSERT_EQ(lines.size(), 2u);  // the zero volume draws nothing
  EXPECT_EQ(lines[0].color, RGB(255, 0, 0));
  EXPECT_EQ(lines[0].points[0], CPoint(51, 129));
  // 55 of 110 is half the plot height, so the stick ends at row 130 - 55 = 75.
  EXPECT_EQ(lines[0].points[1], CPoint(51, 75));
  EXPECT_EQ(lines[1].color, RGB(0, 255, 0));  // equal price keeps the fall of point 1
  EXPECT_EQ(lines[1].points[1], CPoint(249, 21));  // not above the top + pen width

  dc_.Clear();
  // The sign picks the colour, 7 above zero and 8 below, and a zero draws no stick.
  const int signedValues[] = {10, 0, -10};
  g.DrawSignedSticks(&dc_, nullptr, 1, 7, 8, signedValues, 20, 75, 3);
  lines = dc_.Find(DrawOp::kLine);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].color, 7u);
  EXPECT_EQ(lines[1].color, 8u);

  dc_.Clear();
  // 0 and 100 map to the edge rows 130 and 20, and are drawn one row inside, at 129 and 21.
  const int curve[] = {0, 50, 100};
  g.DrawCurve(&dc_, nullptr, 1, 9, curve, 100, 0, 3);
  EXPECT_EQ(dc_.Find(DrawOp::kPixel).size(), 3u);
  EXPECT_EQ(dc_.Find(DrawOp::kPixel)[0].rect.TopLeft(), CPoint(51, 129));  // clamped inside
  EXPECT_EQ(dc_.Find(DrawOp::kPixel)[2].rect.TopLeft(), CPoint(249, 21));
  dc_.Clear();
  // Equal limits leave no range to scale by, so nothing is drawn.
  g.DrawCurve(&dc_, nullptr, 1, 9, curve, 5, 5, 3);
  EXPECT_TRUE(dc_.m_records.empty());
}
