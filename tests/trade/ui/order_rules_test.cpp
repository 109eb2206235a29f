// The order window's arithmetic: linkage, tail, steps, openable hands and the typed numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "trade/ui/order_rules.h"

namespace {

// The limit-up is one tick of 1 above the ask, so a small added offset already hits the cap, while
// the limit-down is 200 below the bid and takes a large offset to reach.
ST_OrderQuote Quote() {
  ST_OrderQuote q;
  q.bid = 3500;
  q.ask = 3502;
  q.last = 3501;
  q.limitUp = 3503;
  q.limitDown = 3300;
  return q;
}

TEST(OrderRules, TheLinkedPriceFollowsTheModeTheSideAndTheLimits) {
  struct Case {
    int mode;
    bool first, sell;
    int more, own;
    double price;
  };
  // The more column counts ticks beyond the opposite price and own counts ticks beyond the own
  // side's price. A buy at 3502 + 3 = 3505 is cut to 3503, a sell at 3500 - 3 = 3497 stands, and a
  // sell at 3502 - 300 = 3202 is raised to 3300.
  const Case cases[] = {
      {ORDER_LINK_NONE, false, false, 0, 0, -1},   // no linkage after the first refresh
      {ORDER_LINK_NONE, true, false, 0, 0, 3502},  // the first refresh takes the opposite price
      {ORDER_LINK_NONE, true, true, 0, 0, 3500},
      {ORDER_LINK_OPPOSITE, false, false, 0, 0, 3502},
      {ORDER_LINK_OWN, false, false, 0, 0, 3500},
      {ORDER_LINK_OWN, false, true, 0, 0, 3502},
      {ORDER_LINK_LAST, false, true, 0, 0, 3501},
      {ORDER_LINK_OPPOSITE_MORE, false, false, 3, 0, 3503},  // ask + 3 ticks, never above limit-up
      {ORDER_LINK_OPPOSITE_MORE, false, true, 3, 0, 3497},
      {ORDER_LINK_OWN_MORE, false, false, 0, 2, 3502},
      {ORDER_LINK_OWN_MORE, false, true, 0, 300, 3300},  // never below limit-down
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(LinkedPrice(c.mode, c.first, c.sell, Quote(), 1, c.more, c.own), c.price) << c.mode << c.sell;
  // Only the sign is checked: a negative price stands for no price, even on the first refresh,
  // which otherwise fills one in.
  ST_OrderQuote empty;
  EXPECT_LT(LinkedPrice(ORDER_LINK_OPPOSITE, true, false, empty, 1, 0, 0), 0) << "no quote, no price";
}

TEST(OrderRules, TheTailCoversTheLastDigitsAndADecimalPointAmongThem) {
  struct Case {
    int length, decimals, mask, start;
  };
  // With one decimal and two covered digits, 7 characters such as 72010.5 start at 4, because the
  // point between the two digits is covered as well. With two decimals both digits lie behind the
  // point, so the start is 7 - 2 = 5. A text shorter than the mask starts at 0, and a mask of 0
  // starts at the end and covers nothing.
  const Case cases[] = {{5, 0, 2, 3}, {7, 1, 2, 4}, {7, 2, 2, 5}, {1, 0, 2, 0}, {6, 3, 2, 4}, {4, 0, 0, 4}};
  for (const Case& c : cases) EXPECT_EQ(PriceTailStart(c.length, c.decimals, c.mask), c.start);
}

// The third argument is the direction: 1 lowers the value and -1 raises it, so 3 with a step of 20
// becomes 23, and 30 less 50 stops at 1.
TEST(OrderRules, StepsKeepTheirFloors) {
  EXPECT_EQ(StepQuantity(1, 1, 1), 1) << "never below 1";
  EXPECT_EQ(StepQuantity(3, 20, -1), 23);
  EXPECT_EQ(StepQuantity(30, 50, 1), 1);
  EXPECT_DOUBLE_EQ(StepPrice(0.2, 0.2, 1, false), 0);
  EXPECT_DOUBLE_EQ(StepPrice(0, 0.2, 1, false), 0) << "never below 0";
  EXPECT_DOUBLE_EQ(StepPrice(0, 0.2, 1, true), -0.2) << "spreads go negative";
  EXPECT_DOUBLE_EQ(StepPrice(10, 0.5, -1, false), 10.5);
}

// One hand costs ratio × price × multiplier: 0.1 × 3500 × 10 = 3500, and 100000 / 3500 = 28.57 is
// rounded down to 28. A result of -1 means the margin cannot be worked out, whereas 0 means it can
// but the funds do not cover a hand.
TEST(OrderRules, OpenableHandsComeFromFundsAndTheMarginPerHand) {
  EXPECT_EQ(OpenableHands(0.1, 3500, 3800, 10, 100000), 28);   // 3500 a hand
  EXPECT_EQ(OpenableHands(0.1, 0, 3800, 10, 100000), 26) << "the limit-up without a high";
  EXPECT_EQ(OpenableHands(0, 3500, 3800, 10, 100000), -1) << "no ratio";
  EXPECT_EQ(OpenableHands(0.1, 0, 0, 10, 100000), -1) << "no price";
  EXPECT_EQ(OpenableHands(0.1, 3500, 3800, 10, -5), 0);
}

TEST(OrderRules, OnlyNumbersInRangePassAndAnEmptyPriceIsNoMarketOrder) {
  struct Q {
    const char* text;
    bool ok;
    int value;
  };
  // Blanks around the number are accepted, and the range runs from 0 to 1000000 inclusive.
  const Q quantities[] = {{"5", true, 5},    {" 12 ", true, 12},  {"0", true, 0},        {"", false, 0},
                          {"-1", false, 0},  {"1.5", false, 0},   {"nan", false, 0},     {"inf", false, 0},
                          {"99999999999", false, 0}, {"1000000", true, 1000000}, {"1000001", false, 0}, {"3a", false, 0}};
  for (const Q& q : quantities) {
    int v = -7;
    EXPECT_EQ(ParseOrderQuantity(q.text, &v), q.ok) << q.text;
    if (q.ok) {
      EXPECT_EQ(v, q.value);
    }
  }
  struct P {
    const char* text;
    bool ok;
    double value;
  };
  // Negative prices pass, as a spread may be below zero. Exponents and hex are refused although
  // the C library's strtod would read them.
  const P prices[] = {{"3500", true, 3500}, {"0", true, 0},        {"72010.5", true, 72010.5}, {"-3", true, -3},
                      {"", false, 0},       {" ", false, 0},       {"nan", false, 0},          {"inf", false, 0},
                      {"1e5", false, 0},    {"1.2.3", false, 0},   {".", false, 0},            {"9999999999999", false, 0},
                      {"0x10", false, 0}};
  for (const P& p : prices) {
    double v = -7;
    EXPECT_EQ(ParseOrderPrice(p.text, &v), p.ok) << p.text;
    if (p.ok) {
      EXPECT_DOUBLE_EQ(v, p.value);
    }
  }
  EXPECT_FALSE(ParseOrderPrice(nullptr, nullptr));
}

TEST(OrderRules, AConditionalCloseGoesOutBeyondTheOppositePriceOnShfeAndAtMarketElsewhere) {
  struct Case {
    char exchange;
    bool buy;
    double tick;
    int ticks;
    double price;
  };
  // A price of 0 stands for a market order. On SHFE a buy at 3502 + 10 = 3512 is cut to the
  // limit-up of 3503. With a tick of 0 no offset can be computed, so the limit price itself is
  // used.
  const Case cases[] = {
      {'1', true, 1, 10, 0},       // DCE: a market order
      {'5', false, 0.2, 10, 0},    // CFFEX too
      {'0', true, 1, 1, 3503},     // SHFE: ask + 1 tick
      {'0', true, 1, 10, 3503},    // ... never above limit-up
      {'3', false, 1, 10, 3490},   // INE: bid - 10 ticks
      {'0', false, 0, 10, 3300},   // no variety: the lower limit for a sell
      {'0', true, 0, 10, 3503},    // and the upper for a buy
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(MarketablePrice(c.exchange, c.buy, Quote(), c.tick, c.ticks), c.price) << c.exchange << c.buy;
  // The last price of 3501 takes the ask's place and one tick is added, which gives 3502.
  ST_OrderQuote noAsk = Quote();
  noAsk.ask = 0;
  EXPECT_DOUBLE_EQ(MarketablePrice('0', true, noAsk, 1, 1), 3502) << "the last price without an ask";
}

}  // namespace
