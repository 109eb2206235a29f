// The arbitrage window's arithmetic: the spreads it shows, a leg's hands as typed, the spread units
// the funds open.
#include <gtest/gtest.h>

#include "trade/ui/dlg_arb_order.h"

TEST(ArbOrder, TheSpreadsNeedAllFourPrices) {
  const struct {
    ST_ArbLegQuote a, b;
    bool valid;
    double buy, sell;
  } cases[] = {
      {{3519, 3520, 0, 0}, {3490, 3491, 0, 0}, true, 30, 28},
      {{3519, 3520, 0, 0}, {3530, 3531, 0, 0}, true, -10, -12},
      // A leg locked at its upper limit has no ask; at its lower limit no bid.
      {{3519, 0, 0, 0}, {3490, 3491, 0, 0}, false, 0, 0},
      {{3519, 3520, 0, 0}, {0, 3491, 0, 0}, false, 0, 0},
      {{}, {}, false, 0, 0},
  };
  for (const auto& c : cases) {
    const ST_ArbDlgSpreads s = ArbDialogSpreads(c.a, c.b);
    EXPECT_EQ(s.valid, c.valid) << c.a.ask << " " << c.b.bid;
    if (!c.valid) continue;
    EXPECT_DOUBLE_EQ(s.buy, c.buy) << "看涨: A ask - B bid";
    EXPECT_DOUBLE_EQ(s.sell, c.sell) << "看跌: A bid - B ask";
  }
}

TEST(ArbOrder, ALegsHandsOutsideOneToAThousandAreOne) {
  const struct {
    const char* text;
    int hands;
  } cases[] = {{"3", 3}, {"1000", 1000}, {"0", 1}, {"2000", 1}, {"-5", 1}, {"", 1}, {"abc", 1}, {"2x", 1},
               {"99999999999999999999", 1}, {nullptr, 1}};
  for (const auto& c : cases) EXPECT_EQ(ArbLegHands(c.text), c.hands) << (c.text != nullptr ? c.text : "null");
}

TEST(ArbOrder, OpenableUnitsAddBothLegsMarginsAtTheirHighs) {
  ST_ArbLegMargin a{0.1, 10, 1, {0, 0, 3500, 3800}};
  ST_ArbLegMargin b{0.1, 10, 2, {0, 0, 0, 3600}};
  // A unit takes 10 x 1 x 0.1 x 3500 + 10 x 2 x 0.1 x 3600 (no high: the upper limit) = 10700.
  EXPECT_EQ(ArbOpenableUnits(a, b, 100000), 9);
  EXPECT_EQ(ArbOpenableUnits(a, b, 0), 0);
  ST_ArbLegMargin noRatio = b;
  noRatio.ratio = 0;
  EXPECT_EQ(ArbOpenableUnits(a, noRatio, 100000), -1) << "a leg without its ratio";
  ST_ArbLegMargin noPrice{0.1, 10, 1, {}};
  EXPECT_EQ(ArbOpenableUnits(noPrice, noPrice, 100000), -1) << "nothing to price a unit by";
}
