// The frame's close with trade gateway links open: it closes them, waits for their close and
// deletes them before it goes, and keeps the packet sequence for the next start.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/app_paths.h"
#include "platform/afx/profile.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_pump.h"
#include "res/trade_ids.h"
#include "sim/gateway_server.h"
#include "tests/frame/terminal_fixture.h"
#include "res/trade_bar_ids.h"
#include "trade/session/exchange_status.h"
#include "trade/ui/trade_bar.h"

namespace {

// Drives a real main frame against a simulated gateway on a local port, with an answerer function
// in the user's place at the login box. A test writes the ini, opens the frame, logs 880002 in,
// posts WM_CLOSE and pumps messages until g_pMainFrame is null. The gateway is a local of the test
// and outlives the frame, so its session count can still be read afterwards. The second test opens
// a frame twice in one working folder and compares the records from before and after.
class TradeExit : public TerminalFixture {};

// Scans from the first entry at each call, so a wait that starts after the message came still
// finds it while the ring holds it. An empty ring gives false.
bool RingHas(const CTradeMsgRing& ring, const std::string& part) {
  for (int i = 0; i < ring.Size(); ++i)
    if (std::string(ring.Entry(i).text).find(part) != std::string::npos) return true;
  return false;
}

TEST_F(TradeExit, TheFramesCloseDeletesEveryGatewayLink) {
  sim::SimGateway gateway;
  ASSERT_TRUE(gateway.Start());
  WriteWorkingFolder();
  // The server line carries the gateway's port, so the gateway has to be running before this is
  // written. TaIndex=40 is the stored sequence that the last checks build on.
  WriteFile("DiDerav.ini", "[System]\r\nTaIndex=40\r\n[TradeBroke]\r\n模拟期货=20 0001\r\n[TradeServers]\r\n"
                           "模拟主站=0 127.0.0.1 " + std::to_string(gateway.Port()) + " SIM1 SIM2\r\n");
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([frame] { return !frame->Session().m_init.m_bNoZqData; }, kWaitMs));
  // The lambda captures nothing, so it can stay installed for later dialogs. The fields are filled
  // before IDOK is returned, since that answer ends the login box.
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
  // The ring and the rich edit are separate stores, so text found in the ring may not have reached
  // the control yet.
  ASSERT_TRUE(PumpMessagesUntil([&] {
    panel.m_richMsg.GetWindowText(line);
    return line.Find("交易登录成功") >= 0;
  }, kWaitMs));

  frame->m_bCloseNoAsk = true;
  // Posted, not sent: the close then runs inside the pump below, where the links' own close
  // messages can be handled too.
  frame->PostMessage(WM_CLOSE);
  // The predicate reads just the global, because frame and panel, a member of it, must not be
  // touched once the frame has gone.
  ASSERT_TRUE(PumpMessagesUntil([] { return g_pMainFrame == nullptr; }, kWaitMs));
  EXPECT_TRUE(PumpMessagesUntil([&] { return gateway.ActiveSessions() == 0; }, kWaitMs));
  EXPECT_EQ(GetPrivateProfileInt("System", "TaIndex", 0, (dir_ + "DiDerav.ini").c_str()), g_nTradeSeq.load());
  // With 40 stored, a sequence that merely counted on from 40 for a few packets would fail here.
  EXPECT_GT(g_nTradeSeq.load(), 1040);
  gateway.Stop();
}

// Logs 880002 in through the panel's login box; the panel, or nullptr.
CTradeBar* LogIn(CMainFrame* frame) {
  SetAnswerer([](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kDialog) return IDOK;
    if (r.dialog->m_nIDTemplate == IDD_TRADE_LOGIN) {
      r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->SetWindowText("880002");
      r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD), "222222");
    }
    return IDOK;
  });
  frame->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
  CTradeBar& panel = frame->m_wndTradeBar;
  // Needs both the message and the account entry, since callers go on to read m_arrAccount[0].
  if (!PumpMessagesUntil([&] { return RingHas(panel.Ring(), "交易登录成功") && panel.AccountCount() == 1; }, kWaitMs))
    return nullptr;
  return &panel;
}

