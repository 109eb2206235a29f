// Keypad mode in the running terminal: the settings sheet's option 8 and default variety turn the
// panel to the keypad panel, whose 1 and 2 open the quick order bar; a short code, the hands and the
// price, each with Enter, send to the simulated gateway's account after the confirmation, closing
// before opening, and the fills come back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/futures_varieties.h"
#include "core/push_subscription.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_pump.h"
#include "res/keypad_quick_ids.h"
#include "res/trade_bar_ids.h"
#include "res/trade_ids.h"
#include "res/trade_settings_ids.h"
#include "sim/gateway_server.h"
#include "sim/order_matching.h"
#include "tests/frame/terminal_fixture.h"
#include "trade/session/exchange_status.h"
#include "trade/session/trade_codes.h"
#include "trade/ui/dlg_confirm.h"
#include "trade/ui/dlg_order_list.h"
#include "trade/ui/dlg_quick_order.h"
#include "trade/ui/keypad_order_dlg.h"
#include "trade/ui/order_rules.h"
#include "trade/ui/ta_base_cfg.h"
#include "trade/ui/trade_bar.h"
#include "trade/ui/trade_config_sheet.h"

namespace {

constexpr int kFarTicks = 20;  // the gateway trades on the market of its start: this far through fills

class KeypadOrderInFrame : public TerminalFixture {
 protected:
  void TearDown() override {
    std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
    CloseMainFrame();
    if (gateway_) gateway_->Stop();
    g_futVarities.clear();
    std::memset(g_abTaBaseCfg, 0, sizeof g_abTaBaseCfg);
    std::memset(g_keyKeypadVariety, 0, sizeof g_keyKeypadVariety);
    std::memset(g_szKeypadVariety, 0, sizeof g_szKeypadVariety);
    TerminalFixture::TearDown();
  }

  CMainFrame* OpenAndLogIn() {
    sim::GatewayOptions options;
    options.quotes = sim::MarketQuotes(service_->Market());
    gateway_ = std::make_unique<sim::SimGateway>(options);
    if (!gateway_->Start()) return nullptr;
    WriteWorkingFolder();
    WriteFile("DiDerav.ini", "[TradeBroke]\r\n模拟期货=20 0001\r\n[TradeServers]\r\n模拟主站=0 127.0.0.1 " +
                                 std::to_string(gateway_->Port()) + " SIM1 SIM2\r\n");
    for (uint8_t& state : g_abExchangeState) state = 8;
    CMainFrame* frame = OpenDocument();
    if (frame == nullptr) return nullptr;
    if (!PumpMessagesUntil([frame] { return !frame->Session().m_init.m_bNoZqData && g_nQhCodes > 0; }, kWaitMs)) return nullptr;
    SetAnswerer([this](const AnswerRequest& r) { return Answer(r); });
    frame->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
    CTradeBar& panel = frame->m_wndTradeBar;
    if (!PumpMessagesUntil([&] { return panel.AccountCount() == 1 && panel.m_arrAccount[0].tradingDay != 0 &&
                                        panel.Files().FileDate() == panel.m_arrAccount[0].tradingDay; }, kWaitMs))
      return nullptr;
    return frame;
  }

