// The one-click strip in the running terminal: it follows the chart's contract and the quote, its
// buttons and hot keys send at once to the simulated gateway's account, closing before opening,
// and with option 22 a position's row closes it at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chart/kline_page_view.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/futures_varieties.h"
#include "core/push_subscription.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_pump.h"
#include "res/order_ids.h"
#include "res/trade_bar_ids.h"
#include "res/trade_ids.h"
#include "sim/gateway_server.h"
#include "sim/order_matching.h"
#include "tests/frame/terminal_fixture.h"
#include "trade/session/exchange_status.h"
#include "trade/session/trade_codes.h"
#include "trade/ui/dlg_order_list.h"
#include "trade/ui/order_rules.h"
#include "trade/ui/ta_base_cfg.h"
#include "trade/ui/trade_bar.h"

namespace {

constexpr int kFarTicks = 20;  // the gateway trades on the market of its start: this far through fills

// A test calls OpenAndLogIn, then ChartOfDceContract, then ShowStrip. ChartOfDceContract fills
// key_, instrument_, tick_ and divisor_, which Quote, LongHands and the price checks read, so
// those mean nothing before it has returned true.
class OneClickInFrame : public TerminalFixture {
 protected:
  void TearDown() override {
    // The exchange states, varieties, options and page classes are globals that outlive the
    // fixture, so each is put back for the next test. The frame closes while its gateway still
    // runs, and gateway_ is null when a test ended before creating it.
    std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
    CloseMainFrame();
    if (gateway_) gateway_->Stop();
    SetPageViewClass(PAGE_KLINE, nullptr);
    SetPageViewClass(PAGE_QH_KLINE, nullptr);
    SetPageViewClass(PAGE_TREND, nullptr);
    g_futVarities.clear();
    std::memset(g_abTaBaseCfg, 0, sizeof g_abTaBaseCfg);
    g_bOneClick = 0;
    g_nPriceMoreDots = savedMoreDots_;
    TerminalFixture::TearDown();
  }

