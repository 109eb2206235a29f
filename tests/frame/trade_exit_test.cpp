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
#include "res/trade_bar_ids.h"
#include "trade/ui/trade_bar.h"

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
  ASSERT_TRUE(PumpMessagesUntil([frame] { return !frame->Session().m_init.m_bNoZqData; }, kWaitMs));
  SetAnswerer([](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kDialog) return IDOK;
    if (r.dialog->m_nIDTemplate == IDD_TRADE_LOGIN) {
      r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->SetWindowText("880002");
      r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD), "222222");
    }
    return IDOK;
  });
  // The trading entry makes the panel, whose login box logs the account in and shows the panel.
  frame->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
  CTradeBar& panel = frame->m_wndTradeBar;
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas(panel.Ring(), "交易登录成功"); }, kWaitMs));
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel.IsBarVisible() != FALSE; }, kWaitMs));
  EXPECT_EQ(panel.GetDockSide(), CBRS_ALIGN_BOTTOM);
  ASSERT_EQ(panel.AccountCount(), 1);
  CString label;
  EXPECT_TRUE(PumpMessagesUntil([&] {
    panel.GetDlgItemText(static_cast<int>(IDC_TB_ACCOUNT), label);
    return !label.IsEmpty();
  }, kWaitMs));
  ASSERT_EQ(gateway.ActiveSessions(), 1);
  CString line;
  ASSERT_TRUE(PumpMessagesUntil([&] {
    panel.m_richMsg.GetWindowText(line);
    return line.Find("交易登录成功") >= 0;
  }, kWaitMs));

  frame->m_bCloseNoAsk = true;
  frame->PostMessage(WM_CLOSE);
  ASSERT_TRUE(PumpMessagesUntil([] { return g_pMainFrame == nullptr; }, kWaitMs));
  EXPECT_TRUE(PumpMessagesUntil([&] { return gateway.ActiveSessions() == 0; }, kWaitMs));
  EXPECT_EQ(GetPrivateProfileInt("System", "TaIndex", 0, (dir_ + "DiDerav.ini").c_str()), g_nTradeSeq.load());
  EXPECT_GT(g_nTradeSeq.load(), 1040);
  gateway.Stop();
}

}  // namespace
