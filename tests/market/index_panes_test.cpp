// The index trend's price pane and the overview's indicator panes: the scales they choose from a
// feed and what they draw.
#include <gtest/gtest.h>

#include <vector>

#include "core/sys_control.h"
#include "market/index_panes.h"
#include "platform/ui/recording_dc.h"

namespace {

ST_TrendFeed Feed(const std::vector<const int*>& series, int count, int first, int ref) {
  return ST_TrendFeed{count, first, ref, 0, 0, static_cast<int32_t>(series.size()), series.data()};
}

// Distinct pen colours so each drawn series can be told apart.
struct SchemeColours {
  SchemeColours() {
    g_sysControl.m_colors.RemoveAll();
    for (uint32_t k : {16u, 18u, 37u, 38u, 49u, 50u, 51u, 65u}) g_sysControl.SetColor(k, RGB(k, k, k), TRUE);
  }
  ~SchemeColours() { g_sysControl.m_colors.RemoveAll(); }
};

std::vector<DrawRecord> LinesOf(const CRecordingDC& dc, uint32_t key) {
  std::vector<DrawRecord> out;
  for (const DrawRecord& r : dc.Find(DrawOp::kLine))
    if (r.color == RGB(key, key, key)) out.push_back(r);
  return out;
}

}  // namespace

