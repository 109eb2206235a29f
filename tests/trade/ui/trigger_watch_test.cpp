// The monitors after a push decide again only the records whose quote words moved: a spread of
// contracts that did not move is left as it is, and a record of the moved contract fires at the
// push that crosses its price, once, its orders going out over a loopback link to the simulated
// gateway.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/code_tables.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"
#include "sim/gateway_server.h"
#include "trade/session/accounts.h"
#include "trade/session/exchange_status.h"
#include "trade/session/gateway_connection.h"
#include "trade/session/gateway_session.h"
#include "trade/ui/trade_bar.h"

namespace {

constexpr int kWaitMs = 5000;
constexpr int kContracts = 3;

// The gateway link's messages go to the account's session, its answers into the panel's records.
class LinkOwner : public CWnd, public GatewaySessionListener {
 public:
  explicit LinkOwner(CTradeBar& bar) : bar_(bar) {}
  int loggedIn = 0;
  int GwAccountCount() const override { return bar_.m_arrAccount.GetSize(); }
  ST_TradeAccount* GwAccountAt(int i) override { return &bar_.m_arrAccount[i]; }
  CTradeStore* GwStore() override { return &bar_; }
  void OnGwLoggedIn(ST_TradeAccount&) override { ++loggedIn; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    CGatewaySession* s = bar_.m_arrAccount.GetSize() > 0 ? bar_.m_arrAccount[0].gateway : nullptr;
    if (message == UM_GW_PACKET && s != nullptr) {
      const auto* in = reinterpret_cast<const ST_GwIncoming*>(lParam);
      return s->OnPacket(bar_.m_arrAccount[0], in->pBuffer, static_cast<size_t>(in->nLength));
    }
    if (message == UM_GW_SENDPUMP && s != nullptr && s->Connection() != nullptr) {
      s->Connection()->PumpSend();
      --s->Connection()->m_nPumpPosts;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  CTradeBar& bar_;
};

class TriggerWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApplication();
    for (int i = 0; i < kContracts; ++i) {
      const char id[] = {'m', '2', '6', '0', static_cast<char>('1' + i)};
      codes_[i] = ST_CodeRec{};
      codes_[i].market = '1';
      std::memcpy(codes_[i].code, id, sizeof id);
      contracts_[i] = ST_QhContract{};
      contracts_[i].kindFlags = QH_KIND_FUTURES;
      contracts_[i].varity = -1;
      std::memcpy(contracts_[i].instrumentId, id, sizeof id);
      quotes_[i] = ST_QhHq{};
      quotes_[i].stamp = 1;
      Quote(i, 2800, 2799, 2801);
    }
    g_pQhCodes = codes_;
    g_nQhCodes = kContracts;
    g_pQhContracts = contracts_;
    g_pQhHq = quotes_;
    for (uint8_t& s : g_abExchangeState) s = 8;
    ASSERT_TRUE(gateway_.Start());
    ST_TradeServer server{};
    std::strcpy(server.address, "127.0.0.1");
    server.port = gateway_.Port();
    g_arrTradeServer.RemoveAll();
    g_arrTradeServer.Add(server);
    ST_TradeAccount a;
    std::strcpy(a.userId, "880001");
    std::strcpy(a.password, "111111");
    a.accountId = 1;
    a.exchangeMarks[1] = '1';
    bar_.m_arrAccount.Add(a);
    ASSERT_TRUE(owner_.CreateMessageOnly());
    ST_TradeAccount& account = bar_.m_arrAccount[0];
    account.gateway = new CGatewaySession(owner_.GetSafeHwnd(), &owner_);
    account.gateway->Start(account);
    ASSERT_TRUE(PumpMessagesUntil([&] { return owner_.loggedIn == 1; }, kWaitMs));
  }
  void TearDown() override {
    ST_TradeAccount& account = bar_.m_arrAccount[0];
    delete account.gateway;
    account.gateway = nullptr;
    PumpMessages();
    owner_.DestroyWindow();
    g_arrTradeServer.RemoveAll();
    gateway_.Stop();
    std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
    g_pQhCodes = nullptr;
    g_nQhCodes = 0;
    g_pQhContracts = nullptr;
    g_pQhHq = nullptr;
  }

