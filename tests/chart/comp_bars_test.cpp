/*
 * Checks the arithmetic behind a chart made from two legs, A and B. MakeCompScale turns units and
 * base prices into a scale, CombineBar applies it to one pair of bars, CompareTimes tells whether
 * two times share a period, and BuildVirtualBars pairs whole arrays of bars.
 */
#include "chart/comp_bars.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "local_time.h"

namespace {

ST_KLine Bar(int32_t time, int32_t o, int32_t h, int32_t l, int32_t c, int32_t v = 10) { return {time, o, h, l, c, v, 0}; }

// Sets the divisor by hand instead of through MakeCompScale, so expected prices follow from A *
// divisor / B alone.
ST_CompScale RatioScale(int32_t divisor) {
  ST_CompScale s;
  s.ratio = true;
  s.k = 1;
  s.divisor = divisor;
  return s;
}

}  // namespace

TEST(CompScale, RatioMagnitudePicksDivisorAndDecimals) {
  struct Case { int32_t baseA, baseB; int32_t divisor; int16_t decimals; };
  // The smaller the quotient, the larger the divisor: 3000000/100 = 30000 needs no decimals, while
  // 150/100 = 1.5 gets four.
  for (const Case& c : {Case{3000000, 100, 1, 0}, Case{300000, 100, 10, 1}, Case{3000, 100, 100, 2},
                        Case{150, 100, 10000, 4}}) {
    const ST_CompScale s = MakeCompScale(true, {100, 2, c.baseA}, {100, 2, c.baseB}, 1, 0);
    EXPECT_EQ(s.divisor, c.divisor) << c.baseA << "/" << c.baseB;
    EXPECT_EQ(s.decimals, c.decimals) << c.baseA << "/" << c.baseB;
  }
  EXPECT_EQ(MakeCompScale(true, {100, 2, 0}, {100, 2, 100}, 1, 0).divisor, 0) << "unknown until the first bars";
  // Each price counts in its own leg's unit: 5/10 over 5/100 is 0.5/0.05, so k is 10 although the
  // bases are equal.
  EXPECT_DOUBLE_EQ(MakeCompScale(true, {10, 1, 5}, {100, 2, 5}, 1, 0).k, 10.0);
}

TEST(CompScale, SpreadTakesTheLargerUnitAndScalesTheConstant) {
  // Both legs move to 100 units: A gets 2.0 * 100/100 = 2, B gets 100/10 = 10, and the constant
  // becomes 0.5 * 100 = 50.
  const ST_CompScale s = MakeCompScale(false, {100, 2, 0}, {10, 1, 0}, 2.0f, 0.5f);
  EXPECT_EQ(s.divisor, 100);
  EXPECT_EQ(s.decimals, 2);
  EXPECT_DOUBLE_EQ(s.kA, 2.0);
  EXPECT_DOUBLE_EQ(s.kB, 10.0);
  EXPECT_EQ(s.constant, 50);
}

TEST(CombineBar, RatioAndSpreadCrossHighAndLow) {
  ST_KLine c;
  // Fractions are dropped, not rounded: the low is 290 * 100 / 110 = 263.6, stored as 263.
  ASSERT_TRUE(CombineBar(Bar(1, 300, 330, 290, 310), Bar(1, 100, 110, 95, 100), RatioScale(100), &c));
  EXPECT_EQ(c.open, 300);
  EXPECT_EQ(c.close, 310);
  EXPECT_EQ(c.high, 347) << "A high over B low";
  EXPECT_EQ(c.low, 263) << "A low over B high";
  const ST_CompScale spread = MakeCompScale(false, {100, 2, 0}, {10, 1, 0}, 2.0f, 0.5f);
  ASSERT_TRUE(CombineBar(Bar(1, 300, 330, 290, 310), Bar(1, 10, 11, 9, 10), spread, &c));
  EXPECT_EQ(c.open, 300 * 2 - 10 * 10 + 50);
  EXPECT_EQ(c.high, 330 * 2 - 9 * 10 + 50);
  EXPECT_EQ(c.low, 290 * 2 - 11 * 10 + 50);
}

TEST(CombineBar, AZeroDivisorGivesNoBarAndHugeRatiosAreClamped) {
  ST_KLine c;
  // Only B's low is zero, and it divides nothing but the high, yet the whole bar is refused.
  EXPECT_FALSE(CombineBar(Bar(1, 300, 330, 290, 310), Bar(1, 100, 110, 0, 100), RatioScale(100), &c));
  ASSERT_TRUE(CombineBar(Bar(1, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX), Bar(1, 1, 1, 1, 1), RatioScale(10000), &c));
  EXPECT_EQ(c.high, INT32_MAX);
}

