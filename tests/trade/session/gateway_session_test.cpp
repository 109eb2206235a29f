// One gateway account's session over loopback against the simulated gateway: hello, exchange
// states, login and funds query, the login again after a dropped link, refusals and short answers.
#include "trade/session/gateway_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"
#include "sim/gateway_server.h"
#include "trade/session/gateway_wire.h"

namespace {

constexpr int kWaitMs = 5000;

// Stands in for the panel: one account, the session's packets and what the session told.
class Panel : public CWnd, public GatewaySessionListener {
 public:
  ST_TradeAccount account;
  std::unique_ptr<CGatewaySession> session;
  std::vector<uint16_t> codes;
  int loggedIn = 0;
  std::vector<std::string> texts;

  int GwAccountCount() const override { return 1; }
  ST_TradeAccount* GwAccountAt(int) override { return &account; }
  void OnGwLoggedIn(ST_TradeAccount&) override { ++loggedIn; }
  void OnGwLoginRefused(ST_TradeAccount&, const char* text) override { texts.emplace_back(text); }

  int Count(uint16_t code) const {
    int n = 0;
    for (uint16_t c : codes) n += c == code;
    return n;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    CGatewayConnection* c = session ? session->Connection() : nullptr;
    switch (message) {
      case UM_GW_PACKET: {
        const auto* in = reinterpret_cast<const ST_GwIncoming*>(lParam);
        codes.push_back(static_cast<uint16_t>(in->pBuffer[0] | in->pBuffer[1] << 8));
        return session->OnPacket(account, in->pBuffer, static_cast<size_t>(in->nLength));
      }
      case UM_GW_SENDPUMP:
        if (c != nullptr && reinterpret_cast<CGatewayConnection*>(lParam) == c) {
          c->PumpSend();
          --c->m_nPumpPosts;
        }
        return 0;
      default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
  }
};

class GatewaySessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    ASSERT_TRUE(gateway.Start());
    ST_TradeServer s{};
    std::strcpy(s.name, "sim");
    std::strcpy(s.address, "127.0.0.1");
    s.port = gateway.Port();
    g_arrTradeServer.Add(s);
    ASSERT_TRUE(panel.CreateMessageOnly());
    panel.account.accountId = 7;
    panel.account.server = 0;
  }
  void TearDown() override {
    panel.session.reset();
    PumpMessages();
    panel.DestroyWindow();
    g_arrTradeServer.RemoveAll();
    gateway.Stop();
  }

  void Start(const char* user, const char* password) {
    std::strcpy(panel.account.userId, user);
    std::strcpy(panel.account.password, password);
    panel.session = std::make_unique<CGatewaySession>(panel.GetSafeHwnd(), &panel);
    ASSERT_TRUE(panel.session->Start(panel.account));
  }

  sim::SimGateway gateway;
  Panel panel;
};

TEST_F(GatewaySessionTest, LogsInAsksTheFundsOnceAndLogsInAgainAfterADrop) {
  Start("880001", "111111");
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel.loggedIn == 1 && panel.Count(GW_RSP_QRY_FUNDS | 1) == 1; },
                                kWaitMs));
  EXPECT_EQ(gateway.Hellos(), 1);
  EXPECT_STREQ(panel.account.name, "ZhangSan");
  EXPECT_EQ(panel.account.tradingDay, 20260105);
  EXPECT_TRUE(panel.session->Connection()->GatewayLinkUp());

  gateway.DropClients();
  ASSERT_TRUE(PumpMessagesUntil([&] { return !panel.session->Connection()->IsConnected(); }, kWaitMs));
  EXPECT_FALSE(panel.session->Connection()->GatewayLinkUp());
  // The reconnect's hello brings the states again, and they the login: funds were asked just now.
  ASSERT_TRUE(panel.session->Start(panel.account));
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel.loggedIn == 2; }, kWaitMs));
  EXPECT_EQ(gateway.Hellos(), 2);
  EXPECT_EQ(gateway.Logins(), 2);
  PumpMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(panel.Count(GW_RSP_QRY_FUNDS | 1), 1);
}

TEST_F(GatewaySessionTest, ARefusedLoginSaysWhyAndLogsNothingIn) {
  Start("880001", "999999");
  ASSERT_TRUE(PumpMessagesUntil([&] { return !panel.texts.empty(); }, kWaitMs));
  EXPECT_EQ(panel.texts[0], "880001登录失败:资金帐号或密码错误");
  EXPECT_EQ(panel.loggedIn, 0);
  EXPECT_EQ(panel.Count(GW_RSP_QRY_FUNDS | 1), 0);
}

// An answer whose own length stops before its body is ignored, whatever the bytes after it.
TEST_F(GatewaySessionTest, ALoginAnswerShorterThanItsBodyIsIgnored) {
  Start("880001", "111111");
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel.loggedIn == 1; }, kWaitMs));
  for (uint32_t own : {18u, 42u}) {
    std::vector<uint8_t> p(43, 0);
    const uint16_t code = GW_RSP_LOGIN | GW_SUCCESS_BIT;
    std::memcpy(p.data(), &code, 2);
    std::memcpy(p.data() + 2, &own, 4);
    std::memcpy(p.data() + 16, &panel.account.accountId, 2);
    std::memcpy(p.data() + 18, "Intruder", 8);
    EXPECT_EQ(panel.session->OnPacket(panel.account, p.data(), p.size()), 0);
  }
  EXPECT_EQ(panel.loggedIn, 1);
  EXPECT_STREQ(panel.account.name, "ZhangSan");
}

}  // namespace