  void Quote(int c, int32_t last, int32_t bid, int32_t ask) {
    quotes_[c].SetWord(HQ_WORD_LAST, last);
    quotes_[c].SetWord(HQ_WORD_BID, bid);
    quotes_[c].SetWord(HQ_WORD_ASK, ask);
  }
  ST_ContractKey Key(int c) const {
    ST_ContractKey key{};
    std::memcpy(&key, &codes_[c], 7);
    key.index = static_cast<int16_t>(c);
    return key;
  }
  // Waits for the price at or below `at` on contract c.
  void AddTrigger(int c, double at) {
    ST_CfTrigger t;
    CTradeStore::ClearTriggerOrder(t);
    t.order.key = Key(c);
    t.order.accountId = 1;
    t.order.exchange = '1';
    std::memcpy(t.order.instrument, contracts_[c].instrumentId, 5);
    t.order.qty = 1;
    t.order.conditions = TRIG_PRICE;
    t.triggerPrice = at;
    bar_.AddTrigger(t);
  }
  // Buys the spread a - b when a's ask less b's bid is at or below `at`.
  void AddSpread(int a, int b, double at) {
    ST_TaoliOrder o;
    o.accountId = 1;
    for (int leg = 0; leg < 2; ++leg) {
      const int c = leg == 0 ? a : b;
      o.legs[leg].key = Key(c);
      std::memcpy(o.legs[leg].instrument, contracts_[c].instrumentId, 5);
      o.legs[leg].hands = 1;
    }
    o.qty = 1;
    o.conditions = TRIG_PRICE;
    o.triggerSpread = at;
    bar_.AddArbitrage(o);
  }
  // The orders each monitor record has sent: [origin index] for triggers, then the spread's legs.
  std::vector<int> Sent(uint8_t origin, int records) {
    std::vector<int> n(static_cast<size_t>(records), 0);
    CSingleLock lock(&bar_.m_mutexOrder, TRUE);
    for (int i = 0; i < bar_.m_arrOrder.GetSize(); ++i) {
      const ST_WtOrder& o = bar_.m_arrOrder[i];
      if (o.origin == origin && o.originIndex >= 0 && o.originIndex < records) ++n[static_cast<size_t>(o.originIndex)];
    }
    return n;
  }

  ST_CodeRec codes_[kContracts];
  ST_QhContract contracts_[kContracts];
  ST_QhHq quotes_[kContracts];
  sim::SimGateway gateway_;
  CTradeBar bar_;
  LinkOwner owner_{bar_};
};

struct PushCase {
  const char* what;
  int contract;
  int32_t last, bid, ask;
  std::vector<int> triggerOrders;  // after the push, per trigger record
  int legOrders;                   // after the push, of the spread
  bool spreadRead;                 // the spread's legs took the live prices again
};

TEST_F(TriggerWatch, APushDecidesAgainOnlyTheRecordsOfTheContractsItMoved) {
  AddTrigger(0, 2795);
  AddTrigger(1, 2795);
  AddSpread(1, 2, -5);  // 2801 - 2799 = 2 now
  bar_.TriggerCheck();
  bar_.ArbitrageCheck();
  ASSERT_EQ(Sent(WT_ORIGIN_TRIGGER, 2), (std::vector<int>{0, 0}));
  ASSERT_EQ(Sent(WT_ORIGIN_ARBITRAGE, 1)[0], 0);

  const PushCase cases[] = {
      {"contract 0 above its trigger", 0, 2797, 2796, 2798, {0, 0}, 0, false},
      {"contract 0 at its trigger", 0, 2795, 2794, 2796, {1, 0}, 0, false},
      {"contract 0 below it again", 0, 2790, 2789, 2791, {1, 0}, 0, false},
      {"leg B up: the spread falls to -1, above -5", 2, 2803, 2802, 2804, {1, 0}, 0, true},
      {"contract 1 falls through both", 1, 2790, 2789, 2791, {1, 1}, 2, true},
      {"contract 1 further down", 1, 2780, 2779, 2781, {1, 1}, 2, false},
  };
  for (const PushCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Prices the monitor never writes: a pass that reads the spread again replaces them.
    for (ST_TaoliLeg& leg : bar_.m_arrArbitrage[0].legs) leg.bid = -1;
    Quote(c.contract, c.last, c.bid, c.ask);
    bar_.TriggerCheck();
    bar_.ArbitrageCheck();
    EXPECT_EQ(Sent(WT_ORIGIN_TRIGGER, 2), c.triggerOrders);
    EXPECT_EQ(Sent(WT_ORIGIN_ARBITRAGE, 1)[0], c.legOrders);
    EXPECT_EQ(bar_.m_arrArbitrage[0].legs[0].bid == -1, !c.spreadRead);
    EXPECT_EQ(bar_.m_arrArbitrage[0].legs[1].bid == -1, !c.spreadRead);
  }
}

}  // namespace
