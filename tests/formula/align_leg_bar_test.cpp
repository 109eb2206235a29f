/*
 * Checks the search that pairs a bar of one leg with the bar of another leg that was current at
 * the same time. The cursor carries the last position from call to call as a hint, so the tests
 * vary its start and the direction of the walk and expect the same answers.
 */
#include "formula/align_leg_bar.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<ST_KLine> Times(std::initializer_list<int32_t> times) {
  std::vector<ST_KLine> bars;
  for (int32_t t : times) bars.push_back(ST_KLine{t, 0, 0, 0, 0, 0, 0});
  return bars;
}

TEST(AlignLegBar, TakesTheLastBarAtOrBeforeTheTimeWithOrWithoutTheCursor) {
  const auto leg1 = Times({5, 10, 20, 25, 30, 40, 55});
  const auto leg = Times({10, 20, 30, 50});
  // Time 5 comes before the second leg's first bar and still gets bar 0; 25 falls between 20 and
  // 30 and gets bar 1.
  const int want[] = {0, 0, 1, 1, 2, 2, 3};
  // The values -1 and 9 lie outside the four bars: a useless cursor must not change the result.
  for (int start : {-1, 0, 2, 3, 9}) {
    int cursor = start;
    for (int i = 0; i < int(leg1.size()); ++i) {
      EXPECT_EQ(AlignLegBar(leg1.data(), int(leg1.size()), i, leg.data(), int(leg.size()), &cursor), want[i])
          << "bar " << i << " cursor from " << start;
    }
    // Backwards as well: the cursor's shortcuts hold in both directions.
    for (int i = int(leg1.size()) - 1; i >= 0; --i)
      EXPECT_EQ(AlignLegBar(leg1.data(), int(leg1.size()), i, leg.data(), int(leg.size()), &cursor), want[i]);
  }
}

TEST(AlignLegBar, ABarPastTheFirstLegsBarsHasNoBar) {
  const auto leg1 = Times({10, 20});
  const auto leg = Times({10, 20, 30});
  int cursor = -1;
  EXPECT_EQ(AlignLegBar(leg1.data(), 2, 2, leg.data(), 3, &cursor), -1);
  EXPECT_EQ(AlignLegBar(leg1.data(), 2, -1, leg.data(), 3, &cursor), -1);
  EXPECT_EQ(AlignLegBar(leg1.data(), 2, 1, leg.data(), 0, &cursor), -1);
  EXPECT_EQ(AlignLegBar(leg1.data(), 2, 1, leg.data(), 3, &cursor), 1);
}

}  // namespace
