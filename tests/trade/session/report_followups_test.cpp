// What reports bring about beyond their order, each once however often the reports repeat.
#include "trade/session/report_followups.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/code_tables.h"

namespace {

// The common starting point: 4 hands of m2605 sent and filled at 2800. Tests overwrite just the
// fields they are about. The follow-up mode travels in originState, which the arbitrage tests use
// for the record's state instead.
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
  // The same report three times over, as a gateway repeating itself would cause; only the first
  // may add an order.
  for (int repeat = 0; repeat < 3; ++repeat) ProcessTradeReport(store, 0);
  ASSERT_EQ(store.m_arrOrder.GetSize(), 2);
  const ST_WtOrder& reverse = store.m_arrOrder[1];
  // Selling to close 4 long hands is followed by selling 4 more to open: the direction stays and
  // only the close flag is dropped.
  EXPECT_EQ(+reverse.flags, WT_SELL);
  EXPECT_EQ(+reverse.qty, 4);
  // followUp holds the index of the order made from this one.
  EXPECT_EQ(+store.m_arrOrder[0].followUp, 1);
}

TEST(ReportFollowUps, ACancelledRepricedOrderIsReissuedOnceWithItsRest) {
  CTradeStore store;
  ST_WtOrder o = Filled(0, 0);
  // 1 of 4 hands was filled before the cancel, so the new order carries 4 - 1 = 3, at the new
  // price and in the same batch.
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
  // TRIG_OFFSETS says the two exits are distances from the fill price and not prices. From 2800
  // they become 2800 - 20 = 2780 and 2800 + 30 = 2830, and the flag is gone from the trigger
  // because it then holds real prices.
  o.conditions = TRIG_OFFSETS | TRIG_STOP_LOSS | TRIG_TAKE_PROFIT;
  o.stopLossOffset = -20;
  o.takeProfitOffset = 30;
  store.AddOrder(o);
  o.followUp = 5;  // the remainder of a re-priced order went out again: the filled part keeps its exits
  store.AddOrder(o);
  // Order 0 is reported twice and order 1 once, so two triggers mean one for each order.
  ProcessTradeReport(store, 0);
  ProcessTradeReport(store, 0);
  ProcessTradeReport(store, 1);
  ASSERT_EQ(store.m_arrTrigger.GetSize(), 2);
  const ST_CfTrigger& t = store.m_arrTrigger[0];
  EXPECT_EQ(+t.state, TRIG_ST_ENTRY_FILLED);
  EXPECT_DOUBLE_EQ(+t.order.stopLoss, 2780);
  EXPECT_DOUBLE_EQ(+t.order.takeProfit, 2830);
  EXPECT_EQ(+t.order.conditions, TRIG_STOP_LOSS | TRIG_TAKE_PROFIT);
  // That the exits were made is marked in origin. followUp could not tell: order 1 arrives with it
  // already set and must still get its trigger.
  EXPECT_NE(store.m_arrOrder[0].origin & WT_ORIGIN_FOLLOWUP_MADE, 0);
}

}  // namespace

