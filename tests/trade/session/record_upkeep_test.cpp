// The records' upkeep: unconfirmed orders, cancel-all by batch and group, order copies and the
// protective orders that follow their positions.
#include "trade/session/record_upkeep.h"

#include <gtest/gtest.h>

#include <cstring>

#include "trade/session/exchange_status.h"

namespace {

class RecordUpkeep : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
    for (uint16_t id : {7, 8}) {
      ST_TradeAccount a;
      a.accountId = id;
      a.group = static_cast<int16_t>(id == 7 ? 1 : 2);
      store.AddAccount(a);
    }
  }
  void TearDown() override { std::memset(g_abExchangeState, 0, sizeof g_abExchangeState); }

  int Add(uint16_t account, char status, int32_t orderNo, int32_t batch = 0) {
    ST_WtOrder o;
    o.accountId = account;
    o.exchange = '0';
    std::strcpy(o.instrument, "cu2601");
    o.qty = 2;
    o.status = status;
    o.orderNo = orderNo;
    o.batchNo = batch;
    return store.AddOrder(o);
  }

  CTradeStore store;
  OrderDeskListener quiet;
  COrderDesk desk{&store, &quiet};
};

TEST_F(RecordUpkeep, AnOrderUnansweredForMoreThanTenSecondsTurnsUnconfirmedOnce) {
  const int late = Add(7, WT_ST_SENT, 0);
  const int numbered = Add(7, WT_ST_SENT, 1001);
  const int young = Add(7, WT_ST_SENT, 0);
  store.m_arrOrder[late].statusTime = 1000;
  store.m_arrOrder[numbered].statusTime = 1000;
  store.m_arrOrder[young].statusTime = 1001;
  EXPECT_TRUE(MarkUnconfirmedOrders(store, 1010).empty());
  const std::vector<std::string> lines = MarkUnconfirmedOrders(store, 1011);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("委托超过10秒未确认: cu2601", 0), 0u) << lines[0];
  EXPECT_EQ(+store.m_arrOrder[late].status, WT_ST_UNCONFIRMED);
  EXPECT_EQ(+store.m_arrOrder[numbered].status, WT_ST_SENT);
  EXPECT_EQ(+store.m_arrOrder[young].status, WT_ST_SENT);
  EXPECT_EQ(MarkUnconfirmedOrders(store, 1012).size(), 1u);  // the young one, now late
  EXPECT_TRUE(MarkUnconfirmedOrders(store, 1100).empty());
}

TEST_F(RecordUpkeep, CancelAllTakesItsBatchOrGroupAndCancelsParkedOrdersLocally) {
  // The exchange is closed: a cancel that goes out is held ('h'), which shows which were asked.
  g_abExchangeState[0] = 9;
  const struct {
    const char* name;
    int16_t group;
    int32_t batch;
    char held[5];  // per order below: 'h' held cancel, 'k' cancelled locally, '-' untouched
  } cases[] = {
      {"all", 0, 0, "hk-h"},
      {"batch 5", 0, 5, "hk--"},
      {"group 2", 2, 0, "---h"},
      {"batch 5 of group 2", 2, 5, "----"},
  };
  for (const auto& c : cases) {
    store.m_arrOrder.RemoveAll();
    Add(7, WT_ST_QUEUED, 1001, 5);
    Add(7, WT_ST_PARKED, 0, 5);
    Add(7, WT_ST_FILLED, 1003, 5);
    Add(8, WT_ST_PART_FILLED, 1004, 6);
    CancelAllOrders(store, desk, c.group, c.batch);
    for (int i = 0; i < 4; ++i) {
      const ST_WtOrder& o = store.m_arrOrder[i];
      const char seen = o.cancelStatus == WT_CANCEL_HELD ? 'h' : o.status == WT_ST_CANCELLED_UNREPORTED ? 'k' : '-';
      EXPECT_EQ(seen, c.held[i]) << c.name << " order " << i;
    }
  }
}

