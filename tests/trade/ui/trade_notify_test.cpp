#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "core/app_paths.h"
#include "core/trade_link_state.h"
#include "platform/afx/profile.h"
#include "tests/support/shanghai_time.h"
#include "tests/support/temp_dir.h"
#include "tests/trade/ui/trade_host_fixture.h"

namespace {

int64_t g_now = 0;
int64_t TestClock() { return g_now; }

class TradeNotify : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    ASSERT_TRUE(panel.Create());
    g_now = ShanghaiTime(2026, 3, 10, 9, 30, 5);
    panel.ring.SetClock(TestClock);
    panel.notify.SetClock(TestClock);
    // Statement days are recorded in an ini file inside the test's own directory, so one test
    // cannot see another's.
    g_strTradeIni = dir.File("DiDerav.ini").c_str();
    std::ofstream(dir.File("DiDerav.ini")) << "[System]\r\n";
    g_nTradeState = 0;
  }
  void TearDown() override {
    PumpMessages();
    panel.DestroyWindow();
    panel.frame.DestroyWindow();
  }

  // Posts a statement block the way the sessions do.
  void PostStatement(WPARAM code, uint8_t broker, const char* user, const char* text) {
    auto* b = new ST_TradeStatement{broker, {}, text};
    std::strncpy(b->userId, user, sizeof b->userId);
    // The delete function travels with the message, so the block must not be touched after this
    // call.
    panel.PostMessage(UM_TRADE_NOTIFY, code, reinterpret_cast<LPARAM>(b), DeleteLParam<ST_TradeStatement>);
    PumpMessages();
  }

  CString AccountDate(const char* key) {
    char value[32] = {};
    // The empty default makes a day that was not recorded read as an empty string, which the tests
    // compare with.
    GetPrivateProfileString("AccountDate", key, "", value, sizeof value, g_strTradeIni);
    return value;
  }

  TempDir dir;
  StandInPanel panel;
};

TEST_F(TradeNotify, ARefreshBurstRedrawsOnceOnTheTabThatShowsIt) {
  struct Case {
    int tab;
    int kind;
    int posts;
    // Tab 4 shows kinds 1 and 2 but not 3. However many requests are posted before the pump, a
    // list on show is drawn once.
    int redraws;
  } cases[] = {{1, 1, 10000, 1}, {2, 2, 3, 1}, {4, 1, 5, 1}, {4, 2, 5, 1}, {4, 3, 5, 0}, {0, 1, 5, 0}, {7, 7, 1, 1}};
  for (const Case& c : cases) {
    panel.tab = c.tab;
    panel.refreshed.clear();
    // PostRefresh returns true even for a list that the open tab does not show.
    for (int i = 0; i < c.posts; ++i) ASSERT_TRUE(panel.notify.PostRefresh(c.kind));
    PumpMessages();
    EXPECT_EQ(static_cast<int>(panel.refreshed.size()), c.redraws) << c.tab << " " << c.kind;
  }
  // A request after the burst was drawn is drawn again.
  panel.tab = 1;
  panel.refreshed.clear();
  panel.notify.PostRefresh(1);
  PumpMessages();
  EXPECT_EQ(panel.refreshed.size(), 1u);
  // A request that carries a sequence already drawn is dropped.
  panel.SendMessage(UM_TRADE_NOTIFY, TN_REFRESH_LIST + 1, 1);
  EXPECT_EQ(panel.refreshed.size(), 1u);
  // Kinds out of range are refused at the call: 7 is accepted above, 8 and -1 are not.
  EXPECT_FALSE(panel.notify.PostRefresh(8));
  EXPECT_FALSE(panel.notify.PostRefresh(-1));
}

