#include "chart/tech_graph.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/tech_analysis_obj.h"
#include "pages/support_resist_table.h"
#include "chart/tech_obj_factory.h"
#include "chart/tech_tu.h"
#include "core/trading_hours.h"
#include "stand_in_indicators.h"

// Named as the volume indicator the pane draws open-interest labels for.
CRuntimeClass VolumeStandIn::classVolumeStandIn = {"CTechAnalysisVolume", static_cast<int>(sizeof(VolumeStandIn)),
                                                    0xFFFF, nullptr, RUNTIME_CLASS(CTechAnalysisObj)};
CRuntimeClass* VolumeStandIn::GetRuntimeClass() const { return RUNTIME_CLASS(VolumeStandIn); }

namespace {

// Stands for a bar without a value; a line made only of these must leave the pane's range alone.
constexpr float X = TA_NO_VALUE;

// A 502 x 200 plot at (50, 20): spacing 5 shows 100 bars.
const CRect kPosition(0, 0, 602, 230);
// Left, top, right, bottom: 602 - 50 - 50 gives the plot width of 502 and 230 - 20 - 10 its height
// of 200.
const CRect kMargins(50, 20, 50, 10);

// Closes climb by one a bar and drop back to base after 50 bars: with base 100, bar 149 closes at
// 149 and bar 150 at 100. Highs lie 2 above the close and lows 3 below, which the range
// expectations further down rely on.
std::vector<ST_KLine> Bars(int n, int32_t base = 100) {
  std::vector<ST_KLine> bars(n);
  for (int i = 0; i < n; ++i) {
    const int32_t c = base + i % 50;
    bars[i] = {86400 * i, c - 1, c + 2, c - 3, c, 1000 + i, 0};
  }
  return bars;
}

// Makers for the factory, as formula/ installs them.
CTechAnalysisObj* MakeAverage(BYTE) { return new CloseAverage("MA", 5); }
CTechAnalysisObj* MakeVolume(BYTE) { return new VolumeStandIn; }
// The table entry for this maker has no name, so it can be reached only by id; the object carries
// that same id for the test to read back.
CTechAnalysisObj* MakeBricks(BYTE) {
  auto* t = new BrickPane;
  t->m_nId = TA_ID_TOW;
  return t;
}
// Two parameters are declared so that a saved entry with a paramCount of 2 fits the formula.
CTechAnalysisObj* MakeFormula(BYTE) {
  auto* f = new FormulaStandIn("FX", {std::vector<float>(10, 1.0f)});
  f->m_nParamCount = 2;
  return f;
}
// Names are matched with their case: "VOLTICK" finds its maker while "voltick" finds none.
const ST_TechObjMaker kMakers[] = {{"MA", 3, MakeAverage},
                                   {"VOLTICK", TA_ID_VOLTICK, MakeVolume},
                                   {"VOL", -1, MakeVolume},
                                   {nullptr, TA_ID_TOW, MakeBricks},
                                   {"FX", 7, MakeFormula}};

// Fixture for tests that need the makers installed or a pane filled with bars. The pane points at
// chart_ and reads bars_, so both have to stay alive while a test uses it.
class Pane : public ::testing::Test {
 protected:
  // The count is written out by hand, so an entry added to kMakers needs it raised as well.
  void SetUp() override { InstallTechObjMakers(kMakers, 5); }
  // The installed makers belong to no object and would otherwise stay in force for tests outside
  // this fixture.
  void TearDown() override { InstallTechObjMakers(nullptr, 0); }

  // A pane with the fixed lines as its only indicator, laid out at spacing 5.
  std::unique_ptr<CTechGraph> PaneWith(int pane, std::vector<CTechAnalysisObj*> inds, int bars = 100) {
    auto g = std::make_unique<CTechGraph>(nullptr, &chart_, pane, kPosition, kMargins, "none", 0, nullptr);
    // An accepted indicator belongs to the pane from here on, which is why tests delete only those
    // that were refused or unlinked.
    for (auto* ind : inds) g->SetIndicator(ind, nullptr, 1, 2, SET_IND_ADD);
    // Replaces the storage behind any pane made earlier in the same test, so only the newest pane
    // may be used after a second call.
    bars_ = Bars(bars);
    g->SetBarWidth(5, nullptr);
    // The three values are the bar count, the first changed bar and the data. The spacing has to
    // be set first, because the number of visible bars decides where the window starts.
    g->SetBars({bars, 0, bars_.data()}, nullptr, 0);
    return g;
  }

