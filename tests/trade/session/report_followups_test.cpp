// What reports bring about beyond their order, each once however often the reports repeat.
#include "trade/session/report_followups.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

ST_WtOrder Filled(uint8_t flags, uint8_t followUpMode) {
  ST_WtOrder o;
  o.accountId = 3;
  o.exchange = '1';
  std::strcpy(o.instrument, "m2605");
  o.flags = flags;
  o.price = 2800;
  o.qty = 4;
  o.filledQty = 4;
  o.orderNo = 11;
  o.status = WT_ST_FILLED;
  o.originState = followUpMode;
  return o;
}

TEST(ReportFollowUps, AFilledCloseFlaggedReverseOpensOnceTheSameWay) {
  CTradeStore store;
  store.AddOrder(Filled(WT_SELL | WT_CLOSE, WT_FOLLOWUP_REVERSE));
  for (int repeat = 0; repeat < 3; ++repeat) ProcessTradeReport(store, 0);
  ASSERT_EQ(store.m_arrOrder.GetSize(), 2);
  const ST_WtOrder& reverse = store.m_arrOrder[1];
  EXPECT_EQ(+reverse.flags, WT_SELL);
  EXPECT_EQ(+reverse.qty, 4);
  EXPECT_EQ(+store.m_arrOrder[0].followUp, 1);
}

TEST(ReportFollowUps, ACancelledRepricedOrderIsReissuedOnceWithItsRest) {
  CTradeStore store;
  ST_WtOrder o = Filled(0, 0);
  o.filledQty = 1;
  o.status = WT_ST_PART_CANCELLED;
  o.flagsA = WT_A_REPRICE_REST;
  o.repricePrice = 2790;
  o.batchNo = 9;
  store.AddOrder(o);
  for (int repeat = 0; repeat < 3; ++repeat) ProcessOrderReport(store, 0);
  ASSERT_EQ(store.m_arrOrder.GetSize(), 2);
  EXPECT_EQ(+store.m_arrOrder[1].qty, 3);
  EXPECT_DOUBLE_EQ(+store.m_arrOrder[1].price, 2790);
  EXPECT_EQ(+store.m_arrOrder[1].batchNo, 9);
}

TEST(ReportFollowUps, AFilledOrderWithExitsLeavesOneProtectiveTrigger) {
  CTradeStore store;
  ST_WtOrder o = Filled(0, 0);
  o.fillPrice = 2800;
  o.conditions = TRIG_OFFSETS | TRIG_STOP_LOSS | TRIG_TAKE_PROFIT;
  o.stopLossOffset = -20;
  o.takeProfitOffset = 30;
  store.AddOrder(o);
  ProcessTradeReport(store, 0);
  ProcessTradeReport(store, 0);
  ASSERT_EQ(store.m_arrTrigger.GetSize(), 1);
  const ST_CfTrigger& t = store.m_arrTrigger[0];
  EXPECT_EQ(+t.state, TRIG_ST_ENTRY_FILLED);
  EXPECT_DOUBLE_EQ(+t.order.stopLoss, 2780);
  EXPECT_DOUBLE_EQ(+t.order.takeProfit, 2830);
  EXPECT_EQ(+t.order.conditions, TRIG_STOP_LOSS | TRIG_TAKE_PROFIT);
  EXPECT_NE(store.m_arrOrder[0].origin & WT_ORIGIN_FOLLOWUP_MADE, 0);
}

}  // namespace
