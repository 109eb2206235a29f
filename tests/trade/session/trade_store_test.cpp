// The one trade store: positions stay ordered by slot, and the CTP lookups find orders and fills
// again after records were removed or loaded (loaded fills keep no TradeID text).
#include "trade/session/trade_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

namespace {

TEST(TradeStore, InsertedPositionsStayOrderedBySlot) {
  CTradeStore store;
  for (uint16_t slot : {2, 0, 1, 2, 0}) {
    CSingleLock lock(&store.m_mutexPosition, TRUE);
    store.InsertPosition(slot)->slot = slot;
  }
  ASSERT_EQ(store.m_arrPosition.GetSize(), 5);
  EXPECT_EQ(store.m_nPositionCount, 5);
  for (int i = 1; i < store.m_arrPosition.GetSize(); ++i)
    EXPECT_LE(+store.m_arrPosition[i - 1].slot, +store.m_arrPosition[i].slot) << i;
}

ST_WtOrder CtpOrder(int32_t ref) {
  ST_WtOrder o;
  o.accountId = 3;
  o.orderRef = ref;
  o.frontId = 1;
  o.sessionId = 5;
  return o;
}

TEST(TradeStore, OrdersAreFoundAgainAfterOneIsRemoved) {
  CTradeStore store;
  for (int32_t ref : {10, 11, 12}) store.AddOrder(CtpOrder(ref));
  // A gateway order carries no front or session and stays out of the lookup.
  ST_WtOrder gateway;
  gateway.accountId = 3;
  gateway.orderRef = 11;
  store.AddOrder(gateway);
  CSingleLock lock(&store.m_mutexOrder, TRUE);
  store.RemoveOrder(0);
  EXPECT_EQ(store.FindCtpOrder(3, 10, 1, 5), -1);
  EXPECT_EQ(store.FindCtpOrder(3, 11, 1, 5), 0);
  EXPECT_EQ(store.FindCtpOrder(3, 12, 1, 5), 1);
  EXPECT_EQ(store.FindCtpOrder(3, 11, 0, 0), -1);
}

TEST(TradeStore, ALoadedFillIsFoundByItsNumbersAndThenByItsTradeId) {
  CTradeStore store;
  ST_CjTrade fill;
  fill.accountId = 3;
  fill.exchange = '0';
  fill.tradeNo = 345678901;
  fill.orderNo = 7;
  // As a day file leaves it: the records without their TradeID texts.
  store.m_arrTrade.Add(fill);
  store.RebuildCtpIndexes();
  CSingleLock lock(&store.m_mutexTrade, TRUE);
  const struct {
    const char* tradeId;
    int32_t orderNo;
    int found;
  } cases[] = {
      {"12345678901", 7, 0},   // the replay after a restart: the loaded fill, not a second one
      {"12345678901", 8, 0},   // now known by its whole TradeID
      {"22345678901", 7, -1},  // another fill with the same 32-bit number
  };
  for (const auto& c : cases) {
    const int at = store.FindCtpTrade(3, '0', c.tradeId, fill.tradeNo, c.orderNo);
    EXPECT_EQ(at, c.found) << c.tradeId << " " << c.orderNo;
    if (c.found >= 0) store.PutCtpTrade(at, fill, c.tradeId);
  }
  EXPECT_EQ(store.m_arrTrade.GetSize(), 1);
}

// Each fill answers to its own account, exchange and whole TradeID, however long, and to nothing
// else: an id of one letter, the usual right-aligned twelve, the front's longest, ids longer than
// any the front sends that differ only at their end.
TEST(TradeStore, FillsAreFoundByTheirWholeTradeIdUnderTheirAccountAndExchange) {
  CTradeStore store;
  const std::string longId(60, '7');
  const std::string ids[] = {"1", "      123456", "ABCDEFGHIJ0123456789", longId, longId + "8", longId + "9"};
  CSingleLock lock(&store.m_mutexTrade, TRUE);
  for (size_t i = 0; i < std::size(ids); ++i) {
    ST_CjTrade fill;
    fill.accountId = 3;
    fill.exchange = '0';
    fill.tradeNo = 100 + static_cast<int32_t>(i);
    ASSERT_EQ(store.PutCtpTrade(-1, fill, ids[i]), static_cast<int>(i));
  }
  const struct {
    uint16_t account;
    char exchange;
    std::string tradeId;
    int found;
  } cases[] = {
      {3, '0', "1", 0},          {3, '0', "      123456", 1}, {3, '0', "ABCDEFGHIJ0123456789", 2},
      {3, '0', longId, 3},       {3, '0', longId + "9", 5},   {3, '0', "123456", -1},
      {3, '0', longId + "7", -1}, {4, '0', "1", -1},          {3, '1', "      123456", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(store.FindCtpTrade(c.account, c.exchange, c.tradeId, 0, 0), c.found)
        << c.account << c.exchange << " '" << c.tradeId << "'";
}

}  // namespace