TEST(CompareTimes, SamePeriodByTheChartsPeriod) {
  // The expected value is the order of the two periods, not of the raw times: 09:00:10 and
  // 09:00:50 tie on one minute, while 23:00 and 01:00 the next day differ by two hours and give
  // -1.
  struct Case { int32_t a, b; int period; int expected; };
  const int32_t nine = LocalTime(2026, 3, 2, 9, 0);
  const Case cases[] = {
      {nine + 10, nine + 50, PERIOD_MIN1, 0},
      {nine + 70, nine + 10, PERIOD_MIN1, 1},
      {nine + 60, nine + 290, PERIOD_MIN5, 0},
      {nine + 300, nine + 290, PERIOD_MIN5, 1},
      {LocalTime(2026, 3, 2, 9), LocalTime(2026, 3, 2, 15), PERIOD_DAY, 0},
      {LocalTime(2026, 3, 2, 23), LocalTime(2026, 3, 3, 1), PERIOD_DAY, -1},
      {LocalTime(2026, 3, 3), LocalTime(2026, 3, 6), PERIOD_WEEK, 0},       // Tuesday, Friday
      {LocalTime(2026, 3, 9), LocalTime(2026, 3, 6), PERIOD_WEEK, 1},       // Monday after Friday
      {LocalTime(2026, 3, 2), LocalTime(2026, 3, 31), PERIOD_MONTH, 0},
      {LocalTime(2026, 4, 1), LocalTime(2026, 3, 31), PERIOD_MONTH, 1},
      {LocalTime(2026, 1, 1), LocalTime(2026, 6, 1), PERIOD_MONTH, -1},
      {nine, nine + 5000000, PERIOD_CUSTOM_MIN, -1},
      {nine, nine, PERIOD_CUSTOM_MIN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareTimes(c.a, c.b, c.period), c.expected) << c.a << " " << c.b << " " << c.period;
}

TEST(BuildVirtual, PairsBarsOfOnePeriodAndSkipsTheUnmatched) {
  const int32_t t = LocalTime(2026, 3, 2, 9, 0);
  const std::vector<ST_KLine> a = {Bar(t, 10, 10, 10, 10), Bar(t + 300, 11, 11, 11, 11), Bar(t + 600, 12, 12, 12, 12)};
  const std::vector<ST_KLine> b = {Bar(t + 300, 5, 5, 5, 5), Bar(t + 600, 6, 6, 6, 6)};
  // Closes are 11 * 100 / 5 = 220 and 12 * 100 / 6 = 200. Used counts run back from the newest
  // bar, so 2 for A leaves its oldest one.
  const ST_CompBuild out = BuildVirtualBars({a.data(), 3, 0}, {b.data(), 2, 0}, true, PERIOD_MIN5, RatioScale(100));
  ASSERT_EQ(out.c.size(), 2u);
  EXPECT_EQ(out.c[0].time, t + 300);
  EXPECT_EQ(out.c[0].close, 220);
  EXPECT_EQ(out.c[1].close, 200);
  EXPECT_EQ(out.a[1].close, 12);
  EXPECT_EQ(out.b[0].close, 5);
  EXPECT_EQ(out.usedA, 2) << "the 09:00 bar of A stays unused";
  EXPECT_EQ(out.usedB, 2);
}

TEST(BuildVirtual, AFreshChartHoldsTheOlderLegFlatAndOlderBarsGoInFront) {
  const int32_t t = LocalTime(2026, 3, 2, 9, 0);
  const std::vector<ST_KLine> a = {Bar(t, 10, 10, 10, 10), Bar(t + 300, 12, 13, 11, 12), Bar(t + 600, 14, 15, 13, 14)};
  const std::vector<ST_KLine> b = {Bar(t, 5, 6, 4, 5), Bar(t + 300, 4, 5, 3, 4)};
  // B has no bar at t + 600; its last close, 4, stands in, giving 14 * 100 / 4 = 350.
  const ST_CompBuild first = BuildVirtualBars({a.data(), 3, 0}, {b.data(), 2, 0}, true, PERIOD_MIN5, RatioScale(100));
  ASSERT_EQ(first.c.size(), 3u);
  EXPECT_EQ(first.b[2].open, 4) << "B's last close held flat";
  EXPECT_EQ(first.b[2].high, 4);
  EXPECT_EQ(first.b[2].volume, 0);
  EXPECT_EQ(first.c[2].close, 350);
  // Once C holds bars, more history only adds older pairs.
  const ST_CompBuild none = BuildVirtualBars({a.data(), 3, first.usedA}, {b.data(), 2, first.usedB}, false, PERIOD_MIN5,
                                             RatioScale(100));
  EXPECT_TRUE(none.c.empty());
}

TEST(BuildVirtual, BarsOutOfOrderOrWithoutTimeAreUsedUp) {
  const int32_t t = LocalTime(2026, 3, 2, 9, 0);
  const std::vector<ST_KLine> a = {Bar(t, 10, 10, 10, 10), Bar(0, 1, 1, 1, 1), Bar(t + 300, 12, 12, 12, 12)};
  const std::vector<ST_KLine> b = {Bar(t, 5, 5, 5, 5), Bar(t + 300, 6, 6, 6, 6)};
  // A's bar with time 0 joins no pair but still counts as used, so two pairs take three bars of A.
  const ST_CompBuild out = BuildVirtualBars({a.data(), 3, 0}, {b.data(), 2, 0}, true, PERIOD_MIN5, RatioScale(100));
  ASSERT_EQ(out.c.size(), 2u);
  EXPECT_EQ(out.c[0].close, 200);
  EXPECT_EQ(out.usedA, 3);
}