namespace {

TEST(ReportFollowUps, BothLegsFilledMoveTheArbitrageRecordOnWithItsSpread) {
  const struct {
    const char* name;
    uint8_t state, conditions;
    // The record's state after the first leg's report and after the second's.
    uint8_t afterA, afterB;
  } cases[] = {
      {"entry with exits watched", ARB_ST_ENTRY_ACKED, TRIG_STOP_LOSS, ARB_ST_ENTRY_ACKED, ARB_ST_MONITORING},
      {"entry without exits is done", ARB_ST_ENTRY_ACKED, 0, ARB_ST_ENTRY_ACKED, ARB_ST_DONE_NO_EXITS},
      {"entry still unacknowledged waits", ARB_ST_ENTRY_SENT, 0, ARB_ST_ENTRY_SENT, ARB_ST_ENTRY_SENT},
      {"exit done", ARB_ST_EXIT_ACKED, TRIG_STOP_LOSS, ARB_ST_EXIT_ACKED, ARB_ST_EXITS_FILLED},
  };
  for (const auto& c : cases) {
    CTradeStore store;
    ST_TaoliOrder t;
    t.state = c.state;
    t.conditions = c.conditions;
    store.AddArbitrage(t);
    for (uint8_t leg : {0, 1}) {
      ST_WtOrder o = Filled(leg == 0 ? 0 : WT_SELL, 0);
      o.origin = WT_ORIGIN_ARBITRAGE;
      o.originIndex = 0;
      o.leg = leg;
      // The entry spread is leg 0 less leg 1: 2810 - 2790 = 20.
      o.fillPrice = leg == 0 ? 2810 : 2790;
      store.AddOrder(o);
    }
    // Both orders are already in the store as filled, yet the record waits: it moves on by the
    // legs reported to it, not by looking up the other leg's order.
    ProcessTradeReport(store, 0);
    EXPECT_EQ(+store.m_arrArbitrage[0].state, c.afterA) << c.name;
    ProcessTradeReport(store, 1);
    // The repeat must not push the record on to a further state.
    ProcessTradeReport(store, 1);
    const ST_TaoliOrder& r = store.m_arrArbitrage[0];
    EXPECT_EQ(+r.state, c.afterB) << c.name;
    EXPECT_EQ(r.legFlags[0] & ARB_LEG_HAS_FILLS, ARB_LEG_HAS_FILLS) << c.name;
    if (c.state == ARB_ST_ENTRY_ACKED) {
      EXPECT_DOUBLE_EQ(r.entrySpread, 20) << c.name;
    }
    if (c.state == ARB_ST_EXIT_ACKED) {
      EXPECT_DOUBLE_EQ(r.exitFillPrice[1], 2790) << c.name;
    }
  }
}

// The first report of each leg's order names its order number in the record; the second names the
// pair acknowledged. The record is packed, its numbers at odd offsets: the sanitizer build checks
// every access is aligned.
TEST(ReportFollowUps, FirstReportsOfBothLegsAcknowledgeTheArbitrageRecordOnce) {
  const struct {
    const char* name;
    uint8_t sent, acked;
    char secondStatus;
  } cases[] = {
      {"entry", ARB_ST_ENTRY_SENT, ARB_ST_ENTRY_ACKED, WT_ST_FILLED},
      {"exit", ARB_ST_EXIT_SENT, ARB_ST_EXIT_ACKED, WT_ST_FILLED},
      {"entry with a cancelled leg", ARB_ST_ENTRY_SENT, ARB_ST_ENTRY_ACKED, WT_ST_CANCELLED},
  };
  for (const auto& c : cases) {
    CTradeStore store;
    ST_TaoliOrder t;
    t.state = c.sent;
    store.AddArbitrage(t);
    // Two identical records, with the orders pointing at index 1, so that a report applied to the
    // wrong record would show in record 0.
    store.AddArbitrage(t);
    for (uint8_t leg : {0, 1}) {
      // The order carries the state the record had when it was sent. This tells an entry's report
      // from an exit's, and so which pair of numbers it fills in.
      ST_WtOrder o = Filled(leg == 0 ? 0 : WT_SELL, c.sent);
      o.origin = WT_ORIGIN_ARBITRAGE;
      o.originIndex = 1;
      o.leg = leg;
      o.orderNo = 70 + leg;
      // A cancelled leg acknowledges its pair like a filled one; the cancel is kept in that leg's
      // flags.
      if (leg == 1) o.status = c.secondStatus;
      store.AddOrder(o);
    }
    ProcessOrderReport(store, 0);
    EXPECT_EQ(+store.m_arrArbitrage[1].state, c.sent) << c.name << ": one leg known";
    ProcessOrderReport(store, 1);
    ProcessOrderReport(store, 1);
    const ST_TaoliOrder& r = store.m_arrArbitrage[1];
    const bool entry = c.sent == ARB_ST_ENTRY_SENT;
    // Copied out: the matchers take references, which the packed fields cannot give.
    const int32_t sent[2] = {entry ? r.entryOrderNo[0] : r.exitOrderNo[0], entry ? r.entryOrderNo[1] : r.exitOrderNo[1]};
    // An entry must leave the exit numbers at 0, and an exit the entry numbers.
    const int32_t other = entry ? r.exitOrderNo[1] : r.entryOrderNo[1];
    EXPECT_EQ(sent[0], 70) << c.name;
    EXPECT_EQ(sent[1], 71) << c.name;
    EXPECT_EQ(other, 0) << c.name << ": the other pair untouched";
    EXPECT_EQ(+r.state, c.acked) << c.name;
    EXPECT_EQ(r.legFlags[1] & ARB_LEG_CANCELLED, c.secondStatus == WT_ST_CANCELLED ? ARB_LEG_CANCELLED : 0) << c.name;
    EXPECT_EQ(+store.m_arrArbitrage[0].state, c.sent) << c.name << ": another record untouched";
  }
}

TEST(ReportFollowUps, AFilledConditionalOrderMovesItsRecordOnOnce) {
  const struct {
    const char* name;
    uint8_t state, conditions;
    // The state after the fill. TRIG_ST_COMPLETED is added when nothing is left to watch: an entry
    // without exits, or any exit or manual close even if conditions are still set.
    uint8_t after;
  } cases[] = {
      {"entry filled, exits watched", TRIG_ST_ENTRY_ACKED, TRIG_TAKE_PROFIT, TRIG_ST_ENTRY_FILLED},
      {"entry filled, nothing more", TRIG_ST_ENTRY_ACKED, 0, TRIG_ST_ENTRY_FILLED | TRIG_ST_COMPLETED},
      {"exit filled", TRIG_ST_EXIT_ACKED, TRIG_STOP_LOSS, TRIG_ST_EXIT_FILLED | TRIG_ST_COMPLETED},
      {"manual close filled", TRIG_ST_MANUAL_ACKED, TRIG_STOP_LOSS, TRIG_ST_MANUAL_FILLED | TRIG_ST_COMPLETED},
      {"a fired position exit stays", TRIG_ST_POSITION_EXIT_FIRED, 0, TRIG_ST_POSITION_EXIT_FIRED},
  };
  for (const auto& c : cases) {
    CTradeStore store;
    ST_CfTrigger t;
    // Clears the order part first; called after the lines below, it would wipe the conditions just
    // set.
    CTradeStore::ClearTriggerOrder(t);
    t.state = c.state;
    t.order.conditions = c.conditions;
    store.AddTrigger(t);
    ST_WtOrder o = Filled(0, 0);
    o.origin = WT_ORIGIN_TRIGGER;
    o.originIndex = 0;
    o.fillPrice = 2805;
    store.AddOrder(o);
    ProcessTradeReport(store, 0);
    // A second pass over an entry must not add its 4 hands again, nor take the record past its new
    // state.
    ProcessTradeReport(store, 0);
    EXPECT_EQ(+store.m_arrTrigger[0].state, c.after) << c.name;
    if (c.state == TRIG_ST_EXIT_ACKED) {
      EXPECT_DOUBLE_EQ(store.m_arrTrigger[0].exitFillPrice, 2805) << c.name;
    }
    if (c.state == TRIG_ST_ENTRY_ACKED) {
      EXPECT_EQ(+store.m_arrTrigger[0].order.filledQty, 4) << c.name;
    }
  }
}

}  // namespace