  CMainFrame* OpenAndLogIn() {
    sim::GatewayOptions options;
    // The gateway trades on quotes taken from the quote service's own market, so a contract picked
    // from the frame's code table is known to both sides at the same tick.
    options.quotes = sim::MarketQuotes(service_->Market());
    gateway_ = std::make_unique<sim::SimGateway>(options);
    if (!gateway_->Start()) return nullptr;
    WriteWorkingFolder();
    // The port is known only once the gateway has started, and the file has to be in the working
    // folder before the frame opens.
    WriteFile("DiDerav.ini", "[TradeBroke]\r\n模拟期货=20 0001\r\n[TradeServers]\r\n模拟主站=0 127.0.0.1 " +
                                 std::to_string(gateway_->Port()) + " SIM1 SIM2\r\n");
    for (uint8_t& state : g_abExchangeState) state = 8;
    RegisterChartPages();
    CMainFrame* frame = OpenDocument();
    if (frame == nullptr) return nullptr;
    if (!PumpMessagesUntil([frame] { return !frame->Session().m_init.m_bNoZqData && g_nQhCodes > 0; }, kWaitMs)) return nullptr;
    // This answerer stays for the whole test: it keeps each message box's text in told_, fills in
    // the login dialog, and says OK to everything, so no modal window holds up the run.
    SetAnswerer([this](const AnswerRequest& r) {
      if (r.kind == AnswerKind::kMessageBox) told_.push_back(static_cast<const char*>(r.text));
      if (r.kind == AnswerKind::kDialog && r.dialog->m_nIDTemplate == IDD_TRADE_LOGIN) {
        r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->SetWindowText("880002");
        r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD), "222222");
      }
      return IDOK;
    });
    frame->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
    CTradeBar& panel = frame->m_wndTradeBar;
    // Login is complete only when the account has a trading day and the panel's files carry that
    // same day. Orders sent earlier could meet a half-filled account.
    if (!PumpMessagesUntil([&] { return panel.AccountCount() == 1 && panel.m_arrAccount[0].tradingDay != 0 &&
                                        panel.Files().FileDate() == panel.m_arrAccount[0].tradingDay; }, kWaitMs))
      return nullptr;
    return frame;
  }

  // The day chart of a DCE futures contract in the active pane, its quote come, its variety
  // trading at the gateway's tick with 2 default hands.
  bool ChartOfDceContract(CMainFrame* frame) {
    // The first contract of market '1' that is not an option decides the result: from there each
    // path returns, and a failure does not move on to the next contract.
    for (int i = 0; i < g_nQhCodes; ++i) {
      if (g_pQhCodes[i].market != '1' || (g_pQhContracts[i].kindFlags & QH_KIND_OPTION)) continue;
      std::memset(&key_, 0, sizeof key_);
      // The code entry's first 7 bytes are copied raw, so ST_ContractKey must begin with the same
      // layout. The index is set apart, as the contract's place in the g_pQh tables.
      std::memcpy(&key_, &g_pQhCodes[i], 7);
      key_.index = static_cast<int16_t>(i);
      instrument_.assign(g_pQhContracts[i].instrumentId, strnlen(g_pQhContracts[i].instrumentId, QH_INSTRUMENT_LEN));
      // tick_ stays 0 when the gateway has no quote for the instrument, and the check below then
      // gives up.
      for (const sim::GatewayQuote& q : sim::MarketQuotes(service_->Market()))
        if (q.instrument == instrument_) tick_ = q.tick;
      if (!(tick_ > 0)) return false;
      ST_FutVarity v{};
      v.market = '1';
      v.priceTick = tick_;
      v.lotSize = 10;
      v.defaultLots = 2;
      // The table now holds this one variety, so the contract's varity must be 0 to point at it.
      // Its defaultLots of 2 is the hand count both tests expect to buy.
      g_futVarities.assign(1, v);
      g_pQhContracts[i].varity = 0;
      divisor_ = GetPriceDivisor(g_pQhContracts[i].decimals);
      AddSubscription(key_);
      frame->PostMessage(UM_ACTION, ACT_RESUBSCRIBE_SEND, 0);
      // Each poll pushes a quote itself. Bid and ask must both be there, since the buy is priced
      // from the ask and the hot key's sell from the bid.
      if (!PumpMessagesUntil([&] {
            service_->PushOnce();
            return g_pQhHq[i].stamp != 0 && g_pQhHq[i].Word(HQ_WORD_BID) != 0 && g_pQhHq[i].Word(HQ_WORD_ASK) != 0;
          }, kWaitMs))
        return false;
      ST_PageDesc desc = FreshPageDesc();
      desc.type = PAGE_QH_KLINE;
      desc.key = key_;
      desc.param = 12;
      return frame->GoToPage(&desc) == 1;
    }
    return false;
  }

  static CString Text(CWnd& w, UINT id) {
    CString text;
    w.GetDlgItemText(static_cast<int>(id), text);
    return text;
  }
  // Reads the control's own style bit, so the answer does not depend on whether its parent windows
  // are shown.
  static bool Visible(CWnd& w, UINT id) { return (w.GetDlgItem(static_cast<int>(id))->GetStyle() & WS_VISIBLE) != 0; }
  // Quote words are whole numbers scaled by the divisor: 35210 with a divisor of 10 is 3521.0. The
  // cast comes first so that the decimals survive.
  double Quote(int word) const { return static_cast<double>(g_pQhHq[key_.index].Word(word)) / divisor_; }

  int Orders(CTradeBar& panel) {
    CSingleLock lock(&panel.m_mutexOrder, TRUE);
    return panel.m_arrOrder.GetSize();
  }
  // The order at i once the gateway has numbered it and it filled.
  bool Filled(CTradeBar& panel, int i) {
    // The lock is taken afresh in each poll and released on return, so it is not held while
    // messages are pumped. An order not yet in the array, or only partly filled, counts as not
    // done.
    return PumpMessagesUntil([&] {
      CSingleLock lock(&panel.m_mutexOrder, TRUE);
      return i < panel.m_arrOrder.GetSize() && panel.m_arrOrder[i].orderNo != 0 &&
             panel.m_arrOrder[i].filledQty == panel.m_arrOrder[i].qty;
    }, kWaitMs);
  }
  // The contract's long hands come to that many.
  bool LongHands(CTradeBar& panel, int hands) {
    // Adds up every row of the contract, as its hands may be spread over several, and wants the
    // exact total: 3 hands do not pass for 2.
    return PumpMessagesUntil([&] {
      CSingleLock lock(&panel.m_mutexPosition, TRUE);
      int held = 0;
      for (int i = 0; i < panel.m_arrPosition.GetSize(); ++i)
        if (panel.m_arrPosition[i].key.index == key_.index) held += panel.m_arrPosition[i].longQty;
      return held == hands;
    }, kWaitMs);
  }

  // The strip shown on the orders tab with 超 moving the prices kFarTicks through the market.
  void ShowStrip(CTradeBar& panel) {
    // Call this once per test: a second call would save kFarTicks as the user's setting, and
    // TearDown would restore that.
    savedMoreDots_ = g_nPriceMoreDots;
    g_nPriceMoreDots = kFarTicks;
    panel.SelectTab(TRADE_TAB_ORDERS);
    // CheckDlgButton changes the mark without notifying the parent, so the click's WM_COMMAND is
    // sent by hand.
    panel.CheckDlgButton(IDC_TB_ONECLICK, BST_CHECKED);
    panel.SendMessage(WM_COMMAND, IDC_TB_ONECLICK, 0);
    panel.CheckDlgButton(IDC_TB_OVER_PRICE, BST_CHECKED);
  }

  std::unique_ptr<sim::SimGateway> gateway_;
  std::vector<std::string> told_;
  ST_ContractKey key_{};
  std::string instrument_;
  double tick_ = 0;
  int32_t divisor_ = 1;
  int savedMoreDots_ = 0;
};

