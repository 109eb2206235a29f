// A CTP account logs in from the trading login box through the frame's back-end entry, over the
// simulated front: the statement is confirmed, a drop is told and the session logs in again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "platform/afx/profile.h"
#include "platform/ctp/trader_api.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_pump.h"
#include "res/trade_ids.h"
#include "sim/ctp_front.h"
#include "tests/frame/terminal_fixture.h"
#include "tests/trade/ui/login_panel_fixture.h"
#include "trade/session/account_connect.h"
#include "trade/session/exchange_status.h"
#include "trade/ui/sfit_window_panel.h"

namespace {

// The stand-in panel with what a panel does for its CTP accounts: it confirms their statements
// through the session and knows them by their callback object.
class CtpLoginPanel : public LoginPanel {
 public:
  CSfitWindowPanel ctpSide{&ring, &notify};
  ST_CtpStatementState CtpStatement(const ST_TradeAccount& a) override {
    return {a.session != nullptr, false, true, a.session ? a.session->Spi()->TradingDay() : 0};
  }
  void SendCtpStatementConfirm(ST_TradeAccount& a) override {
    if (a.session) a.session->Spi()->SendSettlementInfoConfirm();
  }
  ST_TradeAccount* AccountOfSession(LPARAM session) override {
    for (ST_TradeAccount& a : accounts)
      if (a.session && reinterpret_cast<LPARAM>(a.session->Spi()) == session) return &a;
    return nullptr;
  }
};

bool RingHas(const CTradeMsgRing& ring, const std::string& part) {
  for (int i = 0; i < ring.Size(); ++i)
    if (std::string(ring.Entry(i).text).find(part) != std::string::npos) return true;
  return false;
}

class SfitLogin : public TerminalFixture {};

TEST_F(SfitLogin, ACtpAccountLogsInFromTheLoginBoxAndAgainAfterADrop) {
  CtpApiSettings settings;
  settings.reconnectDelayMs = 50;
  settings.queriesPerSecond = 1000;
  SetCtpApiSettings(settings);
  sim::SimCtpFront front;
  ASSERT_TRUE(front.Start(0));
  WriteWorkingFolder();
  WriteFile("DiDerav.ini", "[TradeBroke]\r\n模拟CTP=80 9999\r\n[TradeServers]\r\n模拟前置=0 127.0.0.1 0 S1 S2\r\n"
                           "[模拟前置]\r\n1=tcp://127.0.0.1:" + std::to_string(front.Port()) + "\r\n");
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(LoadTradeAccountStore(g_strTradeIni), 1);
  // The frame installed the CTP branch of ConnectAccount.
  ASSERT_EQ(g_pfnConnectCtpAccount, &ConnectCtpAccount);

  auto panel = std::make_unique<CtpLoginPanel>();
  ASSERT_TRUE(panel->Create());
  panel->ctpSide.timings.gapMs = 50;
  std::vector<std::string> steps;
  panel->ctpSide.showLoginStep = [&](const ST_TradeAccount&, const char* text) { steps.push_back(text); };
  ASSERT_TRUE(panel->ctpSide.Create(panel->GetSafeHwnd(), frame->GetSafeHwnd()));
  SetAnswerer([](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kDialog) return IDOK;
    if (r.dialog->m_nIDTemplate == IDD_TRADE_LOGIN) {
      r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->SetWindowText("100002");
      r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD), "222222");
    }
    return IDOK;
  });
  for (uint8_t& state : g_abExchangeState) state = 0xEE;
  ASSERT_TRUE(panel->login.Login());
  ASSERT_EQ(panel->accounts.size(), 1u);
  ASSERT_NE(+panel->accounts[0].session, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([&] { return front.Confirms() == 1; }, kWaitMs));
  EXPECT_EQ(panel->asked, 1);  // the statement was shown and confirmed
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel->accounts[0].session->Spi()->OrdersReady(); }, kWaitMs));
  // The investor's name came before the positions, so the login line names the account.
  EXPECT_TRUE(PumpMessagesUntil([&] { return RingHas(panel->ring, "李四 交易登录成功"); }, kWaitMs));
  EXPECT_DOUBLE_EQ(panel->accounts[0].funds.available, 500000.0);
  EXPECT_EQ(steps, (std::vector<std::string>{"查询投资者成功", "查询交易编码成功", "查询资金账户成功", "请求查询持仓......"}));
  // The front's instrument statuses reach the exchange states on the window thread.
  EXPECT_TRUE(PumpMessagesUntil([] {
    for (uint8_t state : g_abExchangeState)
      if (state == 0xEE) return false;
    return true;
  }, kWaitMs));

  front.DropClients();
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas(panel->ring, "交易断线, 正在重连....."); }, kWaitMs));
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas(panel->ring, "100002 交易登录（重连）成功"); }, kWaitMs));
  EXPECT_EQ(front.Logins(), 2);
  EXPECT_EQ(front.Confirms(), 1);

  // The frame's close releases the session and keeps its order reference for the next login.
  const uint32_t nextRef = panel->accounts[0].session->Spi()->NextOrderRef();
  frame->m_bCloseNoAsk = true;
  frame->PostMessage(WM_CLOSE);
  ASSERT_TRUE(PumpMessagesUntil([] { return g_pMainFrame == nullptr; }, kWaitMs));
  EXPECT_EQ(+panel->accounts[0].session, nullptr);
  ST_AccountState state{};
  ASSERT_TRUE(ReadAccountState("100002", 0, state, g_strTradeIni));
  EXPECT_EQ(+state.nextOrderRef, nextRef);
  EXPECT_EQ(+state.tradingDay, 20260105);

  panel->DestroyWindow();
  panel->frame.DestroyWindow();
  panel.reset();
  g_pfnConnectCtpAccount = nullptr;
}

}  // namespace
