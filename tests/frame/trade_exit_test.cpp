// The frame's close with trade gateway links open: it closes them, waits for their close and
// deletes them before it goes, and keeps the packet sequence for the next start.
#include <gtest/gtest.h>

#include "core/app_paths.h"
#include "platform/afx/profile.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_pump.h"
#include "res/trade_ids.h"
#include "sim/gateway_server.h"
#include "tests/frame/terminal_fixture.h"
#include "tests/trade/ui/login_panel_fixture.h"

namespace {

class TradeExit : public TerminalFixture {};

bool RingHas(const CTradeMsgRing& ring, const std::string& part) {
  for (int i = 0; i < ring.Size(); ++i)
    if (std::string(ring.Entry(i).text).find(part) != std::string::npos) return true;
  return false;
}

TEST_F(TradeExit, TheFramesCloseDeletesEveryGatewayLink) {
  sim::SimGateway gateway;
  ASSERT_TRUE(gateway.Start());
  WriteWorkingFolder();
  WriteFile("DiDerav.ini", "[System]\r\nTaIndex=40\r\n[TradeBroke]\r\n模拟期货=20 0001\r\n[TradeServers]\r\n"
                           "模拟主站=0 127.0.0.1 " + std::to_string(gateway.Port()) + " SIM1 SIM2\r\n");
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(LoadTradeAccountStore(g_strTradeIni), 1);

  auto panel = std::make_unique<LoginPanel>();
  ASSERT_TRUE(panel->Create());
  SetAnswerer([](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kDialog) return IDOK;
    if (r.dialog->m_nIDTemplate == IDD_TRADE_LOGIN) {
      r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->SetWindowText("880002");
      r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD), "222222");
    }
    return IDOK;
  });
  ASSERT_TRUE(panel->login.Login());
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas(panel->ring, "交易登录成功"); }, kWaitMs));
  ASSERT_EQ(gateway.ActiveSessions(), 1);

  frame->m_bCloseNoAsk = true;
  frame->PostMessage(WM_CLOSE);
  ASSERT_TRUE(PumpMessagesUntil([] { return g_pMainFrame == nullptr; }, kWaitMs));
  EXPECT_EQ(panel->accounts[0].connection, nullptr);
  EXPECT_EQ(panel->login.DetachedCount(), 0);
  EXPECT_TRUE(PumpMessagesUntil([&] { return gateway.ActiveSessions() == 0; }, kWaitMs));
  EXPECT_EQ(GetPrivateProfileInt("System", "TaIndex", 0, (dir_ + "DiDerav.ini").c_str()), g_nTradeSeq.load());
  EXPECT_GT(g_nTradeSeq.load(), 1040);

  panel->DestroyWindow();
  panel->frame.DestroyWindow();
  panel.reset();
  gateway.Stop();
}

}  // namespace
