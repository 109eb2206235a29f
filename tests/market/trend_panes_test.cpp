// The trend's price and volume panes: the scale they choose from a feed and what they draw.
#include <gtest/gtest.h>

#include <vector>

#include "core/sys_control.h"
#include "market/trend_panes.h"
#include "platform/ui/recording_dc.h"

namespace {

ST_TrendFeed Feed(const std::vector<const int*>& series, int count, int first, int ref, int high, int low) {
  return ST_TrendFeed{count, first, ref, high, low, static_cast<int32_t>(series.size()), series.data()};
}

}  // namespace

// The half range: one price tick per division at least, the day's spread when it is wider, the
// prices' own deviation when no high and low are known, and kept when both are 0.
TEST(StockPriceGraph, TheScaleCoversTheDayAroundThePreviousClose) {
  struct Case {
    const char* name;
    std::vector<int> price;
    int high, low;
    int half;
  } cases[] = {
      {"flat at the previous close, high and low the close", {1000, 1000, 1000}, 1000, 1000, 3},
      {"the day's spread", {1000, 1010}, 1030, 990, 30},
      {"high and low at the close: the prices", {1000, 1050, 980}, 1000, 1000, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStockPriceGraph pane(CRect(0, 0, 300, 200), CRect(45, 16, 1, 10), FALSE);
    pane.m_nDivisor = 100;
    pane.m_nDecimals = 2;
    pane.SetPointCount(241);
    ASSERT_EQ(pane.m_nDivisions, 6) << "174 pixels in steps of 22, made even";
    const std::vector<int> average(c.price.size(), 1000);
    const int n = static_cast<int>(c.price.size());
    pane.Update(Feed({c.price.data(), average.data()}, n, 0, 1000, c.high, c.low), nullptr);
    EXPECT_EQ(pane.m_nHalf, c.half);
    EXPECT_EQ(pane.m_nFilled, n);
  }
  CStockPriceGraph pane(CRect(0, 0, 300, 200), CRect(45, 16, 1, 10), FALSE);
  pane.m_nDivisor = 100;
  pane.m_nDecimals = 2;
  const std::vector<int> price = {1000, 1100};
  pane.Update(Feed({price.data(), price.data()}, 2, 0, 1000, 1100, 900), nullptr);
  const int half = pane.m_nHalf;
  pane.Update(Feed({price.data(), price.data()}, 2, 0, 1000, 0, 0), nullptr);
  EXPECT_EQ(pane.m_nHalf, half) << "no high and low at all keeps the scale";
}

// A pane fed again from point 0 forgets its maximum; zero volumes draw no stick and a flat price
// keeps the colour of the stick before.
TEST(VolumeGraph, RefedFromTheStartForgetsItsMaximumAndSkipsZeroVolumes) {
  g_sysControl.m_colors.RemoveAll();
  g_sysControl.SetColor(55, RGB(255, 0, 0), TRUE);
  g_sysControl.SetColor(56, RGB(0, 255, 0), TRUE);
  CVolumeGraph pane(CRect(0, 0, 300, 100), CRect(45, 0, 1, 0));
  pane.SetPointCount(241);
  const std::vector<int> big = {5000, 0, 100}, price = {1000, 990, 990};
  pane.Update(Feed({big.data(), price.data()}, 3, 0, 1000, 0, 0), nullptr);
  EXPECT_GE(pane.m_fMax, 5000);
  const std::vector<int> small = {50, 0, 70};
  pane.Update(Feed({small.data(), price.data()}, 3, 0, 1000, 0, 0), nullptr);
  EXPECT_LT(pane.m_fMax, 5000) << "fed from point 0";
  pane.Update(Feed({small.data(), price.data()}, 3, 2, 1000, 0, 0), nullptr);
  EXPECT_LT(pane.m_fMax, 5000);
  CRecordingDC dc;
  pane.Draw(&dc, nullptr);
  std::vector<COLORREF> sticks;
  for (const DrawRecord& r : dc.Find(DrawOp::kLine))
    if (r.color == RGB(255, 0, 0) || r.color == RGB(0, 255, 0)) sticks.push_back(r.color);
  ASSERT_EQ(sticks.size(), 2u) << "the zero volume has none";
  EXPECT_EQ(sticks[0], RGB(255, 0, 0)) << "the first stick rises";
  EXPECT_EQ(sticks[1], RGB(0, 255, 0)) << "flat after a fall keeps falling";
  g_sysControl.m_colors.RemoveAll();
}
