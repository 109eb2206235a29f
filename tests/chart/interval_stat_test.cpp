// 区间统计: the figures of a marked range, the bar a picker's date selects, and the chart's drag:
// a right drag opens the dialog, whose 区间放大 zooms to the range, a left drag zooms at once.
#include "chart/interval_stat_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/bar_calendar.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/code_tables.h"
#include "pages/formatters.h"
#include "platform/ui/answerer.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/win_app.h"
#include "res/chart_ids.h"
#include "res/resource_table.h"
#include "chart/tech_obj_factory.h"
#include "stand_in_indicators.h"

namespace {

// The BYTE argument is ignored, and each call allocates a new indicator.
CTechAnalysisObj* MakeAverage(BYTE) { return new CloseAverage("MA", 5); }
// One row, which must agree with the count of 1 that SetUp passes to InstallTechObjMakers.
const ST_TechObjMaker kMakers[] = {{"MA", 1, MakeAverage}};

// Gives gtest a type it can compare and print.
std::string S(const CString& s) { return std::string(static_cast<const char*>(s)); }

TEST(IntervalFigures, ByRangeAndContract) {
  const int32_t day = static_cast<int32_t>(LocalDateStart(20250102));
  // Fields run time, open, high, low, close, volume, and then amount for stocks or open interest
  // for futures. Prices are integers that the context's divisor scales, so 1050 with divisor 100
  // reads 10.50.
  const std::vector<ST_KLine> bars = {
      {day, 1000, 1100, 900, 1050, 200, 21},
      {day + 86400, 1050, 1200, 1000, 1150, 300, 34},
      {day + 2 * 86400, 1150, 1160, 1100, 1120, 100, 0},  // no amount
      {day + 3 * 86400, 0, 10, 0, 5, 10, 7},
  };
  IntervalContext stock;
  stock.stock = true;
  stock.divisor = 100;
  stock.decimals = 2;
  stock.hasShares = true;
  stock.shares = 1000000;
  IntervalContext futures;
  futures.divisor = 1;
  IntervalContext oi = futures;
  oi.openInterest = true;
  IntervalContext noShares = stock;
  noShares.shares = 0;
  // Change is last close minus first open, amplitude is high minus low, and both percentages are
  // over the first open. The average is amount over shares traded: 21 is 210000, over 200 lots of
  // 100 gives 10.50. If a bar lacks an amount, each bar's mean of open, high, low and close is
  // weighted by volume: (1100 * 300 + 1132.5 * 100) / 400 = 1108.125, shown as 11.08. The last
  // text is turnover for stocks (200 * 100 / 1000000 = 2.00%) or, with open interest, the
  // difference between the end bars (34 - 21 = 13).
  struct Case {
    const char* what;
    IntervalContext c;
    // Bar indexes, both inclusive.
    int first, last;
    std::vector<std::string> texts;  // count, open, high, low, close, volume, amount, average, change, amplitude, last
  } cases[] = {
      {"one bar", stock, 0, 0, {"1", "10.00", "11.00", "9.00", "10.50", "200", "210000", "10.50", "0.50 5.00%", "20.00%", "2.00%"}},
      {"amounts known: their average", stock, 0, 1, {"2", "10.00", "12.00", "9.00", "11.50", "500", "550000", "11.00", "1.50 15.00%", "30.00%", "5.00%"}},
      {"a bar without amount: the typical price", stock, 1, 2,
       {"2", "10.50", "12.00", "10.00", "11.20", "400", "", "11.08", "0.70 6.67%", "19.05%", "4.00%"}},
      {"futures without open interest", futures, 0, 1, {"2", "1000", "1200", "900", "1150", "500", "", "1065", "150 15.00%", "30.00%", "%"}},
      {"open interest", oi, 0, 1, {"2", "1000", "1200", "900", "1150", "500", "", "1065", "150 15.00%", "30.00%", "13"}},
      {"a range opening at 0", futures, 3, 3, {"1", "", "10", "", "5", "10", "", "4", "5 ", "", "%"}},
      {"no circulating shares", noShares, 0, 0, {"1", "10.00", "11.00", "9.00", "10.50", "200", "210000", "10.50", "0.50 5.00%", "20.00%", "-1.00%"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    IntervalTexts t;
    ASSERT_TRUE(ComputeInterval(bars.data(), 4, k.first, k.last, k.c, &t));
    std::vector<std::string> got = {S(t.count), S(t.open), S(t.high), S(t.low), S(t.close), S(t.volume), S(t.amount),
                                    S(t.average), S(t.change), S(t.amplitude), S(t.last)};
    for (std::string& g : got) {
      // The formatter's empty mark reads as nothing here.
      for (size_t at; (at = g.find(kEmptyValueText)) != std::string::npos;) g.erase(at, std::string(kEmptyValueText).size());
    }
    EXPECT_EQ(got, k.texts);
  }
  // Reversed or empty ranges are refused, not swapped; only the return value is checked.
  IntervalTexts t;
  EXPECT_FALSE(ComputeInterval(bars.data(), 4, 2, 1, stock, &t)) << "an end just before the start";
  EXPECT_FALSE(ComputeInterval(bars.data(), 4, 3, 0, stock, &t)) << "further before";
  EXPECT_FALSE(ComputeInterval(nullptr, 0, 0, 0, stock, &t));
}

TEST(IntervalFigures, ThePickersDateSelectsABar) {
  const int32_t day = static_cast<int32_t>(LocalDateStart(20250106));  // a Monday
  // Bars on Monday, Tuesday and Friday, which leaves a gap in midweek.
  const std::vector<ST_KLine> bars = {{day, 1, 1, 1, 1, 1, 0}, {day + 86400, 1, 1, 1, 1, 1, 0}, {day + 4 * 86400, 1, 1, 1, 1, 1, 0}};
  struct Case {
    int64_t chosen;
    int bar;
  } cases[] = {{day, 0}, {day + 86400 + 3600, 1}, {day + 2 * 86400, 2}, {day + 30 * 86400, 2}, {day - 86400, 0}};
  // The time of day does not matter: 01:00 on Tuesday still selects Tuesday's bar. Wednesday has
  // no bar and moves on to Friday, while dates outside the data clamp to the first or last bar.
  for (const Case& c : cases) EXPECT_EQ(IntervalBarOfDate(bars.data(), 3, c.chosen, 0), c.bar) << c.chosen - day;
  EXPECT_EQ(IntervalBarOfDate(nullptr, 0, day, 0), -1);
}

// Provides the application, resources, one-row code table and indicator maker that a chart is
// built on. These are process-wide, so TearDown takes them back for the next test.
class IntervalOnChart : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<CWinApp>("test");
    LoadResources();
    InstallTechObjMakers(kMakers, 1);
    code_ = {};
    code_.market = 0x11;
    std::memcpy(code_.code, "600000", 6);
    code_.attr = 100;
    // The global table points into this fixture, so TearDown must clear it before the fixture is
    // destroyed.
    g_pZqCodes = &code_;
    g_nZqCodes = 1;
    key_ = {0x11, {'6', '0', '0', '0', '0', '0'}, 0, 0};
  }
  void TearDown() override {
    // The test's answerer captures locals by reference, and those are gone once the test body
    // returns.
    SetAnswerer(nullptr);
    g_pZqCodes = nullptr;
    g_nZqCodes = 0;
    InstallTechObjMakers(nullptr, 0);
    // Messages still queued are handled while the application object exists.
    PumpMessages();
    app_.reset();
  }
  std::unique_ptr<CWinApp> app_;
  ST_CodeRec code_{};
  ST_ContractKey key_{};
};

TEST_F(IntervalOnChart, ARightDragAsksTheDialogWhoseZoomShowsTheRangeAndALeftDragZoomsAtOnce) {
  CTechTu chart(nullptr, &key_, PERIOD_DAY, 0, 0);
  const CRect r(0, 0, 900, 600);
  chart.MoveTo(&r, nullptr);
  // The pane at index 0 is used throughout, so stop here if none was built.
  ASSERT_FALSE(chart.m_panes.empty());
  const int32_t day = static_cast<int32_t>(LocalDateStart(20240102));
  std::vector<ST_KLine> bars;
  for (int i = 0; i < 300; ++i) bars.push_back({day + i * 86400, 1000 + i, 1010 + i, 990 + i, 1005 + i, 100, 0});
  chart.AddBars(bars.data(), 300, nullptr);
  const int first = chart.FirstVisibleBar();
  // Offsets 10 and 29 span 29 - 10 + 1 = 20 bars, the count expected below.
  const int x1 = chart.m_panes[0]->GetBarX(first + 10), x2 = chart.m_panes[0]->GetBarX(first + 29);
  std::string count;
  // Stands in for the user: it reads the count while the dialog is still open, then answers as if
  // the zoom button were pressed. Any other request is cancelled.
  SetAnswerer([&](const AnswerRequest& a) {
    auto* dlg = a.kind == AnswerKind::kDialog ? dynamic_cast<CIntervalStatDlg*>(a.dialog) : nullptr;
    if (dlg == nullptr) return IDCANCEL;
    CString text;
    dlg->GetDlgItemText(IDC_INTERVAL_COUNT, text);
    count = static_cast<const char*>(text);
    return static_cast<int>(IDC_INTERVAL_ZOOM);
  });
  // The right-hand point comes first, so this is a drag from right to left; FALSE selects the
  // right-button path.
  chart.IntervalStat(CPoint(x2, 100), CPoint(x1, 300), nullptr, FALSE);
  EXPECT_EQ(count, "20") << "the bars under both points, in either order";
  EXPECT_EQ(chart.FirstVisibleBar(), first + 10);
  EXPECT_EQ(chart.m_panes[0]->VisibleBars(), 20);
  EXPECT_EQ(chart.m_pIntervalDlg, nullptr);

  // Emptied so that text left by the first drag cannot pass for a second dialog.
  count.clear();
  // Both points lie inside the view left by the first zoom, offsets 10 to 29. The upper bound
  // below allows one bar beyond the range.
  chart.IntervalStat(CPoint(chart.m_panes[0]->GetBarX(first + 12), 100), CPoint(chart.m_panes[0]->GetBarX(first + 18), 100),
                     nullptr, TRUE);
  EXPECT_TRUE(count.empty()) << "no dialog on a left drag";
  EXPECT_EQ(chart.FirstVisibleBar(), first + 12);
  EXPECT_GE(chart.LastVisibleBar(), first + 18) << "the whole range in view";
  EXPECT_LE(chart.LastVisibleBar(), first + 19);
  const float width = chart.m_fBarWidth;
  // Both ends count, so 0 to 3 is four bars and leaves the width alone, while 0 to 4 is five and
  // zooms. Five bars across a 900-pixel chart could take up to 180 pixels each, hence the cap.
  chart.ZoomToRange(0, 3, nullptr);
  EXPECT_EQ(chart.m_fBarWidth, width) << "fewer than five bars";
  chart.ZoomToRange(0, 4, nullptr);
  EXPECT_EQ(chart.m_fBarWidth, CHART_MAX_BAR_WIDTH) << "at most 100 pixels a bar";
}

}  // namespace