TEST_F(OneClickInFrame, TheStripFollowsTheChartAndItsButtonAndHotKeySendOnceClosingBeforeOpening) {
  CMainFrame* frame = OpenAndLogIn();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(ChartOfDceContract(frame));
  CTradeBar& panel = frame->m_wndTradeBar;
  ShowStrip(panel);
  EXPECT_TRUE(Visible(panel, IDC_TB_ONECLICK_BUY));
  EXPECT_FALSE(Visible(panel, IDC_TB_BUY_SPIN)) << "spins only where the price is given";
  EXPECT_EQ(Text(panel, IDC_TB_ONECLICK_NAME), CString(instrument_.c_str()));
  EXPECT_EQ(Text(panel, IDC_TB_LOTS), "2") << "the variety's default hands";

  // The mode button cycles from 对价; each mode prices the buttons from the quote as it stands.
  const struct {
    const char* caption;
    bool spins;
  } modes[] = {{"挂价", false}, {"指定", true}, {"最新", false}, {"对价", false}};
  // Four presses make a full round and end on 对价, the mode the orders further down are priced in.
  for (const auto& m : modes) {
    panel.SendMessage(WM_COMMAND, IDC_TB_PRICE_MODE, 0);
    EXPECT_EQ(Text(panel, IDC_TB_PRICE_MODE), m.caption);
    EXPECT_EQ(Visible(panel, IDC_TB_BUY_SPIN), m.spins) << m.caption;
    EXPECT_EQ(Visible(panel, IDC_TB_SELL_SPIN), m.spins) << m.caption;
    if (std::string(m.caption) == "最新") {
      // atof stops at the blank before 买 or 卖. Both buttons show the plain last price here,
      // although ShowStrip has 超 checked.
      EXPECT_DOUBLE_EQ(std::atof(Text(panel, IDC_TB_ONECLICK_BUY)), Quote(HQ_WORD_LAST));
      EXPECT_DOUBLE_EQ(std::atof(Text(panel, IDC_TB_ONECLICK_SELL)), Quote(HQ_WORD_LAST));
    }
    if (std::string(m.caption) == "指定") {
      // A spin moves its button's price by one tick, up for a negative delta.
      const double before = std::atof(Text(panel, IDC_TB_ONECLICK_BUY));
      NMUPDOWN ud{};
      ud.hdr.idFrom = IDC_TB_BUY_SPIN;
      ud.hdr.code = UDN_DELTAPOS;
      ud.iDelta = -1;
      panel.SendMessage(WM_NOTIFY, IDC_TB_BUY_SPIN, reinterpret_cast<LPARAM>(&ud));
      EXPECT_NEAR(std::atof(Text(panel, IDC_TB_ONECLICK_BUY)), before + tick_, 1e-9);
      EXPECT_EQ(Text(panel, IDC_TB_ONECLICK_BUY).Right(3), " 买");
    }
  }
  // 对价 with 超: the buy takes the ask moved kFarTicks up, within the day's limits.
  const double buyCaption = std::atof(Text(panel, IDC_TB_ONECLICK_BUY));
  // With an ask of 3500 and a tick of 1 the caption is 3520, or 3510 if that is the day's upper
  // limit.
  EXPECT_NEAR(buyCaption, std::min(Quote(HQ_WORD_ASK) + kFarTicks * tick_, Quote(QH_WORD_LIMIT_UP)), 1e-9);
  EXPECT_EQ(Text(panel, IDC_TB_ONECLICK_SELL).Right(3), " 卖");

  // Hands outside 1-1000 send nothing; a button priced outside the limits neither.
  const struct {
    const char* lots;
    // Null leaves the live caption, so only the hands are wrong. The last two cases have valid
    // hands and spoil the caption, once with a price far too high and once with no number.
    const char* buyCaption;
    const char* message;
  } refused[] = {{"0", nullptr, "一键下单下单手数错误!"},
                 {"1001", nullptr, "一键下单下单手数错误!"},
                 {"2", "99999999 买", "忽略一键下单: 当前行情不适合一键下单!"},
                 {"2", "买", "忽略一键下单: 当前行情不适合一键下单!"}};
  // Put back after each case, so that the next one, and the real buy below, start from a valid
  // price.
  const CString live = Text(panel, IDC_TB_ONECLICK_BUY);
  for (const auto& r : refused) {
    told_.clear();
    panel.SetDlgItemText(IDC_TB_LOTS, r.lots);
    if (r.buyCaption != nullptr) panel.SetDlgItemText(IDC_TB_ONECLICK_BUY, r.buyCaption);
    panel.SendMessage(WM_COMMAND, IDC_TB_ONECLICK_BUY, 0);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !told_.empty(); }, kWaitMs)) << r.lots;
    EXPECT_EQ(told_[0], r.message);
    EXPECT_EQ(Orders(panel), 0);
    panel.SetDlgItemText(IDC_TB_ONECLICK_BUY, live);
  }

  // The buy button opens 2 long hands, once, as a one-click order.
  panel.SetDlgItemText(IDC_TB_LOTS, "2");
  const double price = std::atof(Text(panel, IDC_TB_ONECLICK_BUY));
  panel.SendMessage(WM_COMMAND, IDC_TB_ONECLICK_BUY, 0);
  // Checked without pumping: the order is in the array by the time the click's handler returns.
  // Only its fill has to be waited for.
  ASSERT_EQ(Orders(panel), 1);
  ASSERT_TRUE(Filled(panel, 0));
  {
    CSingleLock lock(&panel.m_mutexOrder, TRUE);
    const ST_WtOrder& o = panel.m_arrOrder[0];
    // The unary plus hands the macro a copy of the value, where it would otherwise bind a
    // reference to the field.
    EXPECT_EQ(+o.flags, 0) << "buy, open, speculation";
    EXPECT_EQ(+o.qty, 2);
    EXPECT_DOUBLE_EQ(+o.price, price);
    EXPECT_NE(o.flagsA & WT_A_ONE_CLICK, 0);
    EXPECT_EQ(std::string(o.instrument, strnlen(o.instrument, TRADE_INSTRUMENT_LEN)), instrument_);
  }
  // The position is awaited apart from the fill, because the hot key's close below depends on
  // these 2 long hands.
  ASSERT_TRUE(LongHands(panel, 2));

  // Keyboard one-click: hot key 3 sells at the bid; 5 hands asked, the 2 long hands close (DCE: close).
  g_abTaBaseCfg[TRADE_OPTION_KEYBOARD_ONECLICK] = 1;
  // Of the 5 hands only the 2 held are sent, as a single close. The other 3 do not become a short
  // opening, hence the count of 2 orders in all.
  panel.SetDlgItemText(IDC_TB_LOTS, "5");
  MSG key{};
  key.hwnd = panel.GetSafeHwnd();
  key.message = WM_KEYDOWN;
  key.wParam = '3';
  // Called directly because a sent WM_KEYDOWN would go straight to the window procedure and miss
  // PreTranslateMessage.
  EXPECT_TRUE(panel.PreTranslateMessage(&key));
  ASSERT_EQ(Orders(panel), 2);
  ASSERT_TRUE(Filled(panel, 1));
  {
    CSingleLock lock(&panel.m_mutexOrder, TRUE);
    const ST_WtOrder& o = panel.m_arrOrder[1];
    EXPECT_EQ(+o.flags, WT_SELL | WT_CLOSE);
    EXPECT_EQ(+o.qty, 2);
    EXPECT_LT(+o.price, Quote(HQ_WORD_BID)) << "超 moves the sell below the bid";
  }
  key.message = WM_KEYUP;
  EXPECT_TRUE(panel.PreTranslateMessage(&key)) << "the key's release is swallowed and sends nothing";
  PumpMessages();
  EXPECT_EQ(Orders(panel), 2);
  // told_ may still hold the last refusal from the loop above, whose text has no 错误, so it need
  // not be empty.
  EXPECT_TRUE(told_.empty() || told_.back().find("错误") == std::string::npos);
}