  CTechTu chart_;
  std::vector<ST_KLine> bars_;
};

}  // namespace

TEST(PaneBarWidth, BodyWidthFollowsTheSpacing) {
  const struct {
    float spacing;
    int body;
  } cases[] = {{0.5f, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {6, 3}, {7, 5}, {8, 5}, {12, 7}, {16, 7}, {20, 9}};
  CTechTu chart;
  CTechGraph g(nullptr, &chart, 1, kPosition, kMargins, "none", 0, nullptr);
  for (const auto& c : cases) {
    g.SetBarWidth(c.spacing, nullptr);
    EXPECT_EQ(g.m_nBodyWidth, c.body) << c.spacing;
    // The plot is 502 wide, of which 500 pixels hold bars: spacing 7 gives 71 whole bars and
    // spacing 0.5 gives 1000.
    EXPECT_EQ(g.m_nVisible, static_cast<int>(500 / c.spacing)) << c.spacing;
  }
  // A refused spacing returns 0 and leaves the last one of the table, 20, in force.
  EXPECT_EQ(g.SetBarWidth(0, nullptr), 0);
  EXPECT_EQ(g.m_fBarSpacing, 20);  // refused
  g.SetBarWidth(5, nullptr);
  EXPECT_FLOAT_EQ(g.m_x[0], 53.5f);  // half a spacing in from plot.left + 1
  // Bar 99 is centred at 51 + 99.5 * 5 = 548.5. One more entry follows the last visible bar.
  EXPECT_FLOAT_EQ(g.m_x[99], 548.5f);
  EXPECT_FLOAT_EQ(g.m_x[100], 552);  // the plot's right edge
  EXPECT_EQ(g.m_rcTitle, CRect(60, 1, 522, 13));
}

TEST(PaneLayout, DivisionsByHeight) {
  const struct {
    int height;
    int daysWanted;
    BYTE centred;
    int divisions;
    BYTE autoGrid;
  } cases[] = {
      {50, 0, 0, 2, 1},    // 1 division raised to 2
      {140, 0, 0, 4, 1},   // 140 / 35
      {200, 0, 0, 4, 1},   // 5 by 35 px, then 200 / 45
      {300, 0, 0, 6, 1},   // 8 by 35 px, then 300 / 50
      {100, 3, 0, 4, 0},   // multi-day: 24 px
      {120, 3, 1, 6, 0},   // centred: 5 becomes 6
      {168, 3, 1, 6, 0},   // centred: 7 becomes 6
      {30, 3, 0, 2, 0},
  };
  ST_JyTime session{};
  session.tradingMinutes = 240;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    CTechTu chart;
    chart.m_nDaysWanted = c.daysWanted;
    // A session is given only to the multi-day rows; the others run the automatic grid, as the
    // last column expects.
    chart.m_pSession = c.daysWanted ? &session : nullptr;
    // The margins take 20 above and 10 below, so adding 30 makes the plot exactly c.height tall.
    CTechGraph g(nullptr, &chart, 1, CRect(0, 0, 602, 30 + c.height), kMargins, "none", 0, nullptr);
    g.m_bCentred = c.centred;
    g.SetBarWidth(5, nullptr);
    EXPECT_EQ(g.m_nDivisions, c.divisions);
    EXPECT_EQ(g.m_bAutoGrid, c.autoGrid);
    ASSERT_EQ(static_cast<int>(g.m_yTicks.size()), c.divisions + 1);
    // Ticks run from the bottom of the plot upwards, one more than there are divisions.
    EXPECT_EQ(g.m_yTicks.front(), 20 + c.height);
    EXPECT_EQ(g.m_yTicks.back(), 20);
  }
}

// A zero spacing, or a pane narrower than its margins, once divided the plot width by nothing.
TEST(PaneLayout, NoSpacingOrNoWidthLaysOutNoBars) {
  CTechTu chart;
  // 90 wide with 100 of side margins leaves a plot width of -10.
  CTechGraph narrow(nullptr, &chart, 1, CRect(0, 0, 90, 230), kMargins, "none", 0, nullptr);
  narrow.SetBarWidth(5, nullptr);
  EXPECT_EQ(narrow.m_nVisible, 0);
  EXPECT_EQ(narrow.HitTest(60, 60, nullptr, 1), 0);
  CTechGraph g(nullptr, &chart, 1, kPosition, kMargins, "none", 0, nullptr);
  // Written straight into the member because SetBarWidth refuses zero; LayoutAxes then has to cope
  // with it by itself.
  g.m_fBarSpacing = 0;
  g.LayoutAxes();
  EXPECT_EQ(g.m_nVisible, 0);
  EXPECT_EQ(g.HitTest(300, 60, nullptr, 1), 0);
}