  // Every question the run asks: the login box gets the demo account, the settings sheet what the
  // test gives it, a confirmation is kept and confirmed, a message box kept.
  int Answer(const AnswerRequest& r) {
    if (r.kind == AnswerKind::kMessageBox) {
      told_.push_back(static_cast<const char*>(r.text));
      return IDOK;
    }
    if (r.dialog->m_nIDTemplate == IDD_TRADE_LOGIN) {
      r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->SetWindowText("880002");
      r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD), "222222");
    }
    if (auto* sheet = dynamic_cast<CTradeConfigSheet*>(r.dialog)) {
      CTradeCfgBasePage& p = sheet->m_pageBase;
      p.CheckDlgButton(static_cast<int>(TradeOptionControl(TRADE_OPTION_KEYPAD)), keypad_ ? 1 : 0);
      p.SetDlgItemText(static_cast<int>(IDC_CFG_KEYPAD_VARIETY), letters_.c_str());
    }
    if (auto* confirm = dynamic_cast<CDlgConfirm*>(r.dialog)) {
      confirms_.push_back(static_cast<const char*>(confirm->m_strText));
      captions_.push_back(static_cast<const char*>(confirm->m_strCaption));
    }
    return IDOK;
  }

  // A DCE contract that is the first of its variety and month in table order, its quote come, its
  // variety trading at the gateway's tick with 2 default hands.
  bool PickContract() {
    for (int i = 0; i < g_nQhCodes; ++i) {
      const ST_CodeRec& c = g_pQhCodes[i];
      if (c.market != '1' || (g_pQhContracts[i].kindFlags & QH_KIND_OPTION)) continue;
      bool first = true;
      for (int j = 0; j < i && first; ++j)
        first = !(g_pQhCodes[j].market == c.market && std::memcmp(g_pQhCodes[j].code, c.code, 3) == 0 &&
                  std::memcmp(g_pQhCodes[j].code + 4, c.code + 4, 2) == 0);
      if (!first) continue;
      instrument_.assign(g_pQhContracts[i].instrumentId, strnlen(g_pQhContracts[i].instrumentId, QH_INSTRUMENT_LEN));
      tick_ = 0;
      for (const sim::GatewayQuote& q : sim::MarketQuotes(service_->Market()))
        if (q.instrument == instrument_) tick_ = q.tick;
      if (!(tick_ > 0)) continue;
      index_ = i;
      std::memset(&key_, 0, sizeof key_);
      std::memcpy(&key_, &c, 7);
      key_.index = static_cast<int16_t>(i);
      ST_FutVarity v{};
      v.market = '1';
      std::memcpy(v.prefix, c.code, 3);
      size_t n = 0;
      while (n < 2 && n < instrument_.size() && instrument_[n] >= 'a' && instrument_[n] <= 'z') ++n;
      letters_ = instrument_.substr(0, n);
      std::memcpy(v.letters, letters_.data(), n);
      v.priceTick = tick_;
      v.lotSize = 10;
      v.defaultLots = 2;
      g_futVarities.assign(1, v);
      g_pQhContracts[i].varity = 0;
      month_.assign(c.code + 4, 2);
      divisor_ = GetPriceDivisor(g_pQhContracts[i].decimals);
      AddSubscription(key_);
      g_pMainFrame->PostMessage(UM_ACTION, ACT_RESUBSCRIBE_SEND, 0);
      return PumpMessagesUntil([&] {
        service_->PushOnce();
        return g_pQhHq[i].stamp != 0 && g_pQhHq[i].Word(HQ_WORD_BID) != 0 && g_pQhHq[i].Word(HQ_WORD_ASK) != 0;
      }, kWaitMs);
    }
    return false;
  }

  double Quote(int word) const { return static_cast<double>(g_pQhHq[index_].Word(word)) / divisor_; }
  static CString Text(CWnd& w, UINT id) {
    CString text;
    w.GetDlgItemText(static_cast<int>(id), text);
    return text;
  }
  static bool Visible(CWnd* w) { return w != nullptr && (w->GetStyle() & WS_VISIBLE) != 0; }
  // A key pressed and released where the focus is, offered to the window as the message loop does.
  static void Key(CWnd& wnd, HWND at, UINT vk) {
    for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
      MSG msg{};
      msg.hwnd = at;
      msg.message = message;
      msg.wParam = vk;
      EXPECT_TRUE(wnd.PreTranslateMessage(&msg)) << vk;
    }
    PumpMessages();
  }
  static HWND Edit(CDlgQuickOrder& bar, UINT id) { return bar.GetDlgItem(static_cast<int>(id))->GetSafeHwnd(); }
  // Typed into an edit of the bar, then Enter there.
  static void Enter(CDlgQuickOrder& bar, UINT id, const char* text) {
    if (text != nullptr) bar.SetDlgItemText(static_cast<int>(id), text);
    Key(bar, Edit(bar, id), VK_RETURN);
  }
  int Orders(CTradeBar& panel) {
    CSingleLock lock(&panel.m_mutexOrder, TRUE);
    return panel.m_arrOrder.GetSize();
  }
  bool Filled(CTradeBar& panel, int count) {
    return PumpMessagesUntil([&] {
      CSingleLock lock(&panel.m_mutexOrder, TRUE);
      if (panel.m_arrOrder.GetSize() != count) return false;
      for (int i = 0; i < count; ++i)
        if (panel.m_arrOrder[i].orderNo == 0 || panel.m_arrOrder[i].filledQty != panel.m_arrOrder[i].qty) return false;
      return true;
    }, kWaitMs);
  }
  bool LongHands(CTradeBar& panel, int hands) {
    return PumpMessagesUntil([&] {
      CSingleLock lock(&panel.m_mutexPosition, TRUE);
      int held = 0;
      for (int i = 0; i < panel.m_arrPosition.GetSize(); ++i)
        if (panel.m_arrPosition[i].key.index == key_.index) held += panel.m_arrPosition[i].longQty - panel.m_arrPosition[i].shortQty;
      return held == hands;
    }, kWaitMs);
  }
  std::string PriceText(double price) const {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", g_pQhContracts[index_].decimals, price);
    return text;
  }

  std::unique_ptr<sim::SimGateway> gateway_;
  bool keypad_ = true;
  std::string letters_;
  std::string instrument_;
  std::string month_;
  std::vector<std::string> told_;
  std::vector<std::string> confirms_;
  std::vector<std::string> captions_;
  ST_ContractKey key_{};
  int index_ = -1;
  double tick_ = 0;
  int32_t divisor_ = 1;
};