TEST_F(OneClickInFrame, WithOption22APositionsRowClosesItAtOnceAtTheOppositePrice) {
  CMainFrame* frame = OpenAndLogIn();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(ChartOfDceContract(frame));
  CTradeBar& panel = frame->m_wndTradeBar;
  ShowStrip(panel);
  // The hands are left as the strip filled them in, the variety's default of 2.
  panel.SendMessage(WM_COMMAND, IDC_TB_ONECLICK_BUY, 0);
  ASSERT_TRUE(Filled(panel, 0));
  ASSERT_TRUE(LongHands(panel, 2));

  g_abTaBaseCfg[TRADE_OPTION_QUICK_CLOSE] = 1;
  panel.SelectTab(TRADE_TAB_POSITIONS);
  CDlgOrderList* list = panel.QueryListWnd();
  ASSERT_NE(list, nullptr);
  // The list is refreshed in each poll until it has two rows; the position is the second, row 1,
  // which the notification below names.
  ASSERT_TRUE(PumpMessagesUntil([&] {
    list->Refresh(TRUE);
    return list->Grid().GetRowCount() == 2;
  }, kWaitMs));
  // A double click on the row, built by hand as the grid would report it to its parent.
  NM_GRIDVIEW nm{};
  nm.hdr.hwndFrom = list->Grid().GetSafeHwnd();
  nm.hdr.idFrom = IDC_LIST_GRID;
  nm.hdr.code = NM_DBLCLK;
  nm.iRow = 1;
  nm.iColumn = 0;
  list->SendMessage(WM_NOTIFY, IDC_LIST_GRID, reinterpret_cast<LPARAM>(&nm));
  EXPECT_EQ(panel.OrderDlg(), nullptr) << "no order window: the close goes at once";
  ASSERT_EQ(Orders(panel), 2);
  ASSERT_TRUE(Filled(panel, 1));
  {
    CSingleLock lock(&panel.m_mutexOrder, TRUE);
    const ST_WtOrder& o = panel.m_arrOrder[1];
    EXPECT_EQ(+o.flags, WT_SELL | WT_CLOSE);
    EXPECT_EQ(+o.qty, 2);
    EXPECT_EQ(o.flagsA & WT_A_ONE_CLICK, 0) << "a quick close is no one-click order";
  }
}

}  // namespace