TEST_F(TradeNotify, RefusedStatementDoesNotRecordItsDay) {
  struct Case {
    const char* name;
    int16_t group;
    bool answer;
    bool loginInProgress;
    bool viewRequested;
    int asked;
    bool recorded;
    int confirmsSent;
    bool failed;
    int popups;
  } cases[] = {
      {"confirmed at login", 0, true, true, false, 1, true, 1, false, 0},
      {"refused at login", 0, false, true, false, 1, false, 0, true, 0},
      {"group confirms unasked", 3, false, true, false, 0, true, 1, false, 0},
      {"after the login", 0, true, false, false, 1, false, 0, false, 0},
      {"a past statement to read", 0, true, true, true, 0, false, 0, false, 1},
  };
  // Accepting during the login records the day and sends the confirm; group 3 does so without
  // asking, even with a prepared answer of no. A refusal fails the account and the global state.
  // After the login the question is asked but a yes changes nothing, and a requested past
  // statement only opens a popup.
  for (const Case& c : cases) {
    panel.accounts.clear();
    panel.AddAccount(5, "8001", 2, c.group);
    panel.AddAccount(6, "8001", 3, 0);  // same user of another broker
    panel.asked = panel.ctpConfirmsSent = 0;
    panel.popups.clear();
    // A null key removes the whole section, so a day recorded by the previous case cannot satisfy
    // this one.
    WritePrivateProfileString("AccountDate", nullptr, nullptr, g_strTradeIni);
    panel.confirmAnswer = c.answer;
    panel.ctp = {true, c.viewRequested, c.loginInProgress, 20260310};
    g_nTradeState = 0;
    PostStatement(TN_SETTLEMENT, 2, "8001", "结算单");
    EXPECT_EQ(panel.asked, c.asked) << c.name;
    // The key joins user and broker, and the value is the day given in panel.ctp.
    EXPECT_EQ(AccountDate("Js8001_2"), c.recorded ? CString("20260310") : CString("")) << c.name;
    EXPECT_EQ(panel.ctpConfirmsSent, c.confirmsSent) << c.name;
    EXPECT_EQ(panel.accounts[0].state == ACC_STATE_LOGIN_FAILED, c.failed) << c.name;
    EXPECT_EQ(g_nTradeState == ACC_STATE_LOGIN_FAILED, c.failed) << c.name;
    EXPECT_EQ(static_cast<int>(panel.popups.size()), c.popups) << c.name;
    // Matching by user alone would also touch this account of broker 3.
    EXPECT_EQ(panel.accounts[1].state, 0) << c.name;
  }
  // No such account, or no session: the block is only freed.
  panel.asked = 0;
  PostStatement(TN_SETTLEMENT, 9, "8001", "x");
  panel.ctp.hasSession = false;
  PostStatement(TN_SETTLEMENT, 2, "8001", "x");
  EXPECT_EQ(panel.asked, 0);
}

TEST_F(TradeNotify, ALostLinkSaysSoAndClearsTheLoginWhenNoAccountIsIn) {
  panel.AddAccount(5, "a", 1).loginResult = ACC_LOGIN_OK;
  panel.AddAccount(6, "b", 1).loginResult = ACC_LOGIN_OK;
  g_bTradeLoggedIn = 1;
  g_nTradeLinkState = 1;
  // lParam carries the account number. Account 6 is still in, so the login flag holds until the
  // second loss.
  panel.PostMessage(UM_TRADE_NOTIFY, TN_DISCONNECTED, 5);
  PumpMessages();
  EXPECT_EQ(panel.accounts[0].loginResult, ACC_LOGIN_FAILED);
  EXPECT_EQ(g_bTradeLoggedIn, 1);
  EXPECT_EQ(g_nTradeLinkState, 1);  // the status bar's link pane stays checked while one is in
  ASSERT_EQ(panel.lines.size(), 1u);
  EXPECT_EQ(panel.lines[0].text, " 09:30:05 交易断线, 正在重连.....");
  EXPECT_EQ(panel.lines[0].color, TRADE_MSG_COLOR_RED);
  EXPECT_EQ(panel.frame.Of(UM_BEEP).size(), 1u);
  panel.PostMessage(UM_TRADE_NOTIFY, TN_DISCONNECTED, 6);
  PumpMessages();
  EXPECT_EQ(g_bTradeLoggedIn, 0);
  EXPECT_EQ(g_nTradeLinkState, 0);
}

TEST_F(TradeNotify, CancelledLoginFailsTheAccountsStillWaiting) {
  // The arguments are number, user, broker and group. Accounts 1 and 2 share group 2, but 2 is
  // already in; 3 and 4 share a user and differ in broker.
  panel.AddAccount(1, "a", 1, 2);
  panel.AddAccount(2, "b", 1, 2).loginResult = ACC_LOGIN_OK;
  panel.AddAccount(3, "c", 1, 0);
  panel.AddAccount(4, "c", 2, 0);
  panel.PostMessage(UM_TRADE_NOTIFY, TN_CANCEL_LOGIN, 0);  // no wait dialog: nothing
  PumpMessages();
  EXPECT_TRUE(panel.failed.empty());
  panel.wait = {true, 2, 0, ""};
  panel.PostMessage(UM_TRADE_NOTIFY, TN_CANCEL_LOGIN, 0);
  PumpMessages();
  EXPECT_EQ(panel.failed, (std::vector<std::pair<uint16_t, int>>{{1, 1}}));
  panel.failed.clear();
  // With group 0 the wait is for broker 2 and user c, which leaves out account 3 of broker 1.
  panel.wait = {true, 0, 2, "c"};
  panel.PostMessage(UM_TRADE_NOTIFY, TN_CANCEL_LOGIN, 0);
  PumpMessages();
  EXPECT_EQ(panel.failed, (std::vector<std::pair<uint16_t, int>>{{4, 1}}));
  // Two of the three cancels had a dialog to destroy.
  EXPECT_EQ(panel.waitDestroyed, 2);
}