// The half range widens to whole percents of the previous close; a whole percent stays, and
// without a previous close the scale is kept.
TEST(IndexPriceGraph, TheHalfRangeWidensToWholePercents) {
  struct Case {
    const char* name;
    int ref, deviation, half;
  } cases[] = {
      {"1000.00 and 12.30 (1.23 %) become 20.00", 100000, 1230, 2000},
      {"exactly 10.00 stays", 100000, 1000, 1000},
      {"0.5 % becomes 1 %", 100000, 500, 1000},
      {"no previous close keeps the scale", 0, 700, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CIndexPriceGraph pane(CRect(0, 0, 400, 220), CRect(64, 20, 45, 10), TRUE);
    pane.SetPointCount(241);
    const std::vector<int> price = {c.ref, c.ref + c.deviation, c.ref - c.deviation / 2};
    pane.Update(Feed({price.data()}, 3, 0, c.ref), nullptr);
    EXPECT_EQ(pane.m_nHalf, c.half);
    if (pane.m_nDivisions > 0) {
      EXPECT_DOUBLE_EQ(pane.m_fYStep, c.half * 2.0 / pane.m_nDivisions);
    }
  }
  CIndexPriceGraph pane(CRect(0, 0, 400, 220), CRect(64, 20, 45, 10), TRUE);
  pane.SetPointCount(241);
  std::vector<int> price = {100000, 101230};
  const std::vector<int> line = {100000, 97000, 97500};
  pane.Update(Feed({price.data(), line.data()}, 2, 0, 100000), nullptr);
  EXPECT_EQ(pane.m_nHalf, 3000) << "the unweighted line widens the range too";
  price.push_back(100500);
  pane.m_rcInvalid.SetRectEmpty();
  pane.Update(Feed({price.data(), line.data()}, 3, 2, 100000), nullptr);
  EXPECT_EQ(pane.m_nHalf, 3000);
  EXPECT_FALSE(pane.m_rcInvalid.IsRectEmpty()) << "only the new points' strip";
}

// The leading indicator as sticks from the middle row, up rising and down falling; the
// unweighted line in its own colour after the price.
TEST(IndexPriceGraph, DrawsTheLeadingSticksFromTheMiddleRowAndTheLine) {
  SchemeColours colours;
  CIndexPriceGraph pane(CRect(0, 0, 400, 220), CRect(64, 20, 45, 10), TRUE);
  pane.SetPointCount(241);
  const std::vector<int> price = {100000, 100500, 99800}, line = {100000, 100200, 99900}, lead = {0, 50, -100};
  pane.Update(Feed({price.data(), line.data(), lead.data()}, 3, 0, 100000), nullptr);
  ASSERT_GT(pane.m_nDivisions, 0);
  CRecordingDC dc;
  pane.Draw(&dc, nullptr);
  const int middle = pane.m_yTicks[static_cast<size_t>(pane.m_nDivisions / 2)];
  const auto up = LinesOf(dc, 16), down = LinesOf(dc, 18);
  ASSERT_EQ(up.size(), 1u);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(up[0].points.front().y, middle);
  EXPECT_LT(up[0].points.back().y, middle);
  EXPECT_GT(down[0].points.back().y, middle);
  EXPECT_NEAR(middle - up[0].points.back().y, pane.m_rcPlot.Height() / 4.0, 1) << "a value of 200 spans the plot";
  EXPECT_FALSE(LinesOf(dc, 50).empty()) << "the unweighted line";
  pane.Update(Feed({price.data()}, 3, 0, 100000), nullptr);
  dc.Clear();
  pane.Draw(&dc, nullptr);
  EXPECT_TRUE(LinesOf(dc, 50).empty()) << "the index page's price alone";
  EXPECT_TRUE(LinesOf(dc, 16).empty());
}

// The indicator panes' ranges: the ADL keeps its range when fed again from point 0, the buy and
// sell pane starts again; the label moves to the last point with every feed.
TEST(IndicatorGraph, RangesAndLabelFollowTheFeeds) {
  CAdlGraph adl(CRect(0, 0, 400, 120), CRect(64, 0, 45, 0));
  adl.SetPointCount(241);
  EXPECT_EQ(adl.m_rcPlot.top, 15) << "the label line";
  const std::vector<int> wide = {-500, 800}, narrow = {10, 20, 30};
  adl.Update(Feed({wide.data()}, 2, 0, 0), nullptr);
  const float max = adl.m_fMax, min = adl.m_fMin;
  EXPECT_LE(min, -500);
  EXPECT_GE(max, 800);
  adl.Update(Feed({narrow.data()}, 3, 0, 0), nullptr);
  EXPECT_EQ(adl.m_fMax, max);
  EXPECT_EQ(adl.m_fMin, min);
  EXPECT_EQ(adl.m_nLabelPoint, 2);
  adl.Update(Feed({}, 0, 0, 0), nullptr);
  EXPECT_EQ(adl.m_nLabelPoint, -1);

  CBuySellGraph bs(CRect(0, 0, 400, 120), CRect(64, 0, 45, 0));
  bs.SetPointCount(241);
  const std::vector<int> buy = {5000, 100}, sell = {-4000, 50};
  bs.Update(Feed({buy.data(), sell.data()}, 2, 0, 0), nullptr);
  EXPECT_LE(bs.m_fMin, -4000);
  const std::vector<int> buy2 = {100, 120}, sell2 = {50, 60};
  bs.Update(Feed({buy2.data(), sell2.data()}, 2, 0, 0), nullptr);
  EXPECT_GE(bs.m_fMin, 50) << "fed from point 0 the range starts again";
  bs.MoveLabel(-1, nullptr, nullptr);
  EXPECT_EQ(bs.m_nLabelPoint, 1) << "a negative point is the last filled one";
}

// A long-short series entirely above zero puts the zero line on the plot bottom; buy/sell
// differences all positive rise from a quarter of the height above it; the labels read the point.
TEST(IndicatorGraph, ZeroLineSticksAndLabels) {
  SchemeColours colours;
  CDuoKongGraph dk(CRect(0, 0, 400, 120), CRect(64, 0, 45, 0));
  dk.SetPointCount(241);
  dk.m_nDivisor = 1;
  const std::vector<int> positive = {0, 40, 90};
  dk.Update(Feed({positive.data()}, 3, 0, 0), nullptr);
  CRecordingDC dc;
  dk.Draw(&dc, nullptr);
  const auto zero = LinesOf(dc, 65);
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_EQ(zero[0].points.front().y, dk.m_rcPlot.bottom);
  EXPECT_EQ(dc.Texts().back(), "+90");

  CBuySellGraph bs(CRect(0, 0, 400, 120), CRect(64, 0, 45, 0));
  bs.SetPointCount(241);
  bs.m_nDivisor = 100;
  const std::vector<int> buy = {3000, 5000}, sell = {1000, 2000};
  bs.Update(Feed({buy.data(), sell.data()}, 2, 0, 0), nullptr);
  dc.Clear();
  bs.Draw(&dc, nullptr);
  const auto up = LinesOf(dc, 16);
  ASSERT_EQ(up.size(), 2u);
  const int h = bs.m_rcPlot.Height();
  EXPECT_EQ(up[0].points.front().y, bs.m_rcPlot.bottom - static_cast<int>(h * 0.25 + 0.5));
  EXPECT_TRUE(LinesOf(dc, 18).empty());
  const auto texts = dc.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), CString("50")), texts.end()) << "buy / divisor";
  EXPECT_NE(std::find(texts.begin(), texts.end(), CString("+30")), texts.end()) << "the difference";

  const std::vector<int> same = {700, 700};
  bs.Update(Feed({same.data(), same.data()}, 2, 0, 0), nullptr);
  dc.Clear();
  bs.Draw(&dc, nullptr);
  EXPECT_TRUE(LinesOf(dc, 49).empty()) << "equal buy and sell: frame and grid only";
}