TEST_F(TradeExit, TheDaysRecordsComeBackAtTheNextLoginOfTheDay) {
  sim::SimGateway gateway;
  ASSERT_TRUE(gateway.Start());
  WriteWorkingFolder();
  WriteFile("DiDerav.ini", "[TradeBroke]\r\n模拟期货=20 0001\r\n[TradeServers]\r\n"
                           "模拟主站=0 127.0.0.1 " + std::to_string(gateway.Port()) + " SIM1 SIM2\r\n");
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([frame] { return !frame->Session().m_init.m_bNoZqData; }, kWaitMs));
  CTradeBar* panel = LogIn(frame);
  ASSERT_NE(panel, nullptr);
  // Copied now because the file names are built from it after the panel has gone.
  const int32_t day = panel->m_arrAccount[0].tradingDay;
  ASSERT_EQ(panel->Files().FileDate(), day);
  for (int x = 0; x < EXCHANGE_COUNT; ++x) g_abExchangeState[x] = 8;
  {
    // Held while the order is added, filled in and sent, then released by the block's end before
    // the wait starts pumping.
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    ST_WtOrder* o = panel->AddPendingOrder();
    o->accountId = panel->m_arrAccount[0].accountId;
    o->exchange = '0';
    std::strcpy(o->instrument, "cu2601");
    o->price = 72010;
    o->qty = 2;
    panel->SendOrder(*o, panel->m_arrAccount[0]);
  }
  // The size test comes first, so m_arrOrder[0] is read only once a trade has arrived.
  ASSERT_TRUE(PumpMessagesUntil([&] {
    CSingleLock lock(&panel->m_mutexTrade, TRUE);
    return panel->m_arrTrade.GetSize() == 1 && panel->m_arrOrder[0].status == WT_ST_FILLED;
  }, kWaitMs));
  // Copies, not references: the arrays go with the frame, and these are the expected bytes for the
  // second start.
  const ST_WtOrder order = panel->m_arrOrder[0];
  const ST_CjTrade fill = panel->m_arrTrade[0];
  frame->m_bCloseNoAsk = true;
  frame->PostMessage(WM_CLOSE);
  ASSERT_TRUE(PumpMessagesUntil([] { return g_pMainFrame == nullptr; }, kWaitMs));
  ASSERT_TRUE(PumpMessagesUntil([&] { return gateway.ActiveSessions() == 0; }, kWaitMs));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "DiDerav/" + std::to_string(day) + "Wt"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "DiDerav/" + std::to_string(day) + "Cj"));

  frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([frame] { return !frame->Session().m_init.m_bNoZqData; }, kWaitMs));
  panel = LogIn(frame);
  ASSERT_NE(panel, nullptr);
  // The predicate is never true, so this pumps for the full 200 ms; a record added late or twice
  // would then show in the sizes below.
  PumpMessagesUntil([] { return false; }, 200);
  ASSERT_EQ(panel->m_arrOrder.GetSize(), 1);
  ASSERT_EQ(panel->m_arrTrade.GetSize(), 1);
  // Compares the whole struct, so a field lost or altered on the way through the file fails even
  // if no check names it.
  EXPECT_EQ(std::memcmp(&panel->m_arrOrder[0], &order, sizeof order), 0);
  EXPECT_EQ(std::memcmp(&panel->m_arrTrade[0], &fill, sizeof fill), 0);
  // The array is global and would otherwise carry the 8s into later tests.
  std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
  frame->m_bCloseNoAsk = true;
  frame->PostMessage(WM_CLOSE);
  ASSERT_TRUE(PumpMessagesUntil([] { return g_pMainFrame == nullptr; }, kWaitMs));
  gateway.Stop();
}

}  // namespace