// Results are one-based bar numbers. With the window starting at index 100, x from 52 to 56 is bar
// 101 and 57 begins bar 102; x = 300 gives (300 - 52) / 5 = 49, so 100 + 49 + 1 = 150. The flags
// decide what a miss or a point above the plot returns: at y = 10, flags 1 give 0 but flags 18
// still give the bar.
TEST_F(Pane, HitTestGivesOneBasedBars) {
  auto g = PaneWith(1, {new FixedLines("A", {std::vector<float>(200, 1.0f)})}, 200);
  ASSERT_EQ(g->m_nFirstBar, 100);
  const struct {
    int x, y, flags, hit;
  } cases[] = {{52, 60, 1, 100 + 1},  {56, 60, 1, 100 + 1}, {57, 60, 1, 100 + 2}, {551, 60, 1, 200},
               {51, 60, 1, -1},       {300, 10, 1, 0},      {300, 10, 18, 100 + 50}, {300, 60, 0, 0},
               {300, 60, 215, 1},     {10, 60, 215, 0}};
  for (const auto& c : cases) EXPECT_EQ(g->HitTest(c.x, c.y, nullptr, c.flags), c.hit) << c.x << " " << c.flags;
}

// The price pane widens its range by a tenth at each end. A second line up to 300 joins the 100 to
// 200 of the first, so 100 to 300 becomes 80 to 320. A line that gets its own scale is left out,
// and 100 to 200 becomes 90 to 210.
TEST_F(Pane, PricePaneRangeGetsTheMarginAndAStrayIndicatorItsOwnScale) {
  const std::vector<float> base = {100, 150, 200};
  struct Case {
    const char* what;
    std::vector<float> second;
    bool ownScale;
    float max, min;
  } cases[] = {
      {"joins at 1.5 times", {150, 300, 250}, false, 320, 80},
      {"own scale at 3 times", {600, 300, 450}, true, 210, 90},
      {"own scale below 0.4", {10, 20, 30}, true, 210, 90},
      {"a gap-only line neither joins nor scales", {X, X, X}, false, 210, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* second = new FixedLines("B", {c.second});
    auto g = PaneWith(0, {new FixedLines("A", {base}), second}, 3);
    EXPECT_EQ(second->m_byOwnScale != 0, c.ownScale);
    EXPECT_FLOAT_EQ(g->m_fMax, c.max);
    EXPECT_FLOAT_EQ(g->m_fMin, c.min);
    EXPECT_DOUBLE_EQ(g->m_dYValueStep, (c.max - c.min) / g->m_nDivisions);
  }
  // Other panes take the range as it is.
  auto g = PaneWith(1, {new FixedLines("A", {base})}, 3);
  EXPECT_EQ(g->m_fMax, 200);
  EXPECT_EQ(g->m_fMin, 100);
}

TEST_F(Pane, CentredRangeAroundThePriceBase) {
  // Static because chart_ keeps a pointer to it after the test body has returned.
  static ST_JyTime session{};
  session.tradingMinutes = 240;
  const struct {
    int32_t base;
    std::vector<float> data;
    float max, min;
  } cases[] = {
      {3000, {2990, 3004}, 3015, 2985},  // half 10 raised to 3000 * 0.005
      {3000, {2900, 3010}, 3100, 2900},  // the farther end decides
      {0, {X, X}, 1, -1},                // no base and no data: half 1
  };
  for (const auto& c : cases) {
    chart_.m_nDaysWanted = 1;
    chart_.m_pSession = &session;
    chart_.m_nPriceBase = c.base;
    chart_.m_nPriceDivisor = 1;
    auto g = PaneWith(1, {}, 2);
    // The pane starts empty so that the flag is set before the indicator arrives; adding the
    // indicator is what computes the range checked below.
    g->m_bCentred = 1;
    g->SetIndicator(new FixedLines("A", {c.data}), nullptr, 1, 0, SET_IND_ADD);
    EXPECT_FLOAT_EQ(g->m_fMax, c.max) << c.base;
    EXPECT_FLOAT_EQ(g->m_fMin, c.min) << c.base;
  }
}

// The left axis shows 100 to 200 as 90 to 210, a tenth of the range more at each end. The right
// axis gets the same share: 10 to 30 is 20 wide, so 2 is added at each end, giving 8 to 32.
TEST_F(Pane, SecondAxisStretchesByThePriceMargin) {
  auto* right = new FixedLines("R", {{10, 20, 30}});
  auto g = PaneWith(0, {new FixedLines("A", {{100, 150, 200}})}, 3);
  g->SetIndicator(right, nullptr, 1, 2, SET_IND_SECOND_AXIS);
  EXPECT_EQ(g->m_pSecondAxis, right);
  EXPECT_FLOAT_EQ(g->m_fMax, 210);  // the right axis does not join the pane range
  EXPECT_FLOAT_EQ(g->m_fRightMin, 8);
  EXPECT_FLOAT_EQ(g->m_fRightMax, 32);
  EXPECT_FLOAT_EQ(g->RightValueFromY(g->m_rcPlot.bottom), 8);
  char text[32] = "";
  g->FormatRightValue(g->m_rcPlot.top, text, sizeof text);
  EXPECT_STREQ(text, "32.00");

  // A second second-axis indicator replaces the first.
  auto* other = new FixedLines("S", {{1, 2, 3}});
  g->SetIndicator(other, nullptr, 1, 2, SET_IND_SECOND_AXIS);
  EXPECT_EQ(g->m_pSecondAxis, other);
  // The first indicator and the new right-axis one; the replaced one is no longer in the list.
  EXPECT_EQ(g->m_indicators.GetCount(), 2);
}

// A price pane whose range is one value has a raw range of zero width; stretching the right axis
// by it once divided by zero.
TEST_F(Pane, SecondAxisOverAFlatPricePaneStaysAsItIs) {
  struct Flat : FixedLines {
    Flat() : FixedLines("F", {{7, 7, 7}}) {}
    // Pins both ends to 7, so the raw range has zero width regardless of how the base class would
    // treat three equal values.
    void ComputeRange(CTechGraph*, int, int, BOOL) override { m_fMax = m_fMin = 7; }
  };
  auto g = PaneWith(0, {new Flat}, 3);
  EXPECT_EQ(g->m_fRawMax, g->m_fRawMin);
  g->SetIndicator(new FixedLines("R", {{10, 20, 30}}), nullptr, 1, 2, SET_IND_SECOND_AXIS);
  EXPECT_FLOAT_EQ(g->m_fRightMin, 10);
  EXPECT_FLOAT_EQ(g->m_fRightMax, 30);
}

TEST_F(Pane, SetBarsFollowsTheEndKeepsTheViewAndMergesAPush) {
  auto* ma = new CloseAverage;
  auto g = PaneWith(1, {ma}, 150);
  EXPECT_EQ(g->m_nFirstBar, 50);  // the last 100 bars

  // A push on the last bar merges the range from that bar on.
  bars_[149].close = 1000;
  // Raised together with the close so that the bar's high does not lie below it.
  bars_[149].high = 1000;
  g->SetBars({150, 149, bars_.data()}, nullptr, 0);
  EXPECT_EQ(g->m_nFirstBar, 50);
  // The closes 145 to 148 and 1000 average to 317.2, far above any other average in view, so the
  // merged maximum must equal it.
  EXPECT_FLOAT_EQ(ma->m_lines[0][149], (bars_[145].close + bars_[146].close + bars_[147].close + bars_[148].close + 1000) / 5.0f);
  EXPECT_FLOAT_EQ(g->m_fMax, ma->m_lines[0][149]);

  // A new bar at the end moves the window with it.
  bars_.push_back(bars_.back());
  // push_back may move the storage, so the data pointer is handed over again with each change of
  // bars_.
  g->SetBars({151, 150, bars_.data()}, nullptr, 0);
  EXPECT_EQ(g->m_nFirstBar, 51);

  // Twenty bars put in front keep the same bars in view.
  std::vector<ST_KLine> longer = Bars(20);
  longer.insert(longer.end(), bars_.begin(), bars_.end());
  bars_ = longer;
  // The -20 tells the pane that 20 bars were put in front; the window start moves from 51 to 71
  // and so shows the same bars as before.
  g->SetBars({171, 0, bars_.data()}, nullptr, -20);
  EXPECT_EQ(g->m_nFirstBar, 71);

  // Scrolled back, a new bar leaves the window where it is.
  g->ScrollTo(nullptr, 10);
  bars_.push_back(bars_.back());
  g->SetBars({172, 0, bars_.data()}, nullptr, 0);
  EXPECT_EQ(g->m_nFirstBar, 10);
  g->ScrollBy(nullptr, -50);
  EXPECT_EQ(g->m_nFirstBar, 0);
  g->ScrollTo(nullptr, 500);
  // Scrolling stops at the last bar, index 171 of 172, and not at the last full window, which
  // would start at 72.
  EXPECT_EQ(g->m_nFirstBar, 171);

  // The window moves only as far as it must: bar 5 lies left of it and becomes its first bar,
  // while bar 150 then lies right of it and becomes its last, 150 - 100 + 1 = 51.
  g->SetCursorBar(5, nullptr, nullptr);
  EXPECT_EQ(g->m_nFirstBar, 5);
  g->SetCursorBar(150, nullptr, nullptr);
  EXPECT_EQ(g->m_nFirstBar, 51);
  // Takes a zero-based bar index, unlike the HitTest result. The centre 53.5 comes back as the
  // whole pixel 53, and a bar outside the window gives -1.
  EXPECT_EQ(g->GetBarX(51), 53);
  EXPECT_EQ(g->GetBarX(50), -1);
}

// The window ends at bar 300 throughout, so its start is 300 less the visible bars: 50 visible
// start at 250, 200 at 100. With 500 visible the start would be -200, and that shortfall is kept
// as a pending scroll.
TEST_F(Pane, ZoomKeepsTheRightEdgeOfTheWindow) {
  auto g = PaneWith(1, {new CloseAverage}, 300);
  EXPECT_EQ(g->m_nFirstBar, 200);
  g->SetBarWidth(10, nullptr);  // 50 bars
  EXPECT_EQ(g->m_nFirstBar, 250);
  g->SetBarWidth(2.5f, nullptr);  // 200 bars
  EXPECT_EQ(g->m_nFirstBar, 100);
  g->SetBarWidth(1, nullptr);  // 500 bars: more than there are
  EXPECT_EQ(g->m_nPendingScroll, -200);
  EXPECT_EQ(g->BarsNeeded(), 500 + 5 - 300);
}

TEST_F(Pane, SetIndicatorModes) {
  auto g = PaneWith(1, {new FixedLines("A", {{1, 2}})}, 2);
  EXPECT_FALSE(g->SetIndicator(nullptr, nullptr, 1, 0, SET_IND_ADD));
  auto* same = new FixedLines("a", {{3, 4}});
  EXPECT_FALSE(g->SetIndicator(same, nullptr, 1, 0, SET_IND_ADD));  // same name, any case
  // A refused indicator stays with the caller, so it has to be freed here.
  delete same;
  EXPECT_TRUE(g->SetIndicator(new FixedLines("B", {{2, 3}}), nullptr, 1, 0, SET_IND_ADD));
  EXPECT_EQ(g->m_indicators.GetCount(), 2);
  EXPECT_FLOAT_EQ(g->m_fMax, 3);
  auto* replacing = new FixedLines("C", {{7, 9}});
  EXPECT_TRUE(g->SetIndicator(replacing, nullptr, 1, 0, SET_IND_REPLACE));
  EXPECT_EQ(g->m_indicators.GetCount(), 1);
  EXPECT_EQ(g->FirstIndicator(), replacing);
  EXPECT_FLOAT_EQ(g->m_fMin, 7);
  g->SetIndicator(new FixedLines("D", {{8, 8}}), nullptr, 1, 0, SET_IND_ADD);
  // With TRUE the first indicator stays and the ones laid over it go.
  g->RemoveIndicators(TRUE, nullptr);
  EXPECT_EQ(g->m_indicators.GetCount(), 1);
  EXPECT_EQ(g->FirstIndicator(), replacing);
}

TEST_F(Pane, CreationByNameAndIdThroughTheInstalledMakers) {
  const struct {
    const char* name;
    bool made;
    BYTE tickPane;
  } names[] = {{"MA", true, 0}, {"VOLTICK", true, 1}, {"voltick", false, 0}, {"B.MA", true, 0}, {"NONE", false, 0}};
  for (const auto& c : names) {
    SCOPED_TRACE(c.name);
    // Building a pane writes this global; clearing it first keeps the leg of one row from being
    // taken for the result of the next.
    g_nCompLeg = 0;
    CTechGraph g(nullptr, &chart_, 1, kPosition, kMargins, c.name, 0, nullptr);
    EXPECT_EQ(g.m_indicators.GetCount(), c.made ? 1 : 0);
    EXPECT_EQ(g.m_bTickVolume, c.tickPane);
    EXPECT_EQ(g_nCompLeg, strcmp(c.name, "B.MA") == 0 ? 1 : 0);
  }
  CTechGraph byId(nullptr, &chart_, 1, kPosition, kMargins, TA_ID_TOW, TA_PANE_OPEN_INTEREST);
  ASSERT_EQ(byId.m_indicators.GetCount(), 1);
  EXPECT_EQ(byId.FirstIndicator()->m_nId, TA_ID_TOW);
  EXPECT_EQ(byId.FirstIndicator()->m_byPaneMode, TA_PANE_OPEN_INTEREST);
  CTechGraph none(nullptr, &chart_, 1, kPosition, kMargins, 4999, 0);
  EXPECT_EQ(none.m_indicators.GetCount(), 0);

  const struct {
    int id;
    BOOL previous;
    int next;
  } ids[] = {{20, FALSE, 1}, {1, TRUE, 19}, {5, FALSE, 6}, {5, TRUE, 4}};
  for (const auto& c : ids) EXPECT_EQ(CTechGraph::NeighbourFormulaId(c.id, c.previous), c.next);
}

TEST_F(Pane, FormulaChangeRebuildsTheIndicatorsOfThatName) {
  auto g = PaneWith(1, {}, 10);
  // Carries the name of an installed maker, since the rebuild gets its replacement from there.
  auto* old = new FormulaStandIn("MA", {std::vector<float>(10, 1.0f)});
  old->m_nParamCount = 1;
  old->m_fParams[0] = 9;
  g->SetIndicator(old, nullptr, 1, 0, SET_IND_ADD);
  auto* other = new FormulaStandIn("B", {std::vector<float>(10, 1.0f)});
  g->SetIndicator(other, nullptr, 1, 0, SET_IND_ADD);
  EXPECT_FALSE(g->OnFormulaChanged("KDJ", nullptr));
  EXPECT_EQ(other->binds_, 1);  // every other formula binds again
  ASSERT_TRUE(g->OnFormulaChanged("MA", nullptr));
  EXPECT_EQ(other->binds_, 2);
  // The replacement takes the old formula's place at the head of the list. The old pointer must
  // not be used from here on.
  CTechAnalysisObj* fresh = g->FirstIndicator();
  EXPECT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->m_fParams[0], 9);  // the old parameter values carried over
  EXPECT_EQ(fresh->m_nBarCount, 10);
  EXPECT_EQ(g->m_indicators.GetCount(), 2);
}