TEST_F(KeypadOrderInFrame, TheSheetTurnsOnKeypadModeWhose1OpensTheBarAndATypedOrderGoesOutAndFills) {
  CMainFrame* frame = OpenAndLogIn();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PickContract());
  CTradeBar& panel = frame->m_wndTradeBar;

  // 设置: option 8 and the default variety by its letters.
  panel.SendMessage(WM_COMMAND, IDC_TB_SETTINGS, 0);
  ASSERT_EQ(panel.m_bKeypadMode, 1);
  EXPECT_EQ(g_keyKeypadVariety[0], '1');
  EXPECT_EQ(std::memcmp(g_keyKeypadVariety + 1, g_pQhCodes[index_].code, 3), 0);
  CDlgKeypadOrder* keypad = panel.KeypadPanel();
  CDlgQuickOrder* bar = panel.QuickOrderBar();
  ASSERT_NE(keypad, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(Visible(keypad));
  EXPECT_FALSE(Visible(bar));
  EXPECT_FALSE(Visible(&panel.m_tabList));
  EXPECT_EQ(panel.m_nEntryMode, 2);

  // 1 on the keypad: the bar, for a buy, takes the keyboard.
  Key(*keypad, keypad->GetSafeHwnd(), '1');
  ASSERT_TRUE(Visible(bar));
  EXPECT_FALSE(Visible(keypad));
  EXPECT_EQ(panel.m_nEntryMode, 3);
  EXPECT_EQ(Text(*bar, IDC_KQ_DIRECTION), "买入委托");
  EXPECT_EQ(bar->VarietyList().GetItemText(0, 0), "01");
  EXPECT_EQ(bar->VarietyList().GetItemText(0, 1), CString(letters_.c_str()));

  // The month of the default variety: its first contract of that month, the variety's 2 hands,
  // the ask in the price edit.
  Enter(*bar, IDC_KQ_CONTRACT, month_.c_str());
  EXPECT_EQ(+bar->m_key.index, index_);
  EXPECT_EQ(Text(*bar, IDC_KQ_CONTRACT), CString(instrument_.c_str()));
  EXPECT_EQ(Text(*bar, IDC_KQ_QTY), "2");
  EXPECT_DOUBLE_EQ(std::atof(Text(*bar, IDC_KQ_PRICE)), Quote(HQ_WORD_ASK));
  // Later quotes move the figures, never the price once shown.
  Enter(*bar, IDC_KQ_QTY, "3");
  const CString shown = Text(*bar, IDC_KQ_PRICE);
  const int32_t ask = g_pQhHq[index_].Word(HQ_WORD_ASK);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    service_->PushOnce();
    return g_pQhHq[index_].Word(HQ_WORD_ASK) != ask;
  }, kWaitMs));
  EXPECT_EQ(Text(*bar, IDC_KQ_PRICE), shown);
  EXPECT_DOUBLE_EQ(std::atof(Text(*bar, IDC_KQ_ASK)), Quote(HQ_WORD_ASK));

  // Refused fields send nothing: a hands text that is no number, a price that is none, 0, negative
  // or finer than the prices go; 0 hands only move to the hands.
  const struct {
    const char* qty;
    const char* price;
    const char* message;
  } refused[] = {{"x", "1", "委托手数错误!"},   {"2", "abc", "委托价格错误!"}, {"2", "0", "委托价格错误!"},
                 {"2", "-5", "委托价格错误!"}, {"2", "1.2345", "委托价格错误!"}, {"2", "", "委托价格错误!"},
                 {"0", "1", nullptr}};
  for (const auto& r : refused) {
    told_.clear();
    bar->SetDlgItemText(static_cast<int>(IDC_KQ_QTY), r.qty);
    Enter(*bar, IDC_KQ_PRICE, r.price);
    if (r.message != nullptr) {
      ASSERT_EQ(told_.size(), 1u) << r.qty << " " << r.price;
      EXPECT_EQ(told_[0], r.message);
    } else {
      EXPECT_TRUE(told_.empty());
    }
    EXPECT_TRUE(confirms_.empty());
    EXPECT_EQ(Orders(panel), 0);
  }

  // Enter in the hands moves on to the price; Enter there confirms and sends 2 long hands.
  Enter(*bar, IDC_KQ_QTY, "2");
  const double buy = std::min(Quote(HQ_WORD_ASK) + kFarTicks * tick_, Quote(QH_WORD_LIMIT_UP));
  Enter(*bar, IDC_KQ_PRICE, PriceText(buy).c_str());
  ASSERT_EQ(confirms_.size(), 1u);
  EXPECT_EQ(captions_[0], "确认");
  char expected[160];
  std::snprintf(expected, sizeof expected, "合约: %s   操作: 买\r\n价格: %.2f  手数:2", instrument_.c_str(), buy);
  EXPECT_EQ(confirms_[0], expected);
  ASSERT_TRUE(Filled(panel, 1));
  {
    CSingleLock lock(&panel.m_mutexOrder, TRUE);
    const ST_WtOrder& o = panel.m_arrOrder[0];
    EXPECT_EQ(+o.flags, 0) << "buy, open, speculation";
    EXPECT_EQ(+o.qty, 2);
    EXPECT_DOUBLE_EQ(+o.price, buy);
    EXPECT_EQ(std::string(o.instrument, strnlen(o.instrument, TRADE_INSTRUMENT_LEN)), instrument_);
  }
  ASSERT_TRUE(LongHands(panel, 2));

  // Esc goes back to the keypad; 2 sells: the 2 long hands are what it would close.
  Key(*bar, Edit(*bar, IDC_KQ_CONTRACT), VK_ESCAPE);
  EXPECT_TRUE(Visible(keypad));
  EXPECT_EQ(panel.m_nEntryMode, 2);
  Key(*keypad, keypad->GetSafeHwnd(), VK_NUMPAD0 + 2);
  ASSERT_TRUE(Visible(bar));
  EXPECT_EQ(Text(*bar, IDC_KQ_DIRECTION), "卖出委托");
  EXPECT_EQ(+bar->m_key.index, index_) << "the bar keeps its contract";
  EXPECT_EQ(Text(*bar, IDC_KQ_QTY), "2");
  EXPECT_EQ(Text(*bar, IDC_KQ_CLOSABLE), "可平:2");
  EXPECT_DOUBLE_EQ(std::atof(Text(*bar, IDC_KQ_PRICE)), Quote(HQ_WORD_BID));

  // 3 hands: 2 close (DCE closes without today's flag), 1 opens a short.
  Enter(*bar, IDC_KQ_QTY, "3");
  const double sell = std::max(Quote(HQ_WORD_BID) - kFarTicks * tick_, Quote(QH_WORD_LIMIT_DOWN));
  Enter(*bar, IDC_KQ_PRICE, PriceText(sell).c_str());
  ASSERT_EQ(confirms_.size(), 2u);
  ASSERT_TRUE(Filled(panel, 3));
  {
    CSingleLock lock(&panel.m_mutexOrder, TRUE);
    EXPECT_EQ(+panel.m_arrOrder[1].flags, WT_SELL | WT_CLOSE);
    EXPECT_EQ(+panel.m_arrOrder[1].qty, 2);
    EXPECT_EQ(+panel.m_arrOrder[2].flags, WT_SELL);
    EXPECT_EQ(+panel.m_arrOrder[2].qty, 1);
  }

  // 5 on the keypad shows the positions list; its Esc gives the keypad back.
  Key(*bar, Edit(*bar, IDC_KQ_CONTRACT), VK_DIVIDE);
  Key(*keypad, keypad->GetSafeHwnd(), '5');
  CDlgOrderList* list = panel.QueryListWnd();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(g_nTradeTab, TRADE_TAB_POSITIONS);
  EXPECT_TRUE(Visible(list));
  EXPECT_FALSE(Visible(keypad));
  Key(*list, list->GetSafeHwnd(), VK_ESCAPE);
  EXPECT_TRUE(Visible(keypad));
  EXPECT_FALSE(Visible(list));

  // A buy resting at the day's low limit; on the orders list keypad minus once does nothing, twice
  // within 3 seconds cancels what can be.
  Key(*keypad, keypad->GetSafeHwnd(), '1');
  Enter(*bar, IDC_KQ_QTY, "1");
  Enter(*bar, IDC_KQ_PRICE, PriceText(Quote(QH_WORD_LIMIT_DOWN)).c_str());
  ASSERT_EQ(Orders(panel), 4);
  auto status = [&] {
    CSingleLock lock(&panel.m_mutexOrder, TRUE);
    return panel.m_arrOrder[3].orderNo != 0 ? panel.m_arrOrder[3].status : WT_ST_UNSENT;
  };
  ASSERT_TRUE(PumpMessagesUntil([&] { return status() == WT_ST_QUEUED; }, kWaitMs)) << status();
  Key(*bar, Edit(*bar, IDC_KQ_PRICE), VK_OEM_2);
  Key(*keypad, keypad->GetSafeHwnd(), '6');
  ASSERT_TRUE(Visible(list));
  Key(*list, list->GetSafeHwnd(), VK_SUBTRACT);
  PumpMessagesUntil([] { return false; }, 300);
  EXPECT_EQ(status(), WT_ST_QUEUED);
  Key(*list, list->GetSafeHwnd(), VK_SUBTRACT);
  EXPECT_TRUE(PumpMessagesUntil([&] { return status() == WT_ST_CANCELLED; }, kWaitMs));

  // An empty code takes the active page's futures contract; a stock page gives none.
  static ST_ContractKey active{};
  for (int i = 0; i < g_nQhCodes; ++i)
    if (i != index_ && g_pQhCodes[i].market == '1' && !(g_pQhContracts[i].kindFlags & QH_KIND_OPTION)) {
      std::memcpy(&active, &g_pQhCodes[i], 7);
      active.index = static_cast<int16_t>(i);
      break;
    }
  const auto frameHook = g_tradeBarHooks.activeContract;
  g_tradeBarHooks.activeContract = [] { return static_cast<const ST_ContractKey*>(&active); };
  Key(*bar, Edit(*bar, IDC_KQ_PRICE), VK_ESCAPE);
  Key(*keypad, keypad->GetSafeHwnd(), '1');
  Enter(*bar, IDC_KQ_CONTRACT, "");
  EXPECT_EQ(+bar->m_key.index, +active.index);
  active.market = 0x10;  // a stock market byte
  Enter(*bar, IDC_KQ_CONTRACT, "");
  EXPECT_EQ(+bar->m_key.index, +active.index) << "the bar keeps its contract";
  g_tradeBarHooks.activeContract = frameHook;

  // Option 8 off again: the tabs come back on the funds tab.
  keypad_ = false;
  panel.SendMessage(WM_COMMAND, IDC_TB_SETTINGS, 0);
  EXPECT_EQ(panel.m_bKeypadMode, 0);
  EXPECT_FALSE(Visible(keypad));
  EXPECT_TRUE(Visible(&panel.m_tabList));
  EXPECT_EQ(g_nTradeTab, TRADE_TAB_FUNDS);
  EXPECT_EQ(panel.m_nEntryMode, 1);
}

