// The peers' matching engine: one table of orders against the default quotes (fills up to the
// opposite volume, FAK, FOK, market orders per exchange, every refusal), closes per exchange, the
// price-time queue of a market step, and funds at each contract's multiplier.
#include "sim/order_matching.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/day_state.h"

namespace {

using sim::Offset;
using sim::OrderRequest;
using sim::TimeCondition;

class Engine : public ::testing::Test {
 protected:
  static constexpr double kBalance = 1e8;
  Engine() : quotes(sim::DefaultGatewayQuotes()), book(&quotes, kBalance, &orderNo, &tradeNo) {}

  OrderRequest Request(char exchange, const char* instrument, bool sell, double price, int32_t qty,
                       Offset offset = Offset::Open, TimeCondition tc = TimeCondition::Day) {
    OrderRequest r;
    r.exchange = exchange;
    r.instrument = instrument;
    r.sell = sell;
    r.price = price;
    r.quantity = qty;
    r.offset = offset;
    r.condition = tc;
    return r;
  }
  // The refusal, or "" with the order's state and filled hands as "a0", "c2" ...
  std::string Place(const OrderRequest& r) {
    int32_t no = 0;
    sim::EngineEvents events;
    if (auto why = book.Insert(r, &no, &events)) return *why;
    const sim::EngineOrder* o = book.Order(no);
    return std::string(1, o->state) + std::to_string(o->filled);
  }