TEST_F(Pane, FormulasTakeSavedParametersWhenCreatedFromAnEntryOrRebuilt) {
  ST_ChartIndEntry saved{};
  // Copied without a terminator; the zeroed struct supplies the rest of the name.
  std::memcpy(saved.name, "FX", 2);
  saved.paramCount = 2;
  saved.params[0] = 4;
  saved.params[1] = 6;
  CTechGraph g(nullptr, &chart_, 1, kPosition, kMargins, "FX", 0, &saved);
  ASSERT_EQ(g.m_indicators.GetCount(), 1);
  EXPECT_EQ(g.FirstIndicator()->m_fParams[1], 6);

  // The rebuilt formula gets the old values through its saved-entry path.
  g.FirstIndicator()->m_fParams[0] = 9;
  ASSERT_TRUE(g.OnFormulaChanged("FX", nullptr));
  EXPECT_EQ(g.FirstIndicator()->m_fParams[0], 9);
  EXPECT_EQ(g.FirstIndicator()->m_fParams[1], 6);
}

// COLORREF keeps blue in its high byte and red in its low one. Blue loses 0x80 and stops at zero,
// so 0xFF8040 keeps a blue of 0x7F, while its green 0x80 and red 0x40 come through unchanged. Full
// red or full green comes out as 0x5F.
TEST(PaneColours, DimColourHalvesRedAndGreenAndFloorsTheBlue) {
  const struct {
    COLORREF in, out;
  } cases[] = {{0x0000FF, 0x00005F}, {0x00FF00, 0x005F00}, {0xFF8040, 0x7F8040},
               {0x123456, 0x003456},  // blue below 0x80 once borrowed into green
               {0x800000, 0x000000}};
  for (const auto& c : cases) EXPECT_EQ(DimColour(c.in), c.out) << std::hex << c.in;
}

