// The panel's once-a-second pass takes out the accounts whose login failed and those whose link
// is going, once their removal time has passed, and never a CTP account still logged in; the
// selected account stays the one it was, and a removed account's conditional orders stay armed
// for its next login.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/ui/message_pump.h"
#include "trade/session/gateway_connection.h"
#include "trade/session/gateway_session.h"
#include "trade/ui/trade_bar.h"
#include "trade/ui/trade_notify.h"
#include "trade/ui/trade_upkeep.h"

namespace {

std::atomic<int32_t> g_now{1767600000};
int32_t FakeNow() { return g_now.load(); }

struct RemovalCase {
  const char* what;
  uint8_t state;         // of the middle account
  bool detaching;        // its link is being closed
  int32_t markedAgo;     // its removal time this many seconds back; -1 not marked
  int16_t chosen;        // g_nCurAccount before the passes
  bool removed;
  int16_t chosenAfter;
};

class AccountRemoval : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApplication();
    CGatewayConnection::SetClock(FakeNow);
    g_nTradeState = 1;
    g_bTradeLoggedIn = 1;
  }
  void TearDown() override {
    CGatewayConnection::SetClock(nullptr);
    g_nTradeState = 0;
    g_nCurAccount = 0;
  }
  void RunCase(const RemovalCase& c);
  // One pass: five ticks of the panel's timer, a second later than the last.
  static void Pass(CTradeBar& bar) {
    g_now += 1;
    for (int i = 0; i < TRADE_UPKEEP_TICKS; ++i) bar.RunUpkeep();
  }
};

const RemovalCase kCases[] = {
    {"login failed", ACC_STATE_LOGIN_FAILED, false, -1, 2, true, 1},
    {"login failed, the chosen one", ACC_STATE_LOGIN_FAILED, false, -1, 1, true, 0},
    {"link detaching", 0, true, -1, 2, true, 1},
    {"link detaching, the first one chosen", 0, true, -1, 0, true, 0},
    {"CTP logged in, marked long ago", ACC_STATE_CTP_LOGGED_IN, false, 30, 1, false, 1},
    {"logged in, not marked", 0, false, -1, 2, false, 2},
};

TEST_F(AccountRemoval, ThePassTakesOutWhatEndedAndKeepsTheRest) {
  for (const RemovalCase& c : kCases) {
    SCOPED_TRACE(c.what);
    RunCase(c);
  }
}

void AccountRemoval::RunCase(const RemovalCase& c) {
  CTradeBar bar;
  for (uint16_t id : {1, 2, 3}) {
    ST_TradeAccount* a = bar.AppendAccount();
    ASSERT_NE(a, nullptr);
    a->accountId = id;
    std::snprintf(a->userId, sizeof a->userId, "88000%u", id);
    a->loginResult = ACC_LOGIN_OK;
  }
  ST_TradeAccount& middle = bar.m_arrAccount[1];
  middle.state = c.state;
  if (c.state == ACC_STATE_LOGIN_FAILED) middle.loginResult = ACC_LOGIN_FAILED;
  if (c.markedAgo >= 0) middle.removeAt = g_now - c.markedAgo;
  if (c.detaching) {
    middle.gateway = new CGatewaySession(0, &bar.Login());
    middle.gateway->Connection()->CloseAsRequested();
  }
  middle.marginRatios = new CMarginRatioArray;
  ST_CfTrigger armed;
  CTradeStore::ClearTriggerOrder(armed);
  armed.order.slot = 1;
  armed.order.accountId = 2;
  armed.order.conditions = TRIG_PRICE;
  bar.AddTrigger(armed);
  g_nCurAccount = c.chosen;

  Pass(bar);
  Pass(bar);

  ASSERT_EQ(bar.AccountCount(), c.removed ? 2 : 3);
  EXPECT_EQ(+bar.m_arrAccount[0].accountId, 1);
  EXPECT_EQ(+bar.m_arrAccount[c.removed ? 1 : 2].accountId, 3);
  EXPECT_EQ(g_nCurAccount, c.chosenAfter);
  EXPECT_EQ(bar.Login().DetachedCount(), c.detaching ? 1 : 0) << "the link kept until it closes";
  ASSERT_EQ(bar.m_arrTrigger.GetSize(), 1);
  EXPECT_EQ(+bar.m_arrTrigger[0].state, 0) << " armed for the account's next login";
  EXPECT_EQ(g_bTradeLoggedIn, 1) << "the others are still in";
}

}  // namespace
