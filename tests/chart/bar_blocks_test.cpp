// The blocks kept beside a chart's bars answer the extremes of every run of bars as the walk over
// its bars does: the highest high and lowest low, the first bar holding each and how many do, over
// ties across blocks and the extreme prices, after bars changed from a bar on and for another array.
#include "chart/bar_blocks.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

namespace {

BarBlocks::Extremes PlainWalk(const std::vector<ST_KLine>& bars, int start, int end) {
  BarBlocks::Extremes e;
  BarBlocks::FoldEach(bars.data(), start, end, e);
  return e;
}

// Every run of the bars, each fold asked twice so that the second reads the blocks the first took;
// the starts step back, so that the blocks taken grow to the left as a scroll back makes them.
void ExpectThePlainWalks(BarBlocks& kept, const std::vector<ST_KLine>& bars) {
  const int n = static_cast<int>(bars.size());
  int mismatches = 0;
  for (int start = n; start >= 0; --start) {
    for (int end = start; end <= n; ++end) {
      const BarBlocks::Extremes want = PlainWalk(bars, start, end);
      for (int again = 0; again < 2; ++again) {
        const BarBlocks::Extremes got = kept.Fold(bars.data(), start, end);
        const bool same = got.high == want.high && got.low == want.low && got.highBar == want.highBar &&
                          got.lowBar == want.lowBar && got.highCount == want.highCount && got.lowCount == want.lowCount;
        if (!same && mismatches++ < 5) ADD_FAILURE() << "bars " << start << " to " << end;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Prices from a few values, so that highs and lows tie within and across blocks; some bars at the
// extreme prices, some damaged (the low above the high).
std::vector<ST_KLine> TiedBars(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<ST_KLine> bars(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    ST_KLine& b = bars[static_cast<size_t>(i)];
    b.low = 100 + static_cast<int32_t>(random() % 4);
    b.high = b.low + static_cast<int32_t>(random() % 4);
    b.open = b.close = b.low;
    if (i % 37 == 9) b.high = INT32_MIN;
    if (i % 41 == 10) b.low = INT32_MAX;
    if (i % 43 == 11) std::swap(b.low, b.high);
  }
  return bars;
}

}  // namespace

TEST(BarBlocks, EveryRunFoldsAsTheWalkOverItsBars) {
  BarBlocks kept;
  ExpectThePlainWalks(kept, TiedBars(150, 3));
}

// A new highest high and lowest low written into kept blocks, at a block's start, inside one and at
// the end, each followed by its stale mark; then another array read through the same blocks.
TEST(BarBlocks, ChangedBarsAndAnotherArrayAreTakenAgain) {
  BarBlocks kept;
  std::vector<ST_KLine> bars = TiedBars(150, 4);
  ExpectThePlainWalks(kept, bars);
  for (const int changed : {4 * BarBlocks::kBlock, 9 * BarBlocks::kBlock + 3, 149}) {
    SCOPED_TRACE(changed);
    bars[static_cast<size_t>(changed)].high = 500 + changed;
    bars[static_cast<size_t>(changed)].low = -changed;
    kept.Stale(changed);
    ExpectThePlainWalks(kept, bars);
  }
  std::vector<ST_KLine> other = TiedBars(150, 5);
  ExpectThePlainWalks(kept, other);
}