// The raw step is the range over the divisions, and its leading digit picks the rounded step: 60 /
// 4 = 15 has lead 1 and gives 10, 24 / 4 = 6 gives 5, and 36 / 4 = 9 gives 10.
TEST(PaneAutoGrid, RoundedSteps) {
  const struct {
    double range;
    int divisions, decimals;
    double step;
    int decimalsAfter;
  } cases[] = {
      {97, 4, 0, 50, 0},      // lead 2 over more than three divisions: factor 5
      {97, 3, 0, 25, 0},      // over three: 2.5
      {1.2, 4, 0, 0.5, 2},    // a small range shows two decimals
      {36, 4, 0, 10, 0},      // lead 9 rounds up to the next power
      {60, 4, 0, 10, 0},      // lead 1
      {24, 4, 0, 5, 0},       // lead 6
      {0.004, 4, 2, 0.01, 2}, // below one unit of the last decimal
      {100, 0, 0, 50, 0},     // no divisions counts as two
      {9, 1, 0, 9, 0},        // one division keeps the raw step
  };
  for (const auto& c : cases) {
    // AutoGridStep may raise the decimals through the pointer, so it gets a copy and the table row
    // stays as written.
    int decimals = c.decimals;
    EXPECT_DOUBLE_EQ(AutoGridStep(c.range, c.divisions, &decimals), c.step) << c.range << "/" << c.divisions;
    EXPECT_EQ(decimals, c.decimalsAfter);
  }
}

