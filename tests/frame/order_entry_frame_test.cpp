// The order window in the running terminal: a quote's ask opens it on the contract at the ask, and
// what it sends reaches the simulated gateway's account and comes back filled into the lists.
#include <gtest/gtest.h>

#include <cstring>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/messages.h"
#include "core/push_subscription.h"
#include "pages/table_hooks.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_pump.h"
#include "res/order_ids.h"
#include "res/trade_bar_ids.h"
#include "res/trade_ids.h"
#include "sim/gateway_server.h"
#include "sim/order_matching.h"
#include "tests/frame/terminal_fixture.h"
#include "trade/session/exchange_status.h"
#include "trade/ui/dlg_order.h"
#include "trade/ui/trade_bar.h"

namespace {

class OrderEntryInFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    sim::GatewayOptions options;
    options.quotes = sim::MarketQuotes(service_->Market());
    gateway_ = std::make_unique<sim::SimGateway>(options);
    ASSERT_TRUE(gateway_->Start());
    WriteWorkingFolder();
    WriteFile("DiDerav.ini", "[TradeBroke]\r\n模拟期货=20 0001\r\n[TradeServers]\r\n模拟主站=0 127.0.0.1 " +
                                 std::to_string(gateway_->Port()) + " SIM1 SIM2\r\n");
    for (uint8_t& state : g_abExchangeState) state = 8;
  }
  void TearDown() override {
    std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
    CloseMainFrame();
    if (gateway_) gateway_->Stop();
    TerminalFixture::TearDown();
  }

  static bool RingHas(const CTradeMsgRing& ring, const std::string& part) {
    for (int i = 0; i < ring.Size(); ++i)
      if (std::string(ring.Entry(i).text).find(part) != std::string::npos) return true;
    return false;
  }

  CTradeBar* OpenAndLogIn() {
    CMainFrame* frame = OpenDocument();
    if (frame == nullptr) return nullptr;
    if (!PumpMessagesUntil([frame] { return !frame->Session().m_init.m_bNoZqData; }, kWaitMs)) return nullptr;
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
    if (!PumpMessagesUntil([&] { return RingHas(panel.Ring(), "交易登录成功") && panel.AccountCount() == 1; }, kWaitMs))
      return nullptr;
    return &panel;
  }

  // A DCE futures contract, as a report row names it, once its quote has come.
  bool DceContract(ST_ContractKey* key) {
    for (int i = 0; i < g_nQhCodes; ++i) {
      if (g_pQhCodes[i].market != '1' || (g_pQhContracts[i].kindFlags & QH_KIND_OPTION)) continue;
      std::memset(key, 0, sizeof *key);
      std::memcpy(key, &g_pQhCodes[i], 7);
      key->index = static_cast<int16_t>(i);
      AddSubscription(*key);
      g_pMainFrame->PostMessage(UM_ACTION, ACT_RESUBSCRIBE_SEND, 0);
      return PumpMessagesUntil([&] {
        service_->PushOnce();
        return g_pQhHq[i].stamp != 0 && g_pQhHq[i].Word(HQ_WORD_ASK) != 0;
      }, kWaitMs);
    }
    return false;
  }

  std::unique_ptr<sim::SimGateway> gateway_;
};

TEST_F(OrderEntryInFrame, AReportsAskOpensTheWindowAndItsOrderReachesTheGatewayAccount) {
  CTradeBar* panel = OpenAndLogIn();
  ASSERT_NE(panel, nullptr);
  ST_ContractKey key;
  ASSERT_TRUE(DceContract(&key));
  const int32_t ask = g_pQhHq[key.index].Word(HQ_WORD_ASK);
  const int32_t divisor = GetPriceDivisor(g_pQhContracts[key.index].decimals);
  // A report's ask cell reaches the order entry through the hooks the frame installed.
  TableHooks()->sendQuoteToOrderEntry(&key, 0, nullptr);
  CDlgOrder* dlg = panel->OrderDlg();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_EQ(dlg->m_nDirection, 0) << "the ask buys";
  CString price;
  dlg->GetDlgItemText(static_cast<int>(IDC_ORD_PRICE), price);
  EXPECT_DOUBLE_EQ(std::atof(price), static_cast<double>(ask) / divisor) << "at the ask";
  // The gateway answers the openable hands into the window.
  EXPECT_TRUE(PumpMessagesUntil([&] { return dlg->m_nOpenable > 0; }, kWaitMs));
  CString openable;
  dlg->GetDlgItemText(static_cast<int>(IDC_ORD_OPENABLE), openable);
  EXPECT_EQ(openable.Find("可开手数:"), 0);

  // Bad numbers are refused with the field's message and send nothing.
  std::vector<std::string> told;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kMessageBox) told.push_back(static_cast<const char*>(r.text));
    return IDOK;
  });
  const struct {
    const char* qty;
    const char* price;
    const char* message;
  } bad[] = {{"nan", "100", "数量不能为0!"}, {"", "100", "数量不能为0!"}, {"99999999999", "100", "数量不能为0!"},
             {"2", "", "委托价格输入有误!"}, {"2", "inf", "委托价格输入有误!"}, {"2", "1e400", "委托价格输入有误!"}};
  for (const auto& b : bad) {
    told.clear();
    dlg->SetDlgItemText(static_cast<int>(IDC_ORD_QTY), b.qty);
    dlg->SetDlgItemText(static_cast<int>(IDC_ORD_PRICE), b.price);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_SUBMIT, BN_CLICKED), 0);
    PumpMessages();
    ASSERT_EQ(told.size(), 1u) << b.qty << " " << b.price;
    EXPECT_EQ(told[0], b.message);
    EXPECT_EQ(panel->m_arrOrder.GetSize(), 0);
    ASSERT_EQ(panel->OrderDlg(), dlg) << "the window stays open";
  }

  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_QTY), "2");
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_PRICE), price);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_SUBMIT, BN_CLICKED), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel->OrderDlg() == nullptr; }, kWaitMs)) << "sent, the window goes";
  ASSERT_TRUE(PumpMessagesUntil([&] {
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    return panel->m_arrOrder.GetSize() == 1 && panel->m_arrOrder[0].orderNo != 0;
  }, kWaitMs));
  const ST_WtOrder& o = panel->m_arrOrder[0];
  EXPECT_EQ(o.qty, 2);
  EXPECT_EQ(o.flags, 0) << "buy, open, speculation";
  EXPECT_EQ(o.exchange, '1');
  EXPECT_EQ(o.accountId, panel->m_arrAccount[0].accountId);
  EXPECT_DOUBLE_EQ(o.price, static_cast<double>(ask) / divisor);
}

}  // namespace