  int32_t orderNo = 1, tradeNo = 1;
  sim::QuoteTable quotes;
  sim::OrderBook book;
};

TEST_F(Engine, OrdersFillRestOrAreRefusedWithTheirReason) {
  sim::GatewayQuote thin = *quotes.Find('1', "m2605");
  thin.askVolume = 3;
  quotes.Set(thin);
  const struct {
    const char* name;
    OrderRequest request;
    std::string expect;
  } cases[] = {
      {"crossing the ask fills", Request('0', "cu2601", false, 72010, 2), "c2"},
      {"below the ask rests", Request('0', "cu2601", false, 71000, 1), "a0"},
      {"more than the ask's volume fills in part", Request('1', "m2605", false, 2801, 5), "p3"},
      {"FAK once the volume is taken", Request('1', "m2605", false, 2801, 5, Offset::Open, TimeCondition::Fak), "d0"},
      {"FOK beyond the volume fills nothing", Request('0', "cu2601", false, 72010, 200, Offset::Open, TimeCondition::Fok),
       "d0"},
      {"FOK within the volume fills whole", Request('0', "cu2601", false, 72010, 3, Offset::Open, TimeCondition::Fok),
       "c3"},
      {"price 0 on DCE at the opposite price", Request('1', "m2605", true, 0, 1), "c1"},
      {"price 0 on SHFE", Request('0', "cu2601", true, 0, 1), "该交易所不支持市价委托"},
      {"price 0 on INE", Request('3', "sc2602", true, 0, 1), "该交易所不支持市价委托"},
      {"unknown contract", Request('0', "zz9999", false, 100, 1), "合约代码错误"},
      {"no hands", Request('0', "cu2601", false, 72010, 0), "委托数量错误"},
      {"1000 hands is the most", Request('2', "SR601", false, 5000, 1000), "a0"},
      {"1001 hands", Request('2', "SR601", false, 5000, 1001), "委托数量错误"},
      {"off the tick", Request('0', "cu2601", false, 72005, 1), "委托价格不是最小变动价位的整数倍"},
      {"above the upper limit", Request('5', "IF2601", false, 4200.0, 1), "委托价格超出涨跌停板"},
      {"closing more than held", Request('2', "SR601", true, 5500, 1, Offset::Close), "可平仓位不足"},
      {"funds short", Request('5', "IF2601", false, 3800.2, 900), "可用资金不足"},
  };
  for (const auto& c : cases) EXPECT_EQ(Place(c.request), c.expect) << c.name;
}

// SHFE closes today's hands only when told to; DCE takes today's first, as either close.
TEST_F(Engine, ClosesTakeTheHandsTheirExchangeNames) {
  book.Seed(*quotes.Find('0', "cu2601"), false, 3, false, 71000);
  book.Seed(*quotes.Find('1', "m2605"), false, 3, false, 2700);
  ASSERT_EQ(Place(Request('0', "cu2601", false, 72010, 2)), "c2");
  ASSERT_EQ(Place(Request('1', "m2605", false, 2801, 2)), "c2");
  const struct {
    OrderRequest request;
    std::string expect;
  } cases[] = {
      {Request('0', "cu2601", true, 72000, 3, Offset::CloseToday), "可平仓位不足"},
      {Request('0', "cu2601", true, 72000, 2, Offset::CloseToday), "c2"},
      {Request('0', "cu2601", true, 72000, 4, Offset::Close), "可平仓位不足"},
      {Request('0', "cu2601", true, 72000, 3, Offset::Close), "c3"},
      {Request('1', "m2605", true, 2800, 5, Offset::Close), "c5"},
  };
  for (const auto& c : cases) EXPECT_EQ(Place(c.request), c.expect) << c.request.instrument << c.request.quantity;
  for (const sim::EnginePosition& p : book.Positions()) EXPECT_EQ(p.position, 0) << p.instrument;
  // cu: 2 x (72000 - 72010) x 5 + 3 x (72000 - 71000) x 5; m: 2 today at 2801 and 3 older at 2700.
  const double cu = 2 * (72000 - 72010) * 5.0 + 3 * (72000 - 71000) * 5.0;
  const double m = ((2800 - (2 * 2801 + 3 * 2700) / 5.0) * 5) * 10;
  EXPECT_NEAR(book.Funds().closeProfit, cu + m, 1e-6);
}

TEST_F(Engine, AMarketStepFillsTheBestPriceFirstThenTheEarliest) {
  int32_t no[3];
  sim::EngineEvents events;
  ASSERT_FALSE(book.Insert(Request('0', "cu2601", false, 71990, 1), &no[0], &events));
  ASSERT_FALSE(book.Insert(Request('0', "cu2601", false, 71980, 1), &no[1], &events));
  ASSERT_FALSE(book.Insert(Request('0', "cu2601", false, 71990, 1), &no[2], &events));
  sim::GatewayQuote q = *quotes.Find('0', "cu2601");
  q.bid = 71970;
  q.ask = 71980;
  q.askVolume = 2;
  quotes.Set(q);
  book.Step(&events);
  EXPECT_EQ(book.Order(no[0])->state, sim::kFilled);
  EXPECT_EQ(book.Order(no[2])->state, sim::kFilled);
  EXPECT_EQ(book.Order(no[1])->state, sim::kWorking);
  EXPECT_DOUBLE_EQ(book.Order(no[0])->lastFillPrice, 71980);
  // A cancel ends what works; a filled order cannot be cancelled.
  EXPECT_FALSE(book.Cancel(no[1], &events));
  EXPECT_EQ(book.Order(no[1])->state, sim::kCancelled);
  EXPECT_EQ(book.Cancel(no[0], &events).value_or(""), "撤单失败: 委托不可撤");
}

TEST_F(Engine, MarginAndProfitsFollowEachContractsMultiplier) {
  ASSERT_EQ(Place(Request('5', "IF2601", false, 3800.2, 2)), "c2");
  const sim::EngineFunds f = book.Funds();
  EXPECT_NEAR(f.margin, 2 * 3800.2 * 300 * 0.1, 1e-6);
  EXPECT_NEAR(f.positionProfit, 2 * (3800.0 - 3800.2) * 300, 1e-6);
  EXPECT_NEAR(f.available, kBalance + f.positionProfit - f.margin, 1e-6);
  EXPECT_EQ(book.MaxOpenHands(*quotes.Find('5', "IF2601"), 3800.2),
            static_cast<int32_t>(f.available / (3800.2 * 300 * 0.1)));
}

}  // namespace