// These functions return the maximum and merge the minimum through the pointer, which is why min
// is reset before a new measurement. Prices are divided by the chart's divisor, so highs up to 104
// give 10.4; volumes are not. The end bar is exclusive: 0 to 1 covers bar 0 alone, and 2 to 2 is
// empty and gives -FLT_MAX even though 5 was passed in.
TEST_F(Pane, RangeFunctionsOverTheBars) {
  chart_.m_nPriceDivisor = 10;
  auto g = PaneWith(1, {new FixedLines("A", {std::vector<float>(3, 1.0f)})}, 3);
  float min = FLT_MAX;
  EXPECT_EQ(KLineVolRange(g.get(), 0, 3, 0, &min), 1002);
  EXPECT_EQ(min, 1000);
  min = FLT_MAX;
  EXPECT_FLOAT_EQ(KLinePriceRange(g.get(), 0, 3, -FLT_MAX, &min), 10.4f);
  EXPECT_FLOAT_EQ(min, 9.7f);
  EXPECT_EQ(KLinePriceRange(g.get(), 2, 2, 5, &min), -FLT_MAX);
  EXPECT_FLOAT_EQ(KLinePriceRangeLeg(g.get(), 0, 1, -FLT_MAX, &min, 1), 10.2f);
}

TEST_F(Pane, LayoutEntriesAndRebuildingAPane) {
  auto g = PaneWith(2, {new CloseAverage("MA", 5)}, 50);
  auto* right = new FixedLines("RIGHTAXIS10", {std::vector<float>(50, 1.0f)});
  g->SetIndicator(right, nullptr, 1, 0, SET_IND_SECOND_AXIS);
  std::vector<ST_ChartIndEntry> entries(20);
  // Only two of the 20 slots are free, exactly enough for the pane's two indicators; the next call
  // finds none left.
  int count = 18;
  EXPECT_TRUE(g->StoreEntries(entries.data(), &count));
  EXPECT_EQ(count, 20);
  EXPECT_EQ(std::string(entries[18].name, 2), "MA");
  EXPECT_EQ(entries[18].pane, 2);
  // Names are cut to 9 bytes, which leaves no room for a terminator here, so the comparison gives
  // the length.
  EXPECT_EQ(std::string(entries[19].name, 9), "RIGHTAXIS");
  EXPECT_EQ(entries[19].pane, 2 | IND_ENTRY_SECOND_AXIS);
  EXPECT_FALSE(g->StoreEntries(entries.data(), &count));  // full

  std::vector<ST_KLine> more = Bars(80);
  EXPECT_TRUE(g->Setup("日线", 1, 0, 40, 10, 7, {80, 0, more.data()}));
  EXPECT_EQ(g->m_nVisible, 50);
  // The asked-for start is kept although only 40 of the 50 visible places then hold bars.
  EXPECT_EQ(g->m_nFirstBar, 40);
  EXPECT_EQ(g->m_nBarCount, 80);
  EXPECT_EQ(g->FirstIndicator()->m_nBarCount, 80);
  EXPECT_NE(g->FirstIndicator()->m_lines[0][79], TA_NO_VALUE);  // computed again
  CTechGraph empty(nullptr, &chart_, 1, kPosition, kMargins, "none", 0, nullptr);
  EXPECT_FALSE(empty.Setup("日线", 1, 0, 0, 5, 3, {80, 0, more.data()}));
}

