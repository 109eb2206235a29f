// A CTP account's own positions and funds between the front's queries: margins frozen and given
// back, fills opening and closing today's and older hands, each once.
#include <gtest/gtest.h>

#include <cstring>

#include "trade/session/sfit_book.h"

namespace {

bool AnyContract(char, const char*, SfitContract* out) {
  *out = {};
  out->multiplier = 10;
  return true;
}

class SfitBookkeeping : public ::testing::Test {
 protected:
  SfitBookkeeping() : book_(&store_, &AnyContract) {
    ST_TradeAccount a;
    a.accountId = 3;
    a.brokerType = BROKER_CTP;
    a.funds.available = 100000;
    a.funds.equity = 100000;
    a.marginRatios = new CMarginRatioArray;
    for (char market : {'0', '1'}) {
      ST_MarginRatio r;
      r.key.market = static_cast<uint8_t>(market);
      std::memcpy(r.key.code, "XX01", 4);
      r.ratio = 0.1;
      a.marginRatios->Add(r);
    }
    store_.AddAccount(a);
  }
  ST_TradeAccount& Account() { return store_.m_arrAccount[0]; }
  int Order(char exchange, uint8_t flags, double price, int qty, char status) {
    ST_WtOrder o;
    o.accountId = 3;
    o.key.market = static_cast<uint8_t>(exchange);
    std::memcpy(o.key.code, "XX01", 4);
    o.exchange = exchange;
    std::strcpy(o.instrument, "xx2601");
    o.flags = flags;
    o.price = price;
    o.fillPrice = price;
    o.qty = qty;
    o.status = status;
    return store_.AddOrder(o);
  }
  void Position(char exchange, int longQty, int today) {
    ST_CcPosition p;
    p.accountId = 3;
    p.key.market = static_cast<uint8_t>(exchange);
    std::memcpy(p.key.code, "XX01", 4);
    p.exchange = exchange;
    p.longQty = longQty;
    p.longToday = today;
    p.longHoldAvg = 100;
    p.longOldHoldAvg = 90;
    p.longTodayOpenAvg = 110;
    p.longFrozen = 3;
    p.longTodayFrozen = 3;
    store_.AddPosition(p);
  }
  CTradeStore store_;
  SfitBook book_;
};

TEST_F(SfitBookkeeping, ClosingThreeOfFiveTakesTodaysHandsFirstExceptOnTheCloseTodayExchanges) {
  const struct {
    const char* name;
    char exchange;
    int longLeft, todayLeft;
    double profit;
  } cases[] = {
      // SHFE: a plain close takes older hands only, priced against the older holding average.
      {"SHFE close", '0', 2, 2, 3 * 10 * (120 - 90)},
      // DCE: today's two hands first, at today's open average, then one older hand.
      {"DCE close", '1', 2, 0, 2 * 10 * (120 - 110) + 1 * 10 * (120 - 90)},
  };
  for (const auto& c : cases) {
    store_.m_arrPosition.RemoveAll();
    store_.m_arrOrder.RemoveAll();
    Account().funds = ST_GwFundsRec{};
    Account().funds.margin = 5000;
    Position(c.exchange, 5, 2);
    const int order = Order(c.exchange, WT_SELL | WT_CLOSE, 120, 3, WT_ST_FILLED);
    EXPECT_EQ(book_.UpdateOrderFromSfit(3, order, 3) & SFIT_BOOK_CLAMPED, 0) << c.name;
    const ST_CcPosition& p = store_.m_arrPosition[0];
    EXPECT_EQ(+p.longQty, c.longLeft) << c.name;
    EXPECT_EQ(+p.longToday, c.todayLeft) << c.name;
    EXPECT_EQ(+p.longFrozen, 0) << c.name;
    const double released = 3 * 10 * 100 * 0.1;
    EXPECT_DOUBLE_EQ(Account().funds.closeProfit, c.profit) << c.name;
    EXPECT_DOUBLE_EQ(Account().funds.available, c.profit + released) << c.name;
    EXPECT_DOUBLE_EQ(Account().funds.margin, 5000 - released) << c.name;
  }
}

TEST_F(SfitBookkeeping, AnOpeningOrderFreezesItsMarginOnceGivesBackTheRestAndItsFillOpens) {
  const int order = Order('1', 0, 100, 2, WT_ST_QUEUED);
  book_.UpdateOrderFromSfit(3, order, 0);
  book_.UpdateOrderFromSfit(3, order, 0);  // a repeated return freezes nothing more
  EXPECT_DOUBLE_EQ(store_.m_arrOrder[order].frozenMargin, 10 * 2 * 0.1 * 100);
  EXPECT_DOUBLE_EQ(Account().funds.available, 100000 - 200);
  EXPECT_DOUBLE_EQ(Account().funds.frozenMargin, 200);
  // One hand fills: a position opens with its share of the margin in use.
  store_.m_arrOrder[order].filledQty = 1;
  store_.m_arrOrder[order].fillPrice = 101;
  book_.UpdateOrderFromSfit(3, order, 1);
  ASSERT_EQ(store_.m_arrPosition.GetSize(), 1);
  EXPECT_EQ(+store_.m_arrPosition[0].longQty, 1);
  EXPECT_EQ(+store_.m_arrPosition[0].longToday, 1);
  EXPECT_DOUBLE_EQ(store_.m_arrPosition[0].longHoldAvg, 101);
  EXPECT_DOUBLE_EQ(Account().funds.margin, 100);
  EXPECT_DOUBLE_EQ(Account().funds.frozenMargin, 100);
  // The rest is cancelled: its frozen margin goes back, once.
  store_.m_arrOrder[order].status = WT_ST_PART_CANCELLED;
  book_.UpdateOrderFromSfit(3, order, 0);
  book_.UpdateOrderFromSfit(3, order, 0);
  EXPECT_DOUBLE_EQ(Account().funds.frozenMargin, 0);
  EXPECT_DOUBLE_EQ(Account().funds.available, 100000 - 100);
}

TEST_F(SfitBookkeeping, WhatCannotBeKeptLocallyIsLeftToTheQueries) {
  const int close = Order('1', WT_CLOSE, 100, 1, WT_ST_QUEUED);    // no position to close
  const int market = Order('1', 0, 0, 1, WT_ST_QUEUED);           // no price to freeze at
  const int other = Order('2', 0, 100, 1, WT_ST_QUEUED);          // no margin ratio
  EXPECT_EQ(book_.UpdateOrderFromSfit(3, close, 0), SFIT_BOOK_CLAMPED | SFIT_BOOK_ASK_FUNDS);
  EXPECT_EQ(book_.UpdateOrderFromSfit(3, market, 0), SFIT_BOOK_ASK_FUNDS);
  EXPECT_EQ(book_.UpdateOrderFromSfit(3, other, 0), SFIT_BOOK_CLAMPED | SFIT_BOOK_ASK_FUNDS);
  EXPECT_EQ(book_.UpdateOrderFromSfit(9, close, 0), SFIT_BOOK_CLAMPED | SFIT_BOOK_ASK_FUNDS);
  EXPECT_DOUBLE_EQ(Account().funds.available, 100000);
}

}  // namespace
