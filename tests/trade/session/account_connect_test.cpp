// Which back end an account gets, and what its gateway connection carries from the server record.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"
#include "sim/gateway_server.h"
#include "trade/session/account_connect.h"
#include "trade/session/gateway_connection.h"

namespace {

// Keeps the address the stub was called with, so a test can tell that the caller's own account was
// passed, or that the stub was not called.
ST_TradeAccount* g_ctpAsked = nullptr;
bool ConnectCtpStub(ST_TradeAccount& account, HWND) {
  g_ctpAsked = &account;
  return true;
}

class AccountConnect : public ::testing::Test {
 protected:
  // The server table and the CTP entry are globals shared by the whole program, so both are reset
  // here and again in TearDown. The gateway starts before the record is filled in, because the
  // record needs its port.
  void SetUp() override {
    EnsureApplication();
    ASSERT_TRUE(owner.CreateMessageOnly());
    ASSERT_TRUE(gateway.Start());
    g_arrTradeServer.RemoveAll();
    ST_TradeServer s{};
    std::strcpy(s.name, "gw");
    std::strcpy(s.address, "127.0.0.1");
    s.port = gateway.Port();
    std::strcpy(s.hello1, "HELLO1");
    std::strcpy(s.hello2, "HELLO2");
    g_arrTradeServer.Add(s);
    g_pfnConnectCtpAccount = nullptr;
    g_ctpAsked = nullptr;
  }
  // The session goes first, while the window and the listener it was given still exist; messages
  // already queued are then handled before the window is destroyed.
  void TearDown() override {
    delete account.gateway;
    g_arrTradeServer.RemoveAll();
    g_pfnConnectCtpAccount = nullptr;
    PumpMessages();
    owner.DestroyWindow();
  }

  // Its owner hears nothing: no packet reaches the listener.
  struct : GatewaySessionListener {
    int GwAccountCount() const override { return 0; }
    ST_TradeAccount* GwAccountAt(int) override { return nullptr; }
  } listener;
  CWnd owner;
  sim::SimGateway gateway;
  ST_TradeAccount account;
};

TEST_F(AccountConnect, ABrokerWithTheCtpBitGoesToTheCtpEntry) {
  // A second bit is set as well, so the choice must test the CTP bit and not compare the whole
  // value.
  account.brokerType = BROKER_CTP | 0x01;
  EXPECT_FALSE(ConnectAccount(account, owner.GetSafeHwnd(), &listener));  // nothing installed: no back end
  g_pfnConnectCtpAccount = ConnectCtpStub;
  EXPECT_TRUE(ConnectAccount(account, owner.GetSafeHwnd(), &listener));
  EXPECT_EQ(g_ctpAsked, &account);
  EXPECT_EQ(account.gateway, nullptr);
}

TEST_F(AccountConnect, AGatewayAccountConnectsToItsServerWithItsKey) {
  // The stub is installed so that a wrong turn to the CTP entry would show in g_ctpAsked.
  g_pfnConnectCtpAccount = ConnectCtpStub;
  account.brokerType = 0x21;
  account.broker = 2;
  account.slot = 3;
  account.accountId = 41;
  account.server = 1;
  // The table holds one record, so index 1 is just past its end.
  EXPECT_FALSE(ConnectAccount(account, owner.GetSafeHwnd(), &listener));  // no such server
  account.server = 0;
  ASSERT_TRUE(ConnectAccount(account, owner.GetSafeHwnd(), &listener));
  EXPECT_EQ(g_ctpAsked, nullptr);
  ASSERT_NE(account.gateway, nullptr);
  CGatewayConnection* c = account.gateway->Connection();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->m_nServerIndex, 0);
  EXPECT_EQ(c->m_nBroker, 2);
  // The slot is the low word and the account id the high word: 41 x 65536 + 3 = 2686979.
  EXPECT_EQ(c->AccountParam(), static_cast<WPARAM>(MAKELONG(3, 41)));
  EXPECT_EQ(c->m_strS1, CString("HELLO1"));
  EXPECT_EQ(c->m_strS2, CString("HELLO2"));
  // The hello arrives only as messages are pumped, so the test waits for it for up to five
  // seconds.
  ASSERT_TRUE(PumpMessagesUntil([&] { return gateway.Hellos() == 1; }, 5000));
}

}  // namespace