// Checks the range kept up by pushes against one computed afresh after each bar. The maximum stays
// at 140.5, the ten-bar average at bar 200, until the five-bar average reaches 141 at bar 243, so
// both an unchanged and a growing range are covered.
TEST_F(Pane, BarsAppendedInsideAWindowThatIsNotFullMergeTheRange) {
  auto g = PaneWith(1, {new CloseAverage("MA", 5), new CloseAverage("MB", 10)}, 300);
  std::vector<ST_KLine> bars = Bars(300);
  bars.reserve(400);
  g->SetBars({210, 0, bars.data()}, nullptr, 0);  // fewer bars: the window stays and is not full
  ASSERT_EQ(g->m_nFirstBar, 200);
  for (int n = 211; n <= 260; ++n) {
    g->SetBars({n, n - 1, bars.data()}, nullptr, 0);
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (POSITION pos = g->m_indicators.GetHeadPosition(); pos != nullptr;) {
      auto* ind = static_cast<CTechAnalysisObj*>(g->m_indicators.GetNext(pos));
      // hi and lo are carried from one indicator to the next, so they end up spanning both lines.
      hi = FloatSeriesMax(ind->m_lines[0].data(), 200, n, hi, &lo);
    }
    ASSERT_FLOAT_EQ(g->m_fMax, hi) << n;
    ASSERT_FLOAT_EQ(g->m_fMin, lo) << n;
  }
}

