// The monitors' decisions: triggers fire at their prices with the tolerance, a trailing stop starts
// at the fill and follows the market one way only, exits of longs and shorts, spreads of both
// directions, and the legs' open/close flags by mode.
#include "trade/session/trigger_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "trade/session/trade_codes.h"

namespace {

ST_CfTrigger Watched(bool isLong, uint8_t conditions, double fill) {
  ST_CfTrigger t{};
  t.state = TRIG_ST_ENTRY_FILLED;
  t.order.flags = isLong ? 0 : WT_SELL;
  t.order.conditions = conditions;
  t.order.fillPrice = fill;
  return t;
}

TEST(TriggerRules, WaitingRecordsFireOnlyWithThePriceFlagAtTheirComparison) {
  const struct {
    uint8_t conditions;
    uint8_t compare;
    double last;
    uint8_t reason;
  } cases[] = {
      {0, 0, 1.0, 0},                                   // no price flag: waits for a fill
      {TRIG_PRICE, 0, 100.0, TRIG_REASON_PRICE},        // at most: equal fires
      {TRIG_PRICE, 0, 100.0 + 5e-12, TRIG_REASON_PRICE},  // within the tolerance
      {TRIG_PRICE, 0, 100.01, 0},
      {TRIG_PRICE, 1, 99.99, 0},
      {TRIG_PRICE, 1, 100.0 - 5e-12, TRIG_REASON_PRICE},
      {TRIG_PRICE, 1, 120.0, TRIG_REASON_PRICE},
  };
  for (const auto& c : cases) {
    for (uint8_t state : {uint8_t{0}, uint8_t{1}}) {
      ST_CfTrigger t{};
      t.state = state;
      t.order.conditions = c.conditions;
      t.triggerPrice = 100;
      t.compare = c.compare;
      TrailMove move;
      EXPECT_EQ(DecideTrigger(t, c.last, &move), c.reason) << c.last << " compare " << +c.compare;
      EXPECT_EQ(move, TrailMove::kNone);
    }
  }
  // Records the reports move on are not the monitor's.
  for (uint8_t state : {TRIG_ST_ENTRY_SENT, TRIG_ST_ENTRY_ACKED, TRIG_ST_EXIT_SENT, TRIG_ST_EXIT_ACKED}) {
    ST_CfTrigger t = Watched(true, TRIG_STOP_LOSS | TRIG_PRICE, 100);
    t.state = state;
    t.order.stopLoss = 200;
    TrailMove move;
    EXPECT_EQ(DecideTrigger(t, 1, &move), 0) << +state;
  }
}

TEST(TriggerRules, ATrailingStopStartsAtTheFillAndOnlyFollowsTheMarketAway) {
  // A long filled at 100 with distance 5: level 95; 103 raises it to 98; 101 leaves it; 98 fires.
  ST_CfTrigger t = Watched(true, TRIG_TRAILING, 100);
  t.order.trailDistance = 5;
  TrailMove move;
  EXPECT_EQ(DecideTrigger(t, 100, &move), 0);
  EXPECT_EQ(move, TrailMove::kStarted);
  EXPECT_DOUBLE_EQ(t.order.trailLevel, 95);
  EXPECT_TRUE(t.order.conditions & TRIG_TRAIL_STARTED);
  EXPECT_EQ(DecideTrigger(t, 103, &move), 0);
  EXPECT_EQ(move, TrailMove::kMoved);
  EXPECT_DOUBLE_EQ(t.order.trailLevel, 98);
  EXPECT_EQ(DecideTrigger(t, 101, &move), 0);
  EXPECT_EQ(move, TrailMove::kNone);
  EXPECT_DOUBLE_EQ(t.order.trailLevel, 98);
  EXPECT_EQ(DecideTrigger(t, 98, &move), TRIG_REASON_TRAILING);

  // A short the other way round: level 105, 97 lowers it to 102, 102 fires.
  ST_CfTrigger s = Watched(false, TRIG_TRAILING, 100);
  s.order.trailDistance = 5;
  EXPECT_EQ(DecideTrigger(s, 100, &move), 0);
  EXPECT_DOUBLE_EQ(s.order.trailLevel, 105);
  EXPECT_EQ(DecideTrigger(s, 97, &move), 0);
  EXPECT_DOUBLE_EQ(s.order.trailLevel, 102);
  EXPECT_EQ(DecideTrigger(s, 102, &move), TRIG_REASON_TRAILING);

  // A last price of 0 starts nothing.
  ST_CfTrigger z = Watched(true, TRIG_TRAILING, 100);
  z.order.trailDistance = 5;
  EXPECT_EQ(DecideTrigger(z, 0, &move), 0);
  EXPECT_FALSE(z.order.conditions & TRIG_TRAIL_STARTED);
}

TEST(TriggerRules, FixedExitsOfLongsAndShortsTakeProfitFirst) {
  const struct {
    bool isLong;
    double last;
    uint8_t reason;
  } cases[] = {
      {true, 110, TRIG_REASON_TAKE_PROFIT}, {true, 111, TRIG_REASON_TAKE_PROFIT}, {true, 100, 0},
      {true, 90, TRIG_REASON_STOP_LOSS},    {true, 89, TRIG_REASON_STOP_LOSS},
      {false, 90, TRIG_REASON_TAKE_PROFIT}, {false, 100, 0},                     {false, 110, TRIG_REASON_STOP_LOSS},
  };
  for (const auto& c : cases) {
    ST_CfTrigger t = Watched(c.isLong, TRIG_STOP_LOSS | TRIG_TAKE_PROFIT, 100);
    t.order.stopLoss = c.isLong ? 90 : 110;
    t.order.takeProfit = c.isLong ? 110 : 90;
    TrailMove move;
    EXPECT_EQ(DecideTrigger(t, c.last, &move), c.reason) << c.isLong << " " << c.last;
  }
}

TEST(TriggerRules, ArbitrageSpreadsAndDecisions) {
  ST_TaoliOrder o{};
  // Buying the spread enters at A ask - B bid and leaves at A bid - B ask.
  ST_Spreads s = ArbitrageSpreads(o, 100, 101, 50, 51);
  EXPECT_DOUBLE_EQ(s.entry, 51);
  EXPECT_DOUBLE_EQ(s.exit, 49);
  o.direction = 1;
  s = ArbitrageSpreads(o, 100, 101, 50, 51);
  EXPECT_DOUBLE_EQ(s.entry, 49);
  EXPECT_DOUBLE_EQ(s.exit, 51);

  TrailMove move;
  ST_TaoliOrder now{};
  EXPECT_EQ(DecideArbitrage(now, {10, 8}, &move), TRIG_REASON_PRICE) << "no price condition: at once";
  ST_TaoliOrder priced{};
  priced.conditions = TRIG_PRICE;
  priced.triggerSpread = 9;
  EXPECT_EQ(DecideArbitrage(priced, {10, 8}, &move), 0);
  EXPECT_EQ(DecideArbitrage(priced, {9, 8}, &move), TRIG_REASON_PRICE);

  // Bought at a spread of 10, trailing 2: level 8; an exit spread of 12 raises it to 10; 10 fires.
  ST_TaoliOrder t{};
  t.state = ARB_ST_MONITORING;
  t.conditions = TRIG_TRAILING;
  t.entrySpread = 10;
  t.trailDistance = 2;
  EXPECT_EQ(DecideArbitrage(t, {0, 10}, &move), 0);
  EXPECT_DOUBLE_EQ(t.trailLevel, 8);
  EXPECT_EQ(DecideArbitrage(t, {0, 12}, &move), 0);
  EXPECT_DOUBLE_EQ(t.trailLevel, 10);
  EXPECT_EQ(DecideArbitrage(t, {0, 10}, &move), TRIG_REASON_TRAILING);

  ST_TaoliOrder sold{};
  sold.state = ARB_ST_MONITORING;
  sold.direction = 1;
  sold.conditions = TRIG_STOP_LOSS | TRIG_TAKE_PROFIT;
  sold.stopLossSpread = 14;
  sold.takeProfitSpread = 6;
  EXPECT_EQ(DecideArbitrage(sold, {0, 6}, &move), TRIG_REASON_TAKE_PROFIT);
  EXPECT_EQ(DecideArbitrage(sold, {0, 10}, &move), 0);
  EXPECT_EQ(DecideArbitrage(sold, {0, 14}, &move), TRIG_REASON_STOP_LOSS);
}

TEST(TriggerRules, LegFlagsByMode) {
  const uint8_t c = WT_CLOSE, t = WT_CLOSE_TODAY;
  const uint8_t a[7] = {0, c, t, c, t, c, t};
  const uint8_t b[7] = {0, c, t, t, c, 0, 0};
  for (uint8_t m = 0; m < 7; ++m) {
    EXPECT_EQ(ArbitrageEntryFlags(m, 0), a[m]) << +m;
    EXPECT_EQ(ArbitrageEntryFlags(m, 1), b[m]) << +m;
  }
}

}  // namespace