namespace {

// A filled close flagged to roll leaves one conditional record opening the other way round in the
// target contract, the last of the table included; a target outside the table or the order's own
// contract makes none.
TEST(ReportFollowUps, AFilledCloseFlaggedRollLeavesOneTriggerInItsTargetContract) {
  ST_CodeRec codes[3] = {};
  ST_QhContract contracts[3] = {};
  const char* ids[3] = {"cu2601", "cu2602", "cu2603"};
  for (int i = 0; i < 3; ++i) {
    codes[i].market = '0';
    // Skips the two letters of the product, so "cu2601" gives the code "2601". No terminator is
    // copied; the arrays start out zeroed.
    std::memcpy(codes[i].code, ids[i] + 2, 4);
    std::memcpy(contracts[i].instrumentId, ids[i], std::strlen(ids[i]));
  }
  // The globals are pointed at tables on this test's stack, so the old values are kept to be put
  // back before those tables go.
  ST_CodeRec* savedCodes = g_pQhCodes;
  ST_QhContract* savedContracts = g_pQhContracts;
  const int32_t savedCount = g_nQhCodes;
  g_pQhCodes = codes;
  g_pQhContracts = contracts;
  g_nQhCodes = 3;
  const struct {
    int16_t target;
    const char* instrument;  // of the trigger, nullptr for none
  } cases[] = {{2, "cu2603"}, {1, nullptr}, {3, nullptr}, {0, nullptr}};
  for (const auto& c : cases) {
    CTradeStore store;
    ST_WtOrder o = Filled(WT_SELL | WT_CLOSE, WT_FOLLOWUP_ROLL);
    o.exchange = '0';
    std::strcpy(o.instrument, "cu2602");
    o.key.market = '0';
    o.key.index = 1;
    o.rollTarget = c.target;
    store.AddOrder(o);
    ProcessTradeReport(store, 0);
    ProcessTradeReport(store, 0);
    if (c.instrument == nullptr) {
      EXPECT_EQ(store.m_arrTrigger.GetSize(), 0) << c.target;
      continue;
    }
    ASSERT_EQ(store.m_arrTrigger.GetSize(), 1) << c.target;
    const ST_CfTrigger& t = store.m_arrTrigger[0];
    EXPECT_EQ(+t.mode, TRIG_MODE_ROLL);
    EXPECT_STREQ(t.order.instrument, c.instrument);
    EXPECT_EQ(+t.order.key.index, c.target);
    EXPECT_EQ(std::memcmp(t.order.key.code, codes[c.target].code, sizeof t.order.key.code), 0);
    // Unlike the reverse, a roll turns the direction round: selling closed a long position, so
    // buying opens it again in the target contract.
    EXPECT_EQ(+t.order.flags, 0);  // a buy that opens
    // Here followUp is the index of the new trigger, not of an order; 0 is a real index.
    EXPECT_EQ(+store.m_arrOrder[0].followUp, 0);
  }
  g_pQhCodes = savedCodes;
  g_pQhContracts = savedContracts;
  g_nQhCodes = savedCount;
}

}  // namespace