namespace {

// Every exchange contract of the market trades within its day's limits at its exchange's margin,
// and the hands it can open follow the funds, the price, the multiplier and that margin.
TEST(MarketQuotesTest, ContractsCarryLimitsAndTheirExchangesMarginAndOpenableHandsFollowThem) {
  CSimMarket market(1, 20261218, 1797561000);
  const std::vector<sim::GatewayQuote> quotes = sim::MarketQuotes(market);
  ASSERT_FALSE(quotes.empty());
  for (const sim::GatewayQuote& q : quotes) {
    EXPECT_GT(q.upperLimit, q.ask) << q.instrument;
    EXPECT_GT(q.lowerLimit, 0) << q.instrument;
    EXPECT_LT(q.lowerLimit, q.bid) << q.instrument;
    EXPECT_DOUBLE_EQ(q.marginRatio, sim::ExchangeMarginRatio(q.exchange));
  }
  EXPECT_LT(sim::ExchangeMarginRatio('2'), sim::ExchangeMarginRatio('5'));
  const sim::QuoteTable table(quotes);
  int32_t orderNo = 1, tradeNo = 1;
  sim::OrderBook book(&table, 1000000, &orderNo, &tradeNo);
  const sim::GatewayQuote& q = quotes.front();
  const double perHand = q.ask * q.multiplier * q.marginRatio;
  EXPECT_EQ(book.MaxOpenHands(q, q.ask), static_cast<int32_t>(book.Funds().available / perHand));
}

// A book's day goes into the state file's bytes and comes back whole; a damaged image changes
// nothing.
TEST_F(Engine, ADaysBookComesBackWholeAndADamagedImageIsRefused) {
  ASSERT_EQ(Place(Request('0', "cu2601", false, 72010, 2)), "c2");
  ASSERT_EQ(Place(Request('1', "m2605", false, 2790, 3)), "a0");
  ASSERT_EQ(Place(Request('0', "cu2601", true, 72000, 1, Offset::CloseToday)), "c1");
  sim::StateWriter out;
  book.Save(out);
  sim::OrderBook again(&quotes, 0, &orderNo, &tradeNo);
  sim::StateReader in(out.bytes.data(), out.bytes.size());
  ASSERT_TRUE(again.Load(in));
  EXPECT_TRUE(in.AtEnd());
  ASSERT_EQ(again.Orders().size(), book.Orders().size());
  for (size_t i = 0; i < book.Orders().size(); ++i) {
    EXPECT_EQ(again.Orders()[i].orderNo, book.Orders()[i].orderNo);
    EXPECT_EQ(again.Orders()[i].state, book.Orders()[i].state);
    EXPECT_EQ(again.Orders()[i].request.instrument, book.Orders()[i].request.instrument);
  }
  EXPECT_EQ(again.Fills().size(), book.Fills().size());
  ASSERT_EQ(again.Positions().size(), book.Positions().size());
  EXPECT_EQ(again.Positions()[0].position, book.Positions()[0].position);
  EXPECT_DOUBLE_EQ(again.Funds().closeProfit, book.Funds().closeProfit);
  EXPECT_DOUBLE_EQ(again.Funds().available, book.Funds().available);
  // The resting order still works: a market step fills it in the restored book.
  quotes.Set({'1', "m2605", 2780, 2790, 1, 10});
  sim::EngineEvents events;
  again.Step(&events);
  EXPECT_EQ(again.Orders()[1].state, sim::kFilled);
  // Every cut of the image, and counts that claim more than it holds, leave a book as it was.
  for (size_t n = 0; n < out.bytes.size(); ++n) {
    sim::OrderBook cut(&quotes, 5, &orderNo, &tradeNo);
    sim::StateReader r(out.bytes.data(), n);
    EXPECT_FALSE(cut.Load(r)) << n;
    EXPECT_TRUE(cut.Orders().empty());
    EXPECT_DOUBLE_EQ(cut.Funds().balance, 5);
  }
  std::vector<uint8_t> hostile = out.bytes;
  const uint32_t huge = 0xFFFFFFFF;
  std::memcpy(hostile.data() + 24, &huge, sizeof huge);  // the order count
  sim::OrderBook bad(&quotes, 5, &orderNo, &tradeNo);
  sim::StateReader r(hostile.data(), hostile.size());
  EXPECT_FALSE(bad.Load(r));
}

}  // namespace
