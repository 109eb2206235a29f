// Closable hands per back end, the self-kept gateway positions rebuilt from the day's trades, and
// position profits at a price.
#include "trade/session/closable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

ST_ContractKey Key(char market, const char* code) {
  ST_ContractKey k{};
  k.market = static_cast<uint8_t>(market);
  // Copies at most the size of the code field; a shorter code is followed by the zeros from the
  // initializer, so keys of the same contract compare equal as bytes.
  std::memcpy(k.code, code, std::min<size_t>(std::strlen(code), sizeof k.code));
  return k;
}

class Closable : public ::testing::Test {
 protected:
  ST_TradeAccount& Account(uint8_t brokerType) {
    ST_TradeAccount a;
    a.accountId = 3;
    a.brokerType = brokerType;
    store.AddAccount(a);
    return store.m_arrAccount[store.m_arrAccount.GetSize() - 1];
  }
  // Both averages are 100, so a position built from trades, at 110 by default, can be told from
  // one placed here.
  ST_CcPosition& Long(char exchange, const char* code, int32_t hands, int32_t today) {
    ST_CcPosition p;
    p.key = Key(exchange, code);
    p.accountId = 3;
    p.exchange = exchange;
    std::strcpy(p.instrument, code);
    p.longQty = hands;
    p.longToday = today;
    p.longOpenAvg = p.longHoldAvg = 100;
    store.AddPosition(p);
    return store.m_arrPosition[store.m_arrPosition.GetSize() - 1];
  }
  // The order is queued, so its hands are still held and count against what can be closed.
  void Close(char exchange, const char* code, uint8_t flags, int32_t qty) {
    ST_WtOrder o;
    o.accountId = 3;
    o.key = Key(exchange, code);
    o.exchange = exchange;
    o.flags = flags;
    o.qty = qty;
    o.status = WT_ST_QUEUED;
    store.AddOrder(o);
  }
  void Trade(char exchange, const char* code, uint8_t flags, int32_t qty, int32_t tradeNo, double price = 110) {
    ST_CjTrade t;
    t.accountId = 3;
    t.key = Key(exchange, code);
    t.exchange = exchange;
    std::strcpy(t.instrument, code);
    t.flags = flags;
    t.qty = qty;
    t.tradeNo = tradeNo;
    t.price = price;
    store.AddTrade(t);
  }
  CTradeStore store;
};

TEST_F(Closable, EachBackEndCountsItsClosableHands) {
  // SHFE, kept by the panel: 5 long, 2 of them today, 1 held by a pending close-today.
  {
    ST_TradeAccount& a = Account(0x21);
    Long('0', "cu2601", 5, 2);
    Close('0', "cu2601", WT_SELL | WT_CLOSE_TODAY, 1);
    // The pending order takes one hand from the total and one from today's: 5 - 1 is 4 and 2 - 1
    // is 1.
    const ST_ClosableQty q = GetClosableQty(store, a, Key('0', "cu2601"));
    EXPECT_EQ(q.longLots, 4);
    EXPECT_EQ(q.longToday, 1);
  }
  // DCE knows no close-today: today's closable is 0 whatever the today hands.
  {
    // Goes on with the account of the block above, so the same back end is asked about another
    // exchange.
    ST_TradeAccount& a = store.m_arrAccount[0];
    Long('1', "m2605", 3, 3);
    const ST_ClosableQty q = GetClosableQty(store, a, Key('1', "m2605"));
    EXPECT_EQ(q.longLots, 3);
    EXPECT_EQ(q.longToday, 0);
  }
}

TEST_F(Closable, ACtpPositionTakesOffItsFrozenHands) {
  ST_TradeAccount& a = Account(BROKER_CTP);
  ST_CcPosition& p = Long('0', "cu2601", 10, 0);
  p.longFrozen = 3;
  // Here the held hands come from the position's own longFrozen, 10 - 3, with no order in the
  // store.
  EXPECT_EQ(GetClosableQty(store, a, Key('0', "cu2601")).longLots, 7);
}

// GetClosableQty is no pure query: it first applies the account's new trades to the stored
// positions. Trade 10 opens two hands and so creates the position; trade 11 closes both and
// removes it.
TEST_F(Closable, TradesAreAppliedOnceAndAPositionClosedWholeGoes) {
  ST_TradeAccount& a = Account(0x21);
  Trade('0', "cu2601", 0, 2, 10);
  ST_ClosableQty q = GetClosableQty(store, a, Key('0', "cu2601"));
  ASSERT_EQ(store.m_arrPosition.GetSize(), 1);
  EXPECT_EQ(q.longLots, 2);
  EXPECT_EQ(q.longToday, 2);
  EXPECT_DOUBLE_EQ(+store.m_arrPosition[0].longOpenAvg, 110);
  // Asked again, trade 10 is not applied twice.
  q = GetClosableQty(store, a, Key('0', "cu2601"), &store.m_arrPosition[0]);
  EXPECT_EQ(q.longLots, 2);
  Trade('0', "cu2601", WT_SELL | WT_CLOSE_TODAY, 2, 11);
  // The position passed in is gone from the store after this call, so its address must not be used
  // again.
  q = GetClosableQty(store, a, Key('0', "cu2601"), &store.m_arrPosition[0]);
  EXPECT_EQ(q.longLots, 0);
  EXPECT_TRUE(store.m_arrPosition.IsEmpty());
}

TEST(PositionProfit, FollowsThePriceAndSaysWhetherItChanged) {
  ST_CcPosition p;
  p.longQty = 2;
  p.longHoldAvg = 100;
  p.longOpenAvg = 90;
  p.shortQty = 1;
  p.shortHoldAvg = 120;
  p.lastPrice = 110;
  // With 10 as the multiplier, the long mark profit is (110 - 100) * 2 * 10 = 200, the long float
  // profit measures from the opening average, (110 - 90) * 2 * 10 = 400, and the short side gains
  // (120 - 110) * 10 = 100.
  EXPECT_TRUE(CalcPositionProfit(p, 10));
  EXPECT_DOUBLE_EQ(+p.longMarkProfit, 200);
  EXPECT_DOUBLE_EQ(+p.longFloatProfit, 400);
  EXPECT_DOUBLE_EQ(+p.shortMarkProfit, 100);
  EXPECT_FALSE(CalcPositionProfit(p, 10));
  // A last price of 0 reports no change, although the price itself did change.
  p.lastPrice = 0;
  EXPECT_FALSE(CalcPositionProfit(p, 10));
}

}  // namespace
