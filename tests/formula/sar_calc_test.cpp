#include "formula/sar_calc.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "bar_pushes.h"

namespace {

constexpr float X = FLT_MAX;

std::vector<ST_KLine> HighLow(const std::vector<std::pair<int32_t, int32_t>>& hl) {
  std::vector<ST_KLine> bars;
  for (auto [h, l] : hl) bars.push_back(ST_KLine{0, l, h, l, h, 1, 0});
  return bars;
}

std::vector<float> Values(const CSarCalc& sar, int n) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(sar.Value(i));
  return v;
}

std::vector<int> Marks(const CSarCalc& sar, int n) {
  std::vector<int> m;
  for (int i = 0; i < n; ++i) m.push_back(sar.Mark(i));
  return m;
}

// A rising start after the four-bar warm-up, a stop broken at bar 7, the falling trend from bar 8.
const std::vector<std::pair<int32_t, int32_t>> kWorked = {{10, 8}, {11, 9},  {12, 10}, {13, 11}, {14, 12},
                                                          {15, 13}, {12, 9}, {10, 8},  {9, 7},   {8, 6}};

TEST(SarCalc, WorkedSeriesWithItsWarmUpAndAReversal) {
  std::vector<ST_KLine> bars = HighLow(kWorked);
  CSarCalc sar;
  sar.Setup(0.02f, 4, 0.2f);
  sar.Compute(bars.data(), 0, static_cast<int>(bars.size()));
  const std::vector<float> want = {X, X, X, 8, 8.12f, 8.3952f, 8.659392f, 8, 15, 14.82f};
  const std::vector<float> got = Values(sar, 10);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "bar " << i;
  EXPECT_EQ(Marks(sar, 10), (std::vector<int>{16, 16, 16, 1, 1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(sar.Computed(), 10);
  EXPECT_EQ(sar.Value(10), X);
}

TEST(SarCalc, ValuesThatAreNotPositiveAreDropped) {
  // The warm-up ends rising at the lowest low 0; the next bar breaks its stop at 0; then a falling
  // trend starts at the highest high 2.
  std::vector<ST_KLine> bars = HighLow({{2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}});
  CSarCalc sar;
  sar.Compute(bars.data(), 0, 6);
  EXPECT_EQ(Values(sar, 6), (std::vector<float>{X, X, X, X, X, 2}));
  EXPECT_EQ(Marks(sar, 6), (std::vector<int>{16, 16, 16, 16, 16, 0}));
}

// Recomputing the pushed last bar goes on from the bar before it, not from where the previous
// computation ended, so it never applies the bar twice.
TEST(SarCalc, RecomputingThePushedLastBarDoesNotApplyItTwice) {
  std::vector<ST_KLine> bars = HighLow(kWorked);
  CSarCalc live;
  live.Compute(bars.data(), 0, 7);
  live.Compute(bars.data(), 6, 7);
  live.Compute(bars.data(), 6, 7);
  // The stop broken by the last bar carries over to the bar pushed after it.
  live.Compute(bars.data(), 7, 8);
  live.Compute(bars.data(), 8, 9);
  live.Compute(bars.data(), 8, 10);
  CSarCalc full;
  full.Compute(bars.data(), 0, 10);
  EXPECT_EQ(Values(live, 10), Values(full, 10));
  EXPECT_EQ(Marks(live, 10), Marks(full, 10));
}

TEST(SarCalc, AfterRandomPushesEqualsAFullRecompute) {
  for (uint32_t seed : {3u, 11u, 2024u}) {
    CSarCalc live;
    live.Setup(0.02f, 4, 0.2f);
    std::vector<ST_KLine> bars = FeedPushedBars(seed, 10, 600, [&](const std::vector<ST_KLine>& b, int from) {
      live.Compute(b.data(), from, static_cast<int>(b.size()));
    });
    CSarCalc full;
    full.Setup(0.02f, 4, 0.2f);
    int n = static_cast<int>(bars.size());
    full.Compute(bars.data(), 0, n);
    EXPECT_EQ(Values(live, n), Values(full, n)) << "seed " << seed;
    EXPECT_EQ(Marks(live, n), Marks(full, n)) << "seed " << seed;
  }
}

TEST(SarCalc, ComputesNothingForAnEmptyOrNegativeRange) {
  std::vector<ST_KLine> bars = HighLow(kWorked);
  CSarCalc sar;
  sar.Compute(bars.data(), 0, 5);
  for (auto [from, to] : {std::pair{5, 5}, {-1, 6}, {7, 6}}) {
    sar.Compute(bars.data(), from, to);
    EXPECT_EQ(sar.Computed(), 5) << from << ".." << to;
  }
  // A from past the computed bars starts after the last of them.
  sar.Compute(bars.data(), 8, 10);
  CSarCalc full;
  full.Compute(bars.data(), 0, 10);
  EXPECT_EQ(Values(sar, 10), Values(full, 10));
}

}  // namespace