TEST_F(RecordUpkeep, AnOrderCopyIsANewOrderOfItsOwn) {
  g_abExchangeState[0] = 5;  // parked: nothing needs a link
  ST_WtOrder image;
  image.accountId = 7;
  image.exchange = '0';
  std::strcpy(image.instrument, "cu2601");
  image.qty = 3;
  image.price = 72000;
  image.orderNo = 1234;
  image.filledQty = 2;
  image.status = WT_ST_PART_FILLED;
  image.followUp = 4;
  image.flagsB = WT_B_FIRST_REPORT;
  const int at = SendOrderCopy(store, desk, image, store.m_arrAccount[0]);
  ASSERT_EQ(at, 0);
  const ST_WtOrder& o = store.m_arrOrder[at];
  EXPECT_EQ(+o.status, WT_ST_PARKED);
  EXPECT_EQ(+o.orderNo, 0);
  EXPECT_EQ(+o.filledQty, 0);
  EXPECT_EQ(+o.followUp, -1);
  EXPECT_EQ(+o.flagsB, 0);
  EXPECT_EQ(+o.qty, 3);
  EXPECT_DOUBLE_EQ(o.price, 72000);
}

TEST_F(RecordUpkeep, ProtectiveOrdersTakeTheHandsOfTheirSideOrEndWhenItStaysMissing) {
  ST_CcPosition p;
  p.accountId = 7;
  p.key.market = '0';
  std::memcpy(p.key.code, "CU01", 4);
  p.longQty = 5;
  p.longToday = 2;
  store.AddPosition(p);
  auto trigger = [&](uint8_t flags, uint8_t conditions, int32_t created) {
    ST_CfTrigger t{};
    t.order.accountId = 7;
    t.order.key = p.key;
    t.order.flags = flags;
    t.order.conditions = conditions;
    t.mode = TRIG_MODE_POSITION_EXIT;
    t.createTime = created;
    return store.AddTrigger(t);
  };
  const int guardsLong = trigger(0, TRIG_STOP_LOSS, 100);
  const int shortMissing = trigger(WT_SELL, TRIG_TAKE_PROFIT, 100);
  const int noExits = trigger(0, TRIG_PRICE, 100);
  RelinkPositionTriggers(store, 7, 110);
  EXPECT_EQ(+store.m_arrTrigger[guardsLong].order.sendTime, 5);
  EXPECT_EQ(+store.m_arrTrigger[guardsLong].order.cancelTime, 2);
  EXPECT_EQ(+store.m_arrPosition[0].longTrigger, guardsLong + 1);
  EXPECT_EQ(+store.m_arrTrigger[noExits].order.sendTime, 0);
  // The short side is missing from 110 on: it ends once that lasts more than 9 s.
  const struct {
    int32_t now;
    uint8_t ended;
  } passes[] = {{110, 0}, {119, 0}, {120, 0x40}};
  for (const auto& pass : passes) {
    RelinkPositionTriggers(store, 7, pass.now);
    EXPECT_EQ(store.m_arrTrigger[shortMissing].state & 0x40, pass.ended) << pass.now;
  }
  EXPECT_EQ(store.m_arrTrigger[guardsLong].state & 0x40, 0);
  RelinkPositionTriggers(store, 8, 500);  // another account's relink ends nothing here
  EXPECT_EQ(store.m_arrTrigger[guardsLong].state & 0x40, 0);
}

// An old stop whose position leaves the list for a moment (a positions answer refilling it, a new
// login) stays: the grace counts from when the position went, not from the stop's creation.
TEST_F(RecordUpkeep, AnOldProtectiveOrderSurvivesItsPositionMissingForAMoment) {
  ST_CfTrigger t{};
  t.order.accountId = 7;
  t.order.key.market = '0';
  std::memcpy(t.order.key.code, "CU01", 4);
  t.order.conditions = TRIG_STOP_LOSS;
  t.mode = TRIG_MODE_POSITION_EXIT;
  t.createTime = 100;
  const int stop = store.AddTrigger(t);
  RelinkPositionTriggers(store, 7, 5000);  // the list is being refilled: no position yet
  EXPECT_EQ(store.m_arrTrigger[stop].state & 0x40, 0);
  ST_CcPosition p;
  p.accountId = 7;
  p.key = t.order.key;
  p.longQty = 3;
  store.AddPosition(p);
  RelinkPositionTriggers(store, 7, 5002);
  EXPECT_EQ(+store.m_arrTrigger[stop].order.sendTime, 3);
  store.m_arrPosition.RemoveAll();
  RelinkPositionTriggers(store, 7, 6000);  // gone again, much later: a fresh count
  RelinkPositionTriggers(store, 7, 6005);
  EXPECT_EQ(store.m_arrTrigger[stop].state & 0x40, 0);
  RelinkPositionTriggers(store, 7, 6010);
  EXPECT_EQ(store.m_arrTrigger[stop].state & 0x40, 0x40);
}

}  // namespace