TEST_F(TradeNotify, NoticesInHtmlGoToTheInformationWindowOthersToPopups) {
  struct Case {
    WPARAM code;
    const char* text;
    const char* html;
    const char* popup;
  } cases[] = {
      {TN_NOTICE, "第一行<br>第二行", "通知|第一行<br>第二行", nullptr},
      {TN_NOTICE, "a&nbsp;b", "通知|a&nbsp;b", nullptr},
      {TN_NOTICE, "<b>plain</b>", nullptr, "通知|3|<b>plain</b>"},
      {TN_TRADING_NOTICE, "x<br>", nullptr, "交易通知|2|x<br>"},
  };
  // A notice goes to the information window when it holds a line break tag or a non-breaking space
  // entity; a bold tag alone does not count. A trading notice becomes a popup even with a line
  // break tag.
  for (const Case& c : cases) {
    panel.html.clear();
    panel.popups.clear();
    panel.PostMessage(UM_TRADE_NOTIFY, c.code, reinterpret_cast<LPARAM>(new CString(c.text)), DeleteLParam<CString>);
    PumpMessages();
    EXPECT_EQ(panel.html, c.html ? std::vector<std::string>{c.html} : std::vector<std::string>{}) << c.text;
    EXPECT_EQ(panel.popups, c.popup ? std::vector<std::string>{c.popup} : std::vector<std::string>{}) << c.text;
  }
  panel.PostMessage(UM_TRADE_NOTIFY, TN_FUND_PWD_CHANGED, 0);
  panel.PostMessage(UM_TRADE_NOTIFY, 0xFE02, 0);  // unknown: ignored
  PumpMessages();
  ASSERT_EQ(panel.lines.size(), 1u);
  EXPECT_EQ(panel.lines[0].text, " 09:30:05 修改资金密码成功");
  EXPECT_EQ(panel.lines[0].color, TRADE_MSG_COLOR_BLACK);
}

// Builds a kept packet of one byte, the tag that identifies it later. The account sits in the high
// word. The returned record holds the only pointer to the heap block.
ST_GwKeptPacket Kept(uint16_t account, uint8_t exchange, uint32_t order, int32_t keptAt, uint8_t tag) {
  auto* in = new ST_GwIncoming{new uint8_t[1]{tag}, 1, 1};
  return {in, keptAt, MAKELONG(0, account), exchange, order};
}

TEST_F(TradeNotify, OnTradeReplayUnlinksBeforeItSends) {
  const int32_t now = static_cast<int32_t>(g_now);
  panel.notify.KeepPacket(Kept(5, '1', 900, now - 3, 1));
  panel.notify.KeepPacket(Kept(5, '1', 901, now - 3, 2));   // another order
  panel.notify.KeepPacket(Kept(5, '1', 900, now - 25, 3));  // too old: dropped unsent
  panel.notify.KeepPacket(Kept(6, '1', 900, now - 1, 4));   // another account
  // At 19 seconds this one is still sent, while the matching packet of 25 seconds is dropped.
  panel.notify.KeepPacket(Kept(5, '1', 900, now - 19, 5));
  // The packet handler keeps a packet of its own while the replay runs.
  panel.onGwPacket = [&] { panel.notify.KeepPacket(Kept(5, '1', 900, now, 9)); };
  panel.PostMessage(UM_TRADE_REPLAY, MAKELONG('1', 5), 900);
  PumpMessages();
  ASSERT_EQ(panel.gwPackets.size(), 2u);
  EXPECT_EQ(panel.gwPackets[0][0], 1);
  EXPECT_EQ(panel.gwPackets[1][0], 5);
  EXPECT_EQ(panel.notify.KeptCount(), 4);  // 901, account 6 and the two kept meanwhile
  // The handler refers to locals of this test and would add to the last count, so it is removed
  // first.
  panel.onGwPacket = nullptr;
  panel.gwPackets.clear();
  // The four packets left are now 30 to 33 seconds old. The replay names order 900 of account 5,
  // yet the other order and account 6 expire with it.
  g_now += 30;
  panel.PostMessage(UM_TRADE_REPLAY, MAKELONG('1', 5), 900);
  PumpMessages();
  EXPECT_TRUE(panel.gwPackets.empty());
  EXPECT_EQ(panel.notify.KeptCount(), 0);
}

}  // namespace