// Started with option 8 stored, the panel comes up in keypad mode: the keypad panel over a hidden
// list, whatever the login then refreshes.
TEST_F(KeypadOrderInFrame, StartedInKeypadModeThePanelShowsTheKeypadAndNoList) {
  std::string options(TA_BASE_CFG_SIZE, '\0');
  options[TRADE_OPTION_KEYPAD] = 1;
  WriteFile("TaBaseCfg.dat", options);
  CMainFrame* frame = OpenAndLogIn();
  ASSERT_NE(frame, nullptr);
  CTradeBar& panel = frame->m_wndTradeBar;
  ASSERT_EQ(panel.m_bKeypadMode, 1);
  PumpMessagesUntil([] { return false; }, 500);
  EXPECT_TRUE(Visible(panel.KeypadPanel()));
  EXPECT_FALSE(Visible(panel.QuickOrderBar()));
  EXPECT_FALSE(Visible(panel.QueryListWnd()));
  EXPECT_FALSE(Visible(&panel.m_tabList));
  EXPECT_EQ(panel.m_nEntryMode, 2);
  // The last account gone, the login command makes the tab's list again: it stays hidden.
  panel.CreateQueryList(TRADE_TAB_FUNDS);
  panel.Relayout();
  EXPECT_FALSE(Visible(panel.QueryListWnd()));
  EXPECT_TRUE(Visible(panel.KeypadPanel()));
}

}  // namespace
