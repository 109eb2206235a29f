// The one sending and cancelling path over loopback against the simulated gateway: what goes out,
// what is parked or held until the exchange opens, and what fails and says so.
#include "trade/session/order_desk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"
#include "sim/gateway_server.h"
#include "trade/session/exchange_status.h"
#include "trade/session/gateway_session.h"
#include "trade/session/gateway_wire.h"
#include "trade/session/record_upkeep.h"
#include "tests/support/temp_dir.h"

namespace {

// Upper limit for a wait, in milliseconds. A wait ends as soon as its condition holds, so a
// passing run rarely spends it; only a condition that never comes true costs the full time.
constexpr int kWaitMs = 5000;

// Stands in for the panel: the store, the account's session, what came back and what was told.
class Panel : public CWnd, public GatewaySessionListener, public OrderDeskListener {
 public:
  CTradeStore store;
  std::vector<uint16_t> codes;
  std::vector<std::string> messages, frameTexts, confirms;
  bool confirmAnswer = true;
  // Counts logins and is never reset, so a second login is awaited as 2.
  int loggedIn = 0;
  bool keepAnswers = false;  // the answers go into the store
  // Null unless a test sets it. The session asks for it through GwOrderDesk.
  COrderDesk* desk = nullptr;

  ST_TradeAccount& Account() { return store.m_arrAccount[0]; }
  int GwAccountCount() const override { return store.m_arrAccount.GetSize(); }
  ST_TradeAccount* GwAccountAt(int i) override { return &store.m_arrAccount[i]; }
  void OnGwLoggedIn(ST_TradeAccount&) override { ++loggedIn; }
  // With null the session gets no store to write answers into, so a sent order keeps the status
  // and number the test last saw or wrote.
  CTradeStore* GwStore() override { return keepAnswers ? &store : nullptr; }
  COrderDesk* GwOrderDesk() override { return desk; }
  void AddGwMessage(const std::string& text, uint8_t type) override { AddOrderMessage(text, type); }
  void AddOrderMessage(const std::string& text, uint8_t type) override {
    // The type is printed as a number before the text, so type 128 with "报单失败" is kept as
    // "128:报单失败". Session and desk messages share this one list.
    messages.push_back(std::to_string(type) + ":" + text);
  }
  void PostFrameText(const std::string& text) override { frameTexts.push_back(text); }
  bool Confirm(const char*, const std::string& text, const char*) override {
    confirms.push_back(text);
    return confirmAnswer;
  }
  int Count(uint16_t code) const {
    int n = 0;
    for (uint16_t c : codes) n += c == code;
    return n;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The window exists before SetUp adds the account and outlives the session in TearDown, so
    // both an empty account list and a null session must be expected here.
    CGatewaySession* session = store.m_arrAccount.IsEmpty() ? nullptr : Account().gateway;
    CGatewayConnection* c = session ? session->Connection() : nullptr;
    if (message == UM_GW_PACKET && session != nullptr) {
      const auto* in = reinterpret_cast<const ST_GwIncoming*>(lParam);
      // The packet's code is its first two bytes, low byte first: 0x34 0x12 gives 0x1234. It is
      // noted before the session handles the packet, so it counts whatever the session makes of
      // it.
      codes.push_back(static_cast<uint16_t>(in->pBuffer[0] | in->pBuffer[1] << 8));
      return session->OnPacket(Account(), in->pBuffer, static_cast<size_t>(in->nLength));
    }
    if (message == UM_GW_SENDPUMP) {
      // lParam is only compared, never followed: a request left over from a connection that is no
      // longer the current one is dropped without touching it.
      if (c != nullptr && reinterpret_cast<CGatewayConnection*>(lParam) == c) {
        c->PumpSend();
        // Takes back the one post this message stands for, after the pumping is done.
        --c->m_nPumpPosts;
      }
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Each test gets its own simulated gateway, a logged-in account 7 and an empty order list. The
// exchange states and the server list are globals shared by all tests, so they are cleared again
// on the way out.
class OrderDeskTest : public ::testing::Test {
 protected:
  explicit OrderDeskTest(sim::GatewayOptions options = {}) : gateway(std::move(options)) {}
  void SetUp() override {
    EnsureApplication();
    std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
    ASSERT_TRUE(gateway.Start());
    ST_TradeServer s{};
    std::strcpy(s.address, "127.0.0.1");
    // The port is read only after Start, and the server is listed before the session starts,
    // because the session finds its address through this list.
    s.port = gateway.Port();
    g_arrTradeServer.Add(s);
    ASSERT_TRUE(panel.CreateMessageOnly());
    ST_TradeAccount a;
    a.accountId = 7;
    std::strcpy(a.userId, "880001");
    std::strcpy(a.password, "111111");
    panel.store.AddAccount(a);
    // The session is hung on the stored record, not on the local one above. The fixture owns it
    // through this raw pointer and deletes it in TearDown.
    panel.Account().gateway = new CGatewaySession(panel.GetSafeHwnd(), &panel);
    ASSERT_TRUE(panel.Account().gateway->Start(panel.Account()));
    // The login is answered through window messages, so it completes only while they are pumped.
    // Every test body starts with one login counted.
    ASSERT_TRUE(PumpMessagesUntil([&] { return panel.loggedIn == 1; }, kWaitMs));
  }
  void TearDown() override {
    // The order matters: the session goes first because it holds the window's handle, its pointer
    // is cleared so that messages still queued find no session when pumped, and only then is the
    // window destroyed.
    delete panel.Account().gateway;
    panel.Account().gateway = nullptr;
    PumpMessages();
    panel.DestroyWindow();
    g_arrTradeServer.RemoveAll();
    gateway.Stop();
    std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
  }

  // An order of the account, added to the store as the panel does, then sent; its index or -1.
  int Send(char exchange, const char* instrument, uint8_t flags, double price, int qty) {
    // Held from adding the order to reading the size, so the pointer and the index keep meaning
    // the same order throughout.
    CSingleLock lock(&panel.store.m_mutexOrder, TRUE);
    ST_WtOrder* o = desk.AddPendingOrder();
    o->accountId = 7;
    o->exchange = exchange;
    std::strcpy(o->instrument, instrument);
    o->flags = flags;
    o->price = price;
    o->qty = qty;
    const int index = panel.store.m_arrOrder.GetSize() - 1;
    desk.SendOrder(*o, panel.Account());
    // SendOrder removes an order that fails, which shows in the size. With three orders before,
    // the index is 3 and the size 4; after a failure the size is 3 again, 3 > 3 is false, and the
    // result is -1.
    return panel.store.m_arrOrder.GetSize() > index ? index : -1;
  }
  // Looks the order up anew on each call, so tests keep an index across sends and pumping and not
  // a reference into the array.
  ST_WtOrder& At(int index) { return panel.store.m_arrOrder[index]; }
  bool WaitAnswers(int n) {
    // An insert's answer arrives under the code with its lowest bit either set or clear, so both
    // are added up. The sum runs from the start of the test: after three answers, the next one is
    // awaited as 4.
    return PumpMessagesUntil([&] { return panel.Count(GW_RSP_ORDER_INSERT | 1) + panel.Count(GW_RSP_ORDER_INSERT) >= n; },
                             kWaitMs);
  }

  sim::SimGateway gateway;
  Panel panel;
  // Declared last because it keeps pointers to the panel and its store; members are destroyed in
  // reverse order, so the desk goes before them.
  COrderDesk desk{&panel.store, &panel};
};

TEST_F(OrderDeskTest, OrdersGoOutAreParkedOrFailAsTheirExchangeAndLinkSay) {
  const struct {
    const char* name;
    char exchange;
    const char* instrument;
    uint8_t flags;
    uint8_t state;  // of the order's exchange
    char status;    // after SendOrder; 0: the order failed and is gone
    uint8_t sentFlags;
  } cases[] = {
      {"a plain order goes out", '0', "cu2601", 0, 8, WT_ST_SENT, 0},
      {"close-today on DCE goes as a close", '1', "m2605", WT_SELL | WT_CLOSE_TODAY, 8, WT_ST_SENT, WT_SELL | WT_CLOSE},
      {"close-today on SHFE stays", '0', "cu2601", WT_SELL | WT_CLOSE_TODAY, 8, WT_ST_SENT, WT_SELL | WT_CLOSE_TODAY},
      {"an exchange in state 5 parks it", '2', "SR601", 0, 5, WT_ST_PARKED, 0},
      {"an unknown exchange fails it", '9', "zz01", 0, 8, 0, 0},
  };
  // The rows share one store, so the orders that stay take indices 0 to 3 in row order, and the
  // parked one is number 3. The failing row comes last and leaves no entry.
  for (const auto& c : cases) {
    // '9' has no index, so its row leaves the state table alone; writing under NO_EXCHANGE would
    // miss the array.
    if (const uint8_t x = ExchangeCharToIndex(c.exchange); x != NO_EXCHANGE) g_abExchangeState[x] = c.state;
    // Read before sending: the order must take exactly this number as its orderRef.
    const uint16_t seq = g_nTradeSeq.load();
    const int index = Send(c.exchange, c.instrument, c.flags, 100, 1);
    if (c.status == 0) {
      EXPECT_LT(index, 0) << c.name;
      ASSERT_FALSE(panel.messages.empty());
      EXPECT_EQ(panel.messages.back().rfind("128:报单失败: zz01", 0), 0u) << panel.messages.back();
      continue;
    }
    ASSERT_GE(index, 0) << c.name;
    // The unary plus yields a temporary integer, so the matcher compares a copy and needs no
    // reference into the record.
    EXPECT_EQ(+At(index).status, c.status) << c.name;
    EXPECT_EQ(+At(index).flags, c.sentFlags) << c.name;
    if (c.status == WT_ST_SENT) {
      EXPECT_EQ(+At(index).orderRef, seq) << c.name;
    }
  }
  EXPECT_TRUE(desk.OrdersDirty());
  // Three went out and were answered; the parked one waits for its exchange to open.
  ASSERT_TRUE(WaitAnswers(3));
  // Nothing is awaited here: the condition is never true, so messages are pumped for the full 100
  // ms. A fourth answer sent by mistake would arrive in that time and break the count of 3 below.
  PumpMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(panel.Count(GW_RSP_ORDER_INSERT | 1) + panel.Count(GW_RSP_ORDER_INSERT), 3);
  // The exchange's opening releases it, as the panel installs the hook.
  ST_ExchangeStatusHooks hooks;
  hooks.context = &desk;
  // A lambda without captures turns into a plain function pointer, so the desk has to travel
  // through the context pointer.
  hooks.opened = [](void* d, char exchange) { static_cast<COrderDesk*>(d)->SendParkedOrders(exchange); };
  SetExchangeStatusHooks(hooks);
  // Moves exchange 2 from the state 5 its row left behind to 8, which calls the hook and releases
  // the parked order.
  OnExchangeStatus(2, 8, 0);
  // The hooks are global and point at this test's desk, so they are emptied before an assertion
  // can leave the test.
  SetExchangeStatusHooks({});
  ASSERT_TRUE(WaitAnswers(4));
  EXPECT_EQ(+At(3).status, WT_ST_SENT);
}

// A send the link refuses was once marked sent ('g') all the same.
TEST_F(OrderDeskTest, AnOrderTheLinkRefusesFailsAndSaysWhy) {
  g_abExchangeState[0] = 8;
  // Cuts the client's end only; the session and connection objects remain, so the desk meets a
  // dead link and not a missing one.
  panel.Account().gateway->Connection()->DestroySocket();
  // The price and exchange state would let the order through, so the link is the only reason left
  // for it to fail.
  EXPECT_LT(Send('0', "cu2601", 0, 72010, 1), 0);
  ASSERT_FALSE(panel.messages.empty());
  EXPECT_NE(panel.messages.back().find("报单失败"), std::string::npos);
  EXPECT_NE(panel.messages.back().find("交易通讯断开"), std::string::npos);
  EXPECT_TRUE(panel.store.m_arrOrder.IsEmpty());
  EXPECT_EQ(desk.CheckLink(&panel.Account()), LINK_CLIENT_DOWN);
}

TEST_F(OrderDeskTest, CancelsAreRefusedHeldOrSentOnce) {
  g_abExchangeState[0] = 8;
  const int index = Send('0', "cu2601", 0, 71000, 2);
  ASSERT_GE(index, 0);
  // No number yet: nothing to cancel.
  desk.CancelOrder(At(index), false);
  ASSERT_EQ(panel.frameTexts.size(), 1u);
  EXPECT_EQ(panel.frameTexts[0], "委托号或系统号为零, 无法撤单!");
  // The store is kept from the session in this test, so the number and status an answer would
  // bring are written by hand.
  At(index).orderNo = 1000;
  At(index).status = WT_ST_QUEUED;
  // A closed section holds the cancel; the opening sends it without asking again.
  g_abExchangeState[0] = 9;
  desk.CancelOrder(At(index), false);
  // A held cancel is marked in cancelStatus alone. The order's own status stays queued, since the
  // exchange has not been asked for anything yet.
  EXPECT_EQ(+At(index).cancelStatus, WT_CANCEL_HELD);
  EXPECT_EQ(+At(index).status, WT_ST_QUEUED);
  // Taken after the cancel was held, so that any question asked during the release would show as a
  // higher count.
  const size_t confirms = panel.confirms.size();
  g_abExchangeState[0] = 8;
  desk.SendParkedOrders('0');
  EXPECT_EQ(+At(index).status, WT_ST_CANCEL_SENT);
  EXPECT_EQ(panel.confirms.size(), confirms);
  // Under way already: a silent cancel does nothing, an asked one asks first.
  const int32_t sequence = At(index).orderRef;
  desk.CancelOrder(At(index), true);
  // An unchanged orderRef is the sign that no second cancel was sent.
  EXPECT_EQ(+At(index).orderRef, sequence);
  panel.confirmAnswer = false;
  desk.CancelOrder(At(index), false);
  ASSERT_EQ(panel.confirms.size(), confirms + 1);
  EXPECT_NE(panel.confirms.back().find("您希望重复发撤单指令?"), std::string::npos);
  EXPECT_EQ(+At(index).orderRef, sequence);
  // A cancel the link refuses keeps the order's status and says so.
  panel.confirmAnswer = true;
  // Puts the order back to queued, as if no cancel were under way, so that the refused cancel has
  // a status to preserve.
  At(index).status = WT_ST_QUEUED;
  panel.Account().gateway->Connection()->DestroySocket();
  desk.CancelOrder(At(index), false);
  EXPECT_EQ(+At(index).status, WT_ST_QUEUED);
  EXPECT_EQ(panel.frameTexts.back(), "交易通讯断开, 无法撤单!  请您在交易通讯正常后再撤单");
}

// The orders of one account go out and come back: fills, parts, market orders per exchange, every
// refusal of the simulated exchange, cancels, and closes of today's hands on SHFE and DCE.
TEST_F(OrderDeskTest, OrdersComeBackFilledPartFilledRefusedOrCancelled) {
  panel.keepAnswers = true;
  panel.desk = &desk;
  for (int x = 0; x < EXCHANGE_COUNT; ++x) g_abExchangeState[x] = 8;
  sim::GatewayQuote thin = sim::DefaultGatewayQuotes()[1];  // m2605, 3 hands on the ask
  // With 3 hands on the ask, the buy of 5 at 2801 fills 3 and stays part-filled.
  thin.askVolume = 3;
  gateway.SetQuotes({thin});
  // The rows build on each other and must keep their order: the two buys at the top create the
  // holdings that later closes use up. m2605 gets 3 hands and gives 1 at price 0 and 1 as
  // close-today; cu2601 gets 2 and gives 1.
  const struct {
    const char* name;
    char exchange;
    const char* instrument;
    uint8_t flags;
    double price;
    int qty;
    char status;
    int filled;
    const char* told;  // part of the last ring text, or ""
  } cases[] = {
      {"a crossing buy fills", '0', "cu2601", 0, 72010, 2, WT_ST_FILLED, 2, "成交回报"},
      {"more than the ask holds fills in part", '1', "m2605", 0, 2801, 5, WT_ST_PART_FILLED, 3, "成交回报"},
      {"price 0 on DCE fills at the bid", '1', "m2605", WT_SELL | WT_CLOSE, 0, 1, WT_ST_FILLED, 1, ""},
      {"price 0 on SHFE is refused", '0', "cu2601", WT_SELL | WT_CLOSE, 0, 1, WT_ST_ERROR, 0, "不支持市价"},
      {"off the tick", '0', "cu2601", 0, 72005, 1, WT_ST_ERROR, 0, "最小变动价位"},
      {"beyond the limits", '0', "cu2601", 0, 90000, 1, WT_ST_ERROR, 0, "涨跌停板"},
      {"closing more than is held", '2', "SR601", WT_SELL | WT_CLOSE, 5500, 1, WT_ST_ERROR, 0, "可平仓位不足"},
      {"funds short", '5', "IF2601", 0, 3800.2, 1000, WT_ST_ERROR, 0, "可用资金不足"},
      {"close-today on SHFE takes today's hands", '0', "cu2601", WT_SELL | WT_CLOSE_TODAY, 72000, 1, WT_ST_FILLED, 1, ""},
      {"close-today on DCE goes as a close", '1', "m2605", WT_SELL | WT_CLOSE_TODAY, 2800, 1, WT_ST_FILLED, 1, ""},
      {"a buy below the ask rests", '0', "cu2601", 0, 71000, 1, WT_ST_QUEUED, 0, "委托单已确认"},
  };
  for (const auto& c : cases) {
    const int index = Send(c.exchange, c.instrument, c.flags, c.price, c.qty);
    ASSERT_GE(index, 0) << c.name;
    ASSERT_TRUE(PumpMessagesUntil([&] { return At(index).status == c.status && At(index).filledQty == c.filled; },
                                  kWaitMs))
        << c.name << ": " << At(index).status << " " << At(index).filledQty;
    // The status can be right before the last text or a repeated report has come in, so pumping
    // goes on a little longer.
    PumpMessagesUntil([] { return false; }, 30);
    if (*c.told != 0) {
      bool said = false;
      for (const std::string& m : panel.messages) said = said || m.find(c.told) != std::string::npos;
      EXPECT_TRUE(said) << c.name;
    }
  }
  // One trade record per fill, whatever repeats.
  EXPECT_EQ(panel.store.m_arrTrade.GetSize(), 5);
  // The last row's buy at 71000, still queued. It needs a number from the gateway first, because a
  // cancel without one is refused.
  const int resting = panel.store.m_arrOrder.GetSize() - 1;
  ASSERT_NE(+At(resting).orderNo, 0);
  desk.CancelOrder(At(resting), true);
  ASSERT_TRUE(PumpMessagesUntil([&] { return At(resting).status == WT_ST_CANCELLED; }, kWaitMs));
}

// The gateway's faults over loopback: what the session makes of a report ahead of its answer,
// doubled reports, a link cut after the answer and answers that never come.
struct GatewayFault {
  const char* name;
  // Points at the one switch of the options that this row turns on; all others keep their
  // defaults.
  bool sim::GatewayOptions::*fault;
  char status;      // the order's, once the traffic settled
  int filled;
  int trades;       // fill records kept
  bool linkUp;      // the link afterwards
};

// GoogleTest finds this by argument type and prints the row's name in place of its raw bytes. It
// must stay in the namespace of GatewayFault.
void PrintTo(const GatewayFault& f, std::ostream* os) { *os << f.name; }

class OrderDeskFaults : public OrderDeskTest, public ::testing::WithParamInterface<GatewayFault> {
 protected:
  OrderDeskFaults() : OrderDeskTest(OptionsOf(GetParam())) {}
  // Static because it runs while the base class is still waiting for its options; no member exists
  // yet at that point.
  static sim::GatewayOptions OptionsOf(const GatewayFault& f) {
    sim::GatewayOptions o;
    // The dot binds tighter than .*, so this reads as o.*(f.fault).
    o.*f.fault = true;
    return o;
  }
};

TEST_P(OrderDeskFaults, OneOrderComesBackOnceWhateverTheGatewayDoes) {
  const GatewayFault& f = GetParam();
  panel.keepAnswers = true;
  panel.desk = &desk;
  for (int x = 0; x < EXCHANGE_COUNT; ++x) g_abExchangeState[x] = 8;
  const int index = Send('0', "cu2601", 0, 72010, 2);
  ASSERT_EQ(index, 0);
  EXPECT_TRUE(PumpMessagesUntil([&] { return At(index).status == f.status && At(index).filledQty == f.filled; }, kWaitMs))
      << At(index).status;
  CGatewayConnection* c = panel.Account().gateway->Connection();
  // Waits for the link to reach the expected state: the cut of DropOnInsert may be noticed only
  // after the order has its status.
  EXPECT_TRUE(PumpMessagesUntil([&] { return c->IsConnected() == f.linkUp; }, kWaitMs));
  PumpMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(panel.store.m_arrOrder.GetSize(), 1);
  EXPECT_EQ(panel.store.m_arrTrade.GetSize(), f.trades);
  // A report that comes ahead of its answer is kept back until the order is known. None may be
  // left over once the traffic has settled.
  EXPECT_EQ(panel.Account().gateway->KeptReports(), 0u);
  if (f.status == WT_ST_SENT) {
    // Never answered: the panel's timer calls it unconfirmed after ten seconds.
    EXPECT_EQ(MarkUnconfirmedOrders(panel.store, At(index).statusTime + UNCONFIRMED_ORDER_SECONDS + 1).size(), 1u);
    EXPECT_EQ(At(index).status, WT_ST_UNCONFIRMED);
  }
}

// Both hands come in one fill, hence filled 2 with one trade record, also when reports are
// doubled. DropOnInsert still ends queued because the answer arrives before the cut. The last
// argument makes each row's name part of the test's name, which allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Gateway, OrderDeskFaults,
    ::testing::Values(GatewayFault{"ReportFirst", &sim::GatewayOptions::reportBeforeAnswer, WT_ST_FILLED, 2, 1, true},
                      GatewayFault{"Duplicate", &sim::GatewayOptions::duplicateReports, WT_ST_FILLED, 2, 1, true},
                      GatewayFault{"DropOnInsert", &sim::GatewayOptions::dropAfterInsert, WT_ST_QUEUED, 0, 0, false},
                      GatewayFault{"Withhold", &sim::GatewayOptions::withholdReports, WT_ST_SENT, 0, 0, true}),
    [](const ::testing::TestParamInfo<GatewayFault>& info) { return std::string(info.param.name); });

// With a state folder the gateway keeps each account's day across its links and its restarts: the
// queries of the next login bring the same order and fill back, and new fills take new numbers.
class OrderDeskDayState : public OrderDeskTest {
 protected:
  OrderDeskDayState() : OrderDeskTest(Options()) {}
  static sim::GatewayOptions Options() {
    // Static, so the folder outlives this call and every gateway that writes into it.
    static TempDir dir("gateway-state-");
    sim::GatewayOptions o;
    o.stateDir = dir.Path().string();
    // The folder is shared by all runs within the process, so a day left by an earlier one is
    // removed; otherwise its orders would turn up in this test.
    std::filesystem::remove(dir.Path() / ("gateway-" + std::to_string(o.tradingDay) + ".state"));
    return o;
  }
  void Query(uint16_t code) {
    const std::vector<uint8_t> q = BuildGwAccountRequest(code, TakeTradeSeq(), 0, 7);
    panel.Account().gateway->Connection()->SendPacket(q.data(), static_cast<int>(q.size()));
  }
};

TEST_F(OrderDeskDayState, TheDayComesBackAfterTheGatewayRestarts) {
  panel.keepAnswers = true;
  panel.desk = &desk;
  for (int x = 0; x < EXCHANGE_COUNT; ++x) g_abExchangeState[x] = 8;
  ASSERT_EQ(Send('0', "cu2601", 0, 72010, 2), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel.store.m_arrTrade.GetSize() == 1 && At(0).status == WT_ST_FILLED; },
                                kWaitMs));
  // Copies, since both arrays are emptied before the comparison.
  const ST_WtOrder order = At(0);
  const ST_CjTrade fill = panel.store.m_arrTrade[0];
  gateway.Stop();
  EXPECT_TRUE(std::filesystem::exists(gateway.StatePath()));
  sim::GatewayOptions options;
  // Gives the second gateway the folder of the first, so it opens the same day's file.
  options.stateDir = std::filesystem::path(gateway.StatePath()).parent_path().string();
  sim::SimGateway restarted(options);
  ASSERT_TRUE(restarted.Start());
  // The restarted gateway listens on its own port, and the next Start dials whatever the list
  // says.
  g_arrTradeServer[0].port = restarted.Port();
  PumpMessagesUntil([&] { return !panel.Account().gateway->Connection()->IsConnected(); }, kWaitMs);
  {
    // Both locks are held while the arrays and their indexes are out of step. The indexes are
    // rebuilt after the removal so that no lookup names a record that is gone, and the block ends
    // before any message is pumped.
    CSingleLock trades(&panel.store.m_mutexTrade, TRUE);
    CSingleLock orders(&panel.store.m_mutexOrder, TRUE);
    panel.store.m_arrOrder.RemoveAll();
    panel.store.m_arrTrade.RemoveAll();
    panel.store.RebuildCtpIndexes();
  }
  ASSERT_TRUE(panel.Account().gateway->Start(panel.Account()));
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel.loggedIn == 2; }, kWaitMs));
  // The store is empty now, so whatever appears in it can only come from the gateway's kept day.
  Query(GW_QRY_ORDERS);
  Query(GW_QRY_TRADES);
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel.store.m_arrOrder.GetSize() == 1 && panel.store.m_arrTrade.GetSize() == 1; },
                                kWaitMs));
  EXPECT_EQ(+At(0).orderNo, +order.orderNo);
  EXPECT_EQ(+At(0).status, WT_ST_FILLED);
  EXPECT_EQ(+panel.store.m_arrTrade[0].tradeNo, +fill.tradeNo);
  // The next fill takes a number the day has not used.
  ASSERT_EQ(Send('0', "cu2601", 0, 72010, 1), 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel.store.m_arrTrade.GetSize() == 2; }, kWaitMs));
  // A gateway that began counting afresh would hand out a used number, and the new fill could then
  // be taken for a repeat of the old one.
  EXPECT_GT(+panel.store.m_arrTrade[1].tradeNo, +fill.tradeNo);
  EXPECT_GT(+At(1).orderNo, +order.orderNo);
  restarted.Stop();
}

TEST(OrderLine, FormatsEveryPartOfAnOrder) {
  ST_WtOrder o;
  std::strcpy(o.instrument, "IF2601");
  o.price = 3800.2;
  o.decimals = 1;
  o.qty = 3;
  o.flags = WT_SELL | WT_CLOSE_TODAY | WT_HEDGE;
  o.orderNo = 42;
  // Each flag shows as a word: sell 卖, close-today 平今仓, hedge 保值. The price is printed with the
  // order's decimals, here one, and the extra text closes the line.
  EXPECT_EQ(FormatOrderLine(o, "成交回报", 2, "部分"), "成交回报: IF2601 3800.2 卖 3手  成交2手 委托号42 平今仓 保值    部分");
  o.flags = 0;
  o.orderNo = 0;
  o.decimals = 0;
  o.price = 72000;
  // With nothing filled and order number 0 those two parts are left out, and a null text adds
  // nothing. Flags of 0 read as buy, open and speculative; the trailing space belongs to the
  // format.
  EXPECT_EQ(FormatOrderLine(o, "报单失败", 0, nullptr), "报单失败: IF2601 72000 买 3手  开仓 投机 ");
}

}  // namespace