TEST_F(Pane, AMikeIndicatorGetsItsTableInsideThePlot) {
  auto g = PaneWith(1, {}, 10);
  // Set beforehand so that the test can see the indicator clear it.
  g->m_bFormulaPane = 1;
  auto* mike = new FixedLines("MIKE2", {std::vector<float>(10, 1.0f)});
  mike->m_nId = TA_ID_MIKE;
  ASSERT_TRUE(g->SetIndicator(mike, nullptr, 1, 0, SET_IND_REPLACE));
  ASSERT_NE(g->m_pSupportTable, nullptr);
  // The table lies 10 pixels in from the left and right of the plot and 2 above its bottom; after
  // the move the plot ends at (352, 120), which gives 342 and 118.
  EXPECT_EQ(g->m_pSupportTable->m_position, CRect(60, 20, 542, 218));
  EXPECT_EQ(g->m_bFormulaPane, 0);  // prices are no longer divided
  ASSERT_TRUE(g->MoveTo(CRect(0, 0, 402, 130), nullptr));
  EXPECT_EQ(g->m_pSupportTable->m_position, CRect(60, 20, 342, 118));
  g->SetIndicator(new FixedLines("B", {std::vector<float>(10, 1.0f)}), nullptr, 1, 0, SET_IND_REPLACE);
  EXPECT_EQ(g->m_pSupportTable, nullptr);
}

TEST_F(Pane, AnInvertedAxisRunsItsTicksAndValuesDownwards) {
  auto* ind = new FixedLines("A", {{0, 100}});
  auto g = PaneWith(1, {ind}, 2);
  // FALSE turns the inversion on and TRUE turns it off again.
  g->SetInverted(nullptr, FALSE);
  EXPECT_EQ(ind->m_dwTypeFlags & TA_FLAG_INVERTED, TA_FLAG_INVERTED);
  EXPECT_EQ(g->m_yTicks.front(), 20);
  EXPECT_EQ(g->m_yTicks.back(), 220);
  EXPECT_EQ(g->PriceToY(100, 0, 0), 219);  // the top value at the bottom, pulled inside
  // 25 of 100 over 200 pixels is 50: measured down from 20 it gives 70, and on the upright axis up
  // from 220 it gives 170.
  EXPECT_EQ(g->PriceToY(25, 0, 0), 70);
  g->SetInverted(nullptr, TRUE);
  EXPECT_EQ(ind->m_dwTypeFlags & TA_FLAG_INVERTED, 0u);
  EXPECT_EQ(g->m_yTicks.front(), 220);
  EXPECT_EQ(g->PriceToY(25, 0, 0), 170);
}
