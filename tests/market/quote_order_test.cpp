/*
 * Runs SendQuoteToOrderEntry against a generated market and records what it hands out through the
 * order-entry hooks. The hooks read and fill file-level globals, so a test sets the globals, calls
 * the function and then looks at the recorded orders or quote requests. SetUp puts the globals
 * back and installs the hooks once the base fixture has built the market; TearDown takes the hooks
 * out before the market goes.
 */
#include "market/quote_order.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "report_market_fixture.h"

namespace {

std::vector<ST_QuoteOrder> g_orders;
std::vector<ST_ContractKey> g_quoteRequests;
bool g_panel = true;
bool g_extreme = false;
bool g_hedge = false;

class QuoteOrder : public ReportMarketTest {
 protected:
  void SetUp() override {
    ReportMarketTest::SetUp();
    g_orders.clear();
    g_quoteRequests.clear();
    g_panel = true;
    g_extreme = g_hedge = false;
    g_byQuickOrderMode = 1;
    // The lambdas capture nothing and read the globals when called, so a test can change the
    // panel, extreme or hedge answer between two calls without installing the hooks again.
    g_orderEntryHooks = {[] { return g_panel; },
                         [](bool* extreme, int* offset, bool* hedge) {
                           *extreme = g_extreme;
                           *offset = 2;
                           *hedge = g_hedge;
                         },
                         [](const ST_QuoteOrder& o) { g_orders.push_back(o); },
                         [](const ST_ContractKey& k) { g_quoteRequests.push_back(k); }};
    std::strcpy(market_->contracts[1].instrumentId, "cu2602");
    // Row 1 is a futures contract and row 6 the option, which follows the six default futures.
    // Words 17 and 11 are the opposite prices of a buy and a sell, words 6 and 7 the day's high
    // and low.
    for (int i : {1, 6}) {
      ST_QhHq& q = market_->qhHq[static_cast<size_t>(i)];
      q.SetWord(6, 71000);
      q.SetWord(7, 69000);
      q.SetWord(11, 69900);
      q.SetWord(17, 70100);
    }
  }
  void TearDown() override {
    g_orderEntryHooks = {};
    g_byQuickOrderMode = 0;
    ReportMarketTest::TearDown();
  }
  ST_ContractKey Key(int index) const {
    ST_BlkItem row = market_->QhRow(index);
    ST_ContractKey key;
    // Takes the leading bytes of the row, so ST_BlkItem must begin with the layout of
    // ST_ContractKey.
    std::memcpy(&key, &row, sizeof key);
    return key;
  }
};

// The price is the opposite best price, or the day's extreme when the quick-order bar asks for it
// and the quote has one; the quick-order bar's choices go along.
TEST_F(QuoteOrder, AFuturesQuoteOpensTheOrderEntryAtTheOppositeBestOrTheExtremePrice) {
  struct Case {
    int side;
    bool extreme;
    int32_t high;
    int32_t want;
  };
  const Case cases[] = {
      {0, false, 71000, 70100}, {1, false, 71000, 69900}, {0, true, 71000, 71000},
      {1, true, 71000, 69000},  {0, true, 0, 70100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side * 10 + c.extreme);
    g_orders.clear();
    g_extreme = c.extreme;
    // Written for each case because the last one sets the high to 0: a buy that asks for the
    // extreme then falls back to 70100.
    market_->qhHq[1].SetWord(6, c.high);
    ST_ContractKey key = Key(1);
    SendQuoteToOrderEntry(c.side, &key, 3);
    ASSERT_EQ(g_orders.size(), 1u);
    const ST_QuoteOrder& o = g_orders[0];
    EXPECT_EQ(o.price, c.want);
    EXPECT_EQ(o.side, c.side);
    EXPECT_STREQ(o.instrument, "cu2602");
    EXPECT_EQ(o.quantity, 3);
    EXPECT_EQ(o.offset, 2);
    EXPECT_TRUE(o.speculation);
    EXPECT_EQ(std::memcmp(&o.key, &key, sizeof key), 0);
  }
}

// Nothing goes to the order entry for a stock, an index outside the table, quick orders switched
// off or no trade panel; an option without the opposite best price asks for a quote instead.
TEST_F(QuoteOrder, OnlyListedFuturesWithATradePanelReachTheOrderEntry) {
  ST_ContractKey stock{};
  ST_BlkItem row = market_->ZqRow(market_->FirstShA());
  std::memcpy(&stock, &row, sizeof stock);
  ST_ContractKey outside = Key(1);
  // One past the last row: the table holds indexes 0 to 6, so this is 7.
  outside.index = static_cast<int16_t>(g_nQhCodes);
  ST_ContractKey futures = Key(1);
  SendQuoteToOrderEntry(0, &stock, 1);
  SendQuoteToOrderEntry(0, &outside, 1);
  SendQuoteToOrderEntry(0, nullptr, 1);
  g_byQuickOrderMode = 3;
  SendQuoteToOrderEntry(0, &futures, 1);
  g_byQuickOrderMode = 1;
  g_panel = false;
  SendQuoteToOrderEntry(0, &futures, 1);
  EXPECT_TRUE(g_orders.empty());

  g_panel = true;
  const int option = static_cast<int>(market_->qh.size()) - 1;
  // Without word 17 a buy has no opposite price, while word 11 still holds 69900 from SetUp for
  // the sell below.
  market_->qhHq[static_cast<size_t>(option)].SetWord(17, 0);
  ST_ContractKey optionKey = Key(option);
  SendQuoteToOrderEntry(0, &optionKey, 1);
  EXPECT_TRUE(g_orders.empty());
  ASSERT_EQ(g_quoteRequests.size(), 1u);
  SendQuoteToOrderEntry(1, &optionKey, 1);
  EXPECT_EQ(g_orders.size(), 1u) << "a sell still has the best bid";
}

}  // namespace
