/*
 * Runs the trading login end to end against a simulated gateway on loopback. The fixture writes an
 * ini file that names the gateway's port, loads it and builds a panel; an answerer then fills in
 * the login dialog in the user's place. Login returns before the gateway has answered, so the
 * tests pump messages until the message ring, the account record or the gateway's own counters
 * show the outcome. Login state lives in globals shared by the whole process, which is why it is
 * reset before each panel is built. Two tests also send gateway messages straight to the panel, to
 * reach cases a normal session would not produce.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/app_paths.h"
#include "core/frame_settings.h"
#include "core/trade_link_state.h"
#include "platform/afx/profile.h"
#include "platform/ui/answerer.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/resource_table.h"
#include "res/trade_ids.h"
#include "sim/gateway_server.h"
#include "tests/support/temp_dir.h"
#include "tests/trade/ui/login_panel_fixture.h"
#include "trade/session/exchange_status.h"
#include "trade/ui/trade_login.h"

namespace {

// The upper limit of a wait, not a fixed delay; a test fails when its condition has not come true
// by then.
constexpr int kWaitMs = 5000;
constexpr const char* kUser = "880001";
// The password the gateway accepts. It must not occur in the ini text for some other reason, since
// the tests search the saved files for it.
constexpr const char* kPassword = "111111";

class TradeLogin : public ::testing::Test {
 protected:
  // The gateway has to start first, because its port is written into the ini file. The store is
  // loaded and the globals are cleared before the panel exists, so a value found set later was set
  // during the test.
  void SetUp() override {
    EnsureApplication();
    LoadResources();
    ASSERT_TRUE(gateway.Start());
    ini = dir.File("DiDerav.ini");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the store reads it. TaIndex=5 is the base of the sequence number checked after the
    // first login.
    std::ofstream(ini, std::ios::binary) << "[System]\r\nTaIndex=5\r\n[TradeBroke]\r\n模拟网关=20 0001\r\n"
                                         << "[TradeServers]\r\n模拟主站=0 127.0.0.1 " << gateway.Port()
                                         << " S1 S2\r\n";
    g_strTradeIni = ini.c_str();
    ASSERT_EQ(LoadTradeAccountStore(ini.c_str()), 1);
    g_nTradeState = 0;
    g_bTradeLoggedIn = 0;
    g_nTradeLinkState = 0;
    g_bTradeIconAlt = 0;
    g_byQuickOrderMode = 0;
    panel = std::make_unique<LoginPanel>();
    ASSERT_TRUE(panel->Create());
  }
  // The order matters. The answerer goes first because its lambda holds this. The links are
  // deleted while the panel window still exists, and the messages left over are pumped before the
  // windows are destroyed. The gateway stops last, when no client of the panel remains.
  void TearDown() override {
    SetAnswerer(nullptr);
    // The pointer may already be null, after a requested close for instance; deleting null does
    // nothing.
    for (ST_TradeAccount& a : panel->accounts) delete a.gateway;
    // Drops the records with their now dangling link pointers before pumping, so that no handler
    // can find them.
    panel->accounts.clear();
    PumpMessages();
    panel->DestroyWindow();
    panel->frame.DestroyWindow();
    panel.reset();
    PumpMessages();
    gateway.Stop();
  }

  // Answers the login dialog with the account and password, keeping what it showed.
  void AnswerLogin(const char* user, const char* password) {
    // The two strings are captured as pointers, so they must live until the answerer is replaced;
    // the literals and constants passed here do.
    SetAnswerer([this, user, password](const AnswerRequest& r) {
      // A request that is not a dialog is simply answered with OK.
      if (r.kind != AnswerKind::kDialog) return IDOK;
      CDialog* d = r.dialog;
      d->GetWindowText(caption);
      passwordStyle = d->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD))->GetStyle();
      auto* servers = static_cast<CListBox*>(d->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_SERVERS)));
      // With an empty server list serverLine keeps its earlier value.
      if (servers->GetCount() > 0) servers->GetText(0, serverLine);
      d->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->SetWindowText(user);
      d->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD), password);
      return IDOK;
    });
  }

  // The type must match as well as the text: a red line is not found when asked for with type 0.
  // The text may be any part of the entry, so a test can leave out the name in front.
  bool RingHas(const std::string& part, uint8_t type) const {
    for (int i = 0; i < panel->ring.Size(); ++i) {
      const ST_TradeMsg m = panel->ring.Entry(i);
      if (std::string(m.text).find(part) != std::string::npos && m.type == type) return true;
    }
    return false;
  }

  // True means only that the login was started. A wrong password also gives true here, and its
  // failure arrives later as a message.
  bool LogIn(const char* user, const char* password) {
    AnswerLogin(user, password);
    return panel->login.Login();
  }

  // Every file of the folder and every ring entry, where no password may ever appear.
  std::string Everything() const {
    // The contents are joined without separators, which cannot hide a password that occurs in one
    // of them. Files are read as binary, so the bytes are searched exactly as they were written.
    std::string all;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir.Path())) {
      if (!f.is_regular_file()) continue;
      std::ifstream in(f.path(), std::ios::binary);
      all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (int i = 0; i < panel->ring.Size(); ++i) all += panel->ring.Entry(i).text;
    return all;
  }

  sim::SimGateway gateway;
  TempDir dir{"trade_login_"};
  std::string ini;
  std::unique_ptr<LoginPanel> panel;
  CString caption;
  DWORD passwordStyle = 0;
  CString serverLine;
};

// 禁用 (3), chosen in the trade menu and kept in [Setup] SelTradeWay, outlives a login.
TEST_F(TradeLogin, ALoginLeavesAQuoteOrderModeChosenByHand) {
  // SetUp left the mode at 0, from which a login moves it to 1, as the next test shows. Starting
  // from 3 shows that a mode already chosen is kept.
  g_byQuickOrderMode = 3;
  ASSERT_TRUE(LogIn(kUser, kPassword));
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas("交易登录成功", 0); }, kWaitMs));
  EXPECT_EQ(g_byQuickOrderMode, 3);
}

TEST_F(TradeLogin, OneAccountLogsInOverLoopbackAndConfirmsItsStatementOnce) {
  ASSERT_TRUE(LogIn(kUser, kPassword));
  // These checks come before any wait for the gateway's answer: the account record and the open
  // wait box belong to the start of the login, not to its success.
  EXPECT_TRUE(panel->login.LoginStarted());
  EXPECT_EQ(caption, CString("交易登录"));
  EXPECT_NE(passwordStyle & ES_PASSWORD, 0u);
  EXPECT_EQ(serverLine, CString(" 1\t模拟主站"));
  ASSERT_EQ(panel->AccountCount(), 1);
  EXPECT_TRUE(panel->login.LoginWait().open);

  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas("交易登录成功", 0); }, kWaitMs));
  EXPECT_EQ(gateway.LastLoginSeq(), 1005);  // the first request of the run: TaIndex + 1000
  const ST_TradeAccount& a = panel->accounts[0];
  EXPECT_STREQ(a.name, "ZhangSan");
  EXPECT_EQ(a.tradingDay, 20260105);
  EXPECT_EQ(a.loginResult, ACC_LOGIN_OK);
  EXPECT_EQ(g_bTradeLoggedIn, 1);
  EXPECT_EQ(g_nTradeLinkState, 1);
  EXPECT_EQ(g_bTradeIconAlt, 1);
  EXPECT_EQ(g_byQuickOrderMode, 1);
  EXPECT_FALSE(panel->login.LoginWait().open);
  EXPECT_TRUE(RingHas("ZhangSan 交易登录成功", 0));

  ASSERT_TRUE(PumpMessagesUntil([&] { return gateway.SettlementConfirms() >= 1; }, kWaitMs));
  // The condition never holds, so this pumps for the full 100 ms and gives an unwanted second
  // confirmation time to arrive before the counts are compared with 1.
  PumpMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(panel->asked, 1);
  EXPECT_EQ(gateway.SettlementConfirms(), 1);
  // The choices are remembered, the password nowhere.
  EXPECT_EQ(GetPrivateProfileInt("TradeAccount", "880001_0", 0, ini.c_str()), 880001u);
  EXPECT_EQ(Everything().find(kPassword), std::string::npos);
}

TEST_F(TradeLogin, AWrongPasswordFailsTheAccountInRed) {
  ASSERT_TRUE(LogIn(kUser, "999999"));
  // The failure names the user id, whereas the success line carries the client name that came with
  // the login.
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas("880001登录失败:资金帐号或密码错误", TRADE_MSG_RED); }, kWaitMs));
  const ST_TradeAccount& a = panel->accounts[0];
  EXPECT_EQ(a.loginResult, ACC_LOGIN_FAILED);
  EXPECT_EQ(a.state, ACC_STATE_LOGIN_FAILED);
  EXPECT_EQ(g_nTradeState, ACC_STATE_LOGIN_FAILED);
  EXPECT_FALSE(RingHas("交易登录成功", 0));
  EXPECT_EQ(Everything().find("999999"), std::string::npos);
}

TEST_F(TradeLogin, AFailedLoginDoesNotBlockTheNextLoginOfThatUser) {
  ASSERT_TRUE(LogIn(kUser, "999999"));
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas("登录失败:资金帐号或密码错误", TRADE_MSG_RED); }, kWaitMs));
  // Kept only to compare addresses; it must not be dereferenced once the second login has begun.
  const CGatewayConnection* failedLink = panel->accounts[0].gateway->Connection();
  ASSERT_NE(failedLink, nullptr);
  EXPECT_EQ(g_nTradeLinkState, 0);

  ASSERT_TRUE(LogIn(kUser, kPassword));
  // The failed record is taken over and its link closed, not left beside a second record.
  ASSERT_EQ(panel->AccountCount(), 1);
  // The comparison means something because the old link is still held as detached. Had it been
  // freed already, the new link could have received the same address.
  EXPECT_NE(panel->accounts[0].gateway->Connection(), failedLink);
  EXPECT_EQ(panel->login.DetachedCount(), 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas("ZhangSan 交易登录成功", 0); }, kWaitMs));
  const ST_TradeAccount& a = panel->accounts[0];
  EXPECT_EQ(static_cast<int>(a.loginResult), ACC_LOGIN_OK);
  EXPECT_NE(static_cast<int>(a.state), ACC_STATE_LOGIN_FAILED);
  EXPECT_EQ(static_cast<int>(a.slot), 0);
  EXPECT_EQ(g_nTradeLinkState, 1);
  // The refusal of a repeated login would have shown up here as a UI request.
  EXPECT_TRUE(panel->frame.Of(UM_UI_REQUEST).empty());
  EXPECT_TRUE(PumpMessagesUntil([&] { return panel->login.DetachedCount() == 0; }, kWaitMs));
}

TEST_F(TradeLogin, ASecondLoginOfTheSameUserIsRefused) {
  ASSERT_TRUE(LogIn(kUser, kPassword));
  // The test does not wait for the first login to succeed, so the refusal must not depend on its
  // outcome.
  EXPECT_FALSE(LogIn(kUser, kPassword));
  PumpMessages();
  const std::vector<FrameRequest> texts = panel->frame.Of(UM_UI_REQUEST);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "禁止重复登录!");
  EXPECT_EQ(panel->AccountCount(), 1);
}

// A dropped link stays with its account for the reconnect and reports the loss; a link the panel
// closed itself (a logout) is deleted quietly. Both beep.
class TradeLoginClose : public TradeLogin, public ::testing::WithParamInterface<bool> {};

// The parameter is true when the panel asks for the close and false when the gateway drops its
// clients. The beep is common to both, so it serves as the signal to wait for; the message, the
// link pointer and the login result then tell them apart.
TEST_P(TradeLoginClose, AClosedLinkIsReportedOrDeletedByWhoClosedIt) {
  const bool requested = GetParam();
  ASSERT_TRUE(LogIn(kUser, kPassword));
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas("交易登录成功", 0); }, kWaitMs));
  // Not to be used after the close: in the requested case the link is deleted while messages are
  // pumped.
  CGatewayConnection* c = panel->accounts[0].gateway->Connection();
  if (requested) {
    c->CloseAsRequested();
  } else {
    gateway.DropClients();
  }
  ASSERT_TRUE(PumpMessagesUntil(
      [&] {
        // Both values are compared because the beep for a failed login has the same pitch and
        // differs only in its length.
        for (const FrameRequest& r : panel->frame.Of(UM_BEEP))
          if (r.wParam == GW_CLOSED_BEEP_HZ && r.lParam == GW_CLOSED_BEEP_MS) return true;
        return false;
      },
      kWaitMs));
  PumpMessages();
  EXPECT_EQ(RingHas("交易断线, 正在重连.....", TRADE_MSG_RED), !requested);
  EXPECT_EQ(panel->accounts[0].gateway == nullptr, requested);
  EXPECT_EQ(panel->accounts[0].loginResult, requested ? ACC_LOGIN_OK : ACC_LOGIN_FAILED);
  if (!requested) {
    EXPECT_EQ(g_nTradeLinkState, 0);
  }
}

// Bool() yields false and then true, which become the suffixes Dropped and Requested.
INSTANTIATE_TEST_SUITE_P(ByWhoClosed, TradeLoginClose, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Requested" : "Dropped"; });

TEST_F(TradeLogin, ExitDeletesEveryLinkAndSavesTheSequence) {
  ASSERT_TRUE(LogIn(kUser, kPassword));
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas("交易登录成功", 0); }, kWaitMs));
  // Closing takes two stages: the accounts lose their links at once, while the links themselves
  // count as closing until messages have been pumped.
  EXPECT_NE(CloseAllTradeGateways(), 0);
  EXPECT_EQ(panel->accounts[0].gateway, nullptr);
  EXPECT_NE(TradeGatewaysClosing(), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return TradeGatewaysClosing() == 0; }, kWaitMs));
  EXPECT_EQ(GetPrivateProfileInt("System", "TaIndex", 0, ini.c_str()), g_nTradeSeq.load());
  // The gateway notices the end of a session in its own time, so this needs a wait of its own.
  EXPECT_TRUE(PumpMessagesUntil([&] { return gateway.ActiveSessions() == 0; }, kWaitMs));
  EXPECT_EQ(CloseAllTradeGateways(), 0);  // nothing left to close
}

TEST_F(TradeLogin, WhileThePanelIsHiddenAFailureGoesToTheWaitBoxWithAShortBeep) {
  panel->visible = false;
  ASSERT_TRUE(LogIn(kUser, "999999"));
  // The ring stays empty while the panel is hidden, so the wait looks at the account record
  // instead. The result is tested as a bit, which still works if other bits are set beside it.
  ASSERT_TRUE(PumpMessagesUntil([&] { return (panel->accounts[0].loginResult & ACC_LOGIN_FAILED) != 0; }, kWaitMs));
  PumpMessages();
  EXPECT_EQ(panel->ring.Size(), 0);
  bool beeped = false;
  for (const FrameRequest& r : panel->frame.Of(UM_BEEP))
    beeped = beeped || (r.wParam == GW_CLOSED_BEEP_HZ && r.lParam == LOGIN_FAILED_BEEP_MS);
  EXPECT_TRUE(beeped);
  EXPECT_TRUE(panel->login.LoginWait().open);
}

// SetClock takes a plain function that cannot capture anything, so the fixed time is kept in a
// global.
int32_t g_statusNow = 1767225600;
int32_t StatusNow() { return g_statusNow; }

TEST_F(TradeLogin, StatusStatesSetTheExchangesAndOnlyNearGatewayClocks) {
  ASSERT_TRUE(LogIn(kUser, kPassword));
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas("交易登录成功", 0); }, kWaitMs));
  CGatewayConnection::SetClock(StatusNow);
  const int logins = gateway.Logins();
  // Per exchange: its state byte and its gateway clock; an offset of 300 s or more, or no
  // clock, leaves the offset as it was.
  const struct {
    uint8_t state;
    uint32_t clock;
    // The offset is the gateway clock minus the fixed time: 1767225610 - 1767225600 = 10, and
    // 1767225500 gives -100. 1767225899 is 299 ahead and still accepted, while 1767225900 is 300
    // ahead and leaves the initial 0.
    int32_t offset;
  } cases[kGwExchangeCount] = {{8, 1767225610, 10}, {0, 1767225900, 0}, {11, 1767225899, 299},
                               {4, 0, 0},          {5, 1767225500, -100}};
  // Six header bytes, one state byte per exchange, then one four-byte clock per exchange. With
  // five exchanges that is 6 + 5 + 20 = 31 bytes, and the clocks begin at 11, an offset written
  // out below that must follow any change of the count.
  std::vector<uint8_t> packet(6 + kGwExchangeCount + 4 * kGwExchangeCount, 0);
  packet[0] = GW_STATUS_STATES;
  packet[1] = GW_STATUS >> 8;
  const uint32_t length = static_cast<uint32_t>(packet.size());
  // The length field covers the whole packet, header included.
  std::memcpy(packet.data() + 2, &length, 4);
  for (int i = 0; i < kGwExchangeCount; ++i) {
    packet[6 + static_cast<size_t>(i)] = cases[i].state;
    // Copied bytewise because the clocks begin at an odd offset and are not aligned.
    std::memcpy(packet.data() + 11 + 4 * i, &cases[i].clock, 4);
  }
  // Exchange 1 is sent with state 0. The 9 set beforehand shows that a zero state leaves the old
  // value alone.
  g_abExchangeState[1] = 9;
  ST_GwIncoming in{packet.data(), static_cast<int32_t>(packet.size()), static_cast<int32_t>(packet.size())};
  // SendMessage returns only after the packet has been handled, so the local buffer may be passed
  // by pointer and the fixed clock taken away straight after.
  panel->SendMessage(UM_GW_PACKET, panel->accounts[0].gateway->Connection()->AccountParam(), reinterpret_cast<LPARAM>(&in));
  CGatewayConnection::SetClock(nullptr);
  for (int i = 0; i < kGwExchangeCount; ++i) {
    EXPECT_EQ(panel->login.ClockOffset(i), cases[i].offset) << i;
    EXPECT_EQ(g_abExchangeState[i], cases[i].state != 0 ? cases[i].state : 9) << i;
  }
  // The states also ask for the login again, as after a reconnect.
  EXPECT_TRUE(PumpMessagesUntil([&] { return gateway.Logins() == logins + 1; }, kWaitMs));
  // SetUp does not reset this global, so the test clears it for those that follow.
  std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
}

// The link messages once read the connection in lParam before knowing it was still alive; one
// posted before its link was deleted then read freed memory.
TEST_F(TradeLogin, LinkMessagesOfAFreedConnectionTouchNothing) {
  ASSERT_TRUE(LogIn(kUser, kPassword));
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas("交易登录成功", 0); }, kWaitMs));
  // Lets the login run through to its confirmation first, so that a late message of its own does
  // not disturb the beep count taken below.
  ASSERT_TRUE(PumpMessagesUntil([&] { return gateway.SettlementConfirms() >= 1; }, kWaitMs));
  PumpMessages();
  const size_t beeps = panel->frame.Of(UM_BEEP).size();
  auto* gone = new CGatewayConnection(panel->GetSafeHwnd());
  delete gone;
  // The key belongs to a live account while lParam names a deleted link. Finding the account is
  // therefore not enough; the handler must also notice that the link is not the account's own.
  const WPARAM key = panel->accounts[0].gateway->Connection()->AccountParam();
  for (UINT message : {UM_GW_SENDPUMP, UM_GW_CONNECTED, UM_GW_CLOSED})
    panel->SendMessage(message, key, reinterpret_cast<LPARAM>(gone));
  // The same close again, under a key not taken from the account.
  panel->SendMessage(UM_GW_CLOSED, MAKELONG(0xFFFF, 0), reinterpret_cast<LPARAM>(gone));
  PumpMessages();
  // The live link is still in place, and neither a loss message nor a further beep came of the
  // stale messages.
  EXPECT_NE(panel->accounts[0].gateway, nullptr);
  EXPECT_FALSE(RingHas("交易断线", TRADE_MSG_RED));
  EXPECT_EQ(panel->frame.Of(UM_BEEP).size(), beeps);
}

}  // namespace
