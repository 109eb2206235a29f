/*
 * Checks the lookups that turn order status codes and trigger state bytes into display text, ranks
 * and finished flags, and the predicates on exchanges and order flags. Expected values are literal
 * tables, so a changed wording or rank has to be changed here too. The tests share no state and
 * need no order.
 */
#include "trade/session/trade_codes.h"

#include <gtest/gtest.h>

namespace {

// Rank 80 is the mark of a final status. An unknown code ranks 0, the same as an unsent order, so
// only the text tells the two apart.
TEST(TradeCodes, StatusTextAndRank) {
  const struct {
    char code;
    const char* text;
    int rank;
  } cases[] = {
      {0, "未发送", 0},         {'j', "等待开盘", 6},  {'g', "已经发送", 7},  {'n', "等待报入", 9},
      {'s', "正在申报", 10},    {'U', "未确认", 13},   {'l', "报入未知", 20}, {'a', "在队列中", 25},
      {'p', "部分成交", 30},    {'f', "等待撤除", 35}, {'C', "错单未报", 80}, {'X', "错误单!", 80},
      {'b', "部成部撤", 80},    {'c', "全部成交", 80}, {'d', "已经撤消", 80}, {'k', "撤待报单", 80},
      {'m', "系统撤销", 80},    {'q', "场内拒绝", 80}, {'Z', "未知", 0},      {'\xff', "未知", 0},
      {'h', "未知", 0},
  };
  for (const auto& c : cases) {
    // The code is printed as a number because 0 and '\xff' are not readable characters.
    EXPECT_STREQ(WtStatusText(c.code), c.text) << int(c.code);
    EXPECT_EQ(WtStatusRank(c.code), c.rank) << int(c.code);
    EXPECT_EQ(IsFinalWtStatus(c.code), c.rank == 80) << int(c.code);
  }
}

TEST(TradeCodes, HeldCancelShowsUntilTheStatusIsFinal) {
  EXPECT_STREQ(WtOrderStatusText('a', WT_CANCEL_HELD), "待开盘撤");
  EXPECT_STREQ(WtOrderStatusText('j', WT_CANCEL_HELD), "待开盘撤");
  EXPECT_STREQ(WtOrderStatusText('d', WT_CANCEL_HELD), "已经撤消");
  EXPECT_STREQ(WtOrderStatusText('a', 0), "在队列中");
}

// The low bits choose the base text, 0x80 appends the filled suffix and 0x40 the cancelled one:
// 0x45 is state 5 plus 0x40. From state 5 the reason picks the wording, and in both mode 1 rows
// the roll text replaces everything, even the suffix of 0x87.
TEST(TradeCodes, TriggerStateText) {
  const struct {
    uint8_t state, mode, reason, conditions;
    const char* text;
  } cases[] = {
      {0, 0, 0, 0, "触发监测"},
      {1, 0, 0, TRIG_PRICE, "触发监测"},
      {2, 0, 0, 0, "触发发送"},
      {3, 0, 0, 0, "触发报入"},
      {4, 0, 0, TRIG_PRICE, "触发成交"},
      {4, 0, 0, TRIG_STOP_LOSS | TRIG_TAKE_PROFIT, "盈损监测"},
      {0x84, 0, TRIG_REASON_PRICE, TRIG_PRICE, "触发成交 成交"},
      {5, 0, TRIG_REASON_TRAILING, TRIG_TRAILING, "追止发送"},
      {5, 0, TRIG_REASON_STOP_LOSS, TRIG_STOP_LOSS, "止损发送"},
      {6, 0, TRIG_REASON_TAKE_PROFIT, TRIG_TAKE_PROFIT, "止盈报入"},
      {0x87, 0, TRIG_REASON_TAKE_PROFIT, TRIG_TAKE_PROFIT, "止盈 成交"},
      {0x87, 0, TRIG_REASON_TRAILING, TRIG_TRAILING, "追止 成交"},
      {11, 0, 0, 0, "手平发送"},
      {12, 0, 0, 0, "手平报入"},
      {0x8D, 0, 0, 0, "手动平仓 成交"},
      {14, 2, TRIG_REASON_STOP_LOSS, TRIG_STOP_LOSS, "止损"},
      {0x40, 0, 0, 0, "触发监测 撤单"},
      {0x45, 0, TRIG_REASON_STOP_LOSS, 0, "止损发送 撤单"},
      {0x87, 1, 0, 0, "移仓"},
      {3, 1, 0, 0, "移仓"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrigStateText(c.state, c.mode, c.reason, c.conditions), c.text) << int(c.state);
  }
}

TEST(TradeCodes, FinishedStates) {
  // The counter is an int because a uint8_t would wrap at 255 and never end the loop. Either of
  // the top two bits means finished, so 63 is still running and 64 is not.
  for (int s = 0; s < 256; ++s) {
    EXPECT_EQ(IsFinishedTrigState(uint8_t(s)), s >= 64) << s;
    EXPECT_EQ(IsFinishedArbState(uint8_t(s)), s >= 64) << s;
  }
  EXPECT_TRUE(IsFinishedTrigState(0x84));
  EXPECT_TRUE(IsFinishedArbState(ARB_ST_EXITS_FILLED));
}

TEST(TradeCodes, ExchangesAndFlags) {
  EXPECT_TRUE(IsCloseTodayExchange(EXCH_SHFE));
  EXPECT_TRUE(IsCloseTodayExchange(EXCH_INE));
  for (char e : {EXCH_DCE, EXCH_CZCE, EXCH_CFFEX, '4', '\0'}) EXPECT_FALSE(IsCloseTodayExchange(e));
  // Side and hedge bits do not matter; a close bit alone makes the order a closing one.
  EXPECT_TRUE(IsOpenFlags(WT_SELL | WT_HEDGE));
  EXPECT_FALSE(IsOpenFlags(WT_CLOSE));
  EXPECT_FALSE(IsOpenFlags(WT_CLOSE_TODAY | WT_SELL));
}

}  // namespace
