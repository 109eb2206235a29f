// The arbitrage window in the running terminal: 套利 on the arbitrage tab opens it on the pair a
// quote window chose, and its spread order sends both legs once when the simulated market crosses
// the trigger spread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/messages.h"
#include "core/push_subscription.h"
#include "pages/multi_contracts.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_pump.h"
#include "res/arb_order_ids.h"
#include "res/order_ids.h"
#include "res/trade_bar_ids.h"
#include "res/trade_ids.h"
#include "sim/gateway_server.h"
#include "sim/order_matching.h"
#include "tests/frame/terminal_fixture.h"
#include "trade/session/exchange_status.h"
#include "trade/ui/dlg_arb_order.h"
#include "trade/ui/dlg_order_list.h"
#include "trade/ui/trade_bar.h"

namespace {

class ArbOrderInFrame : public TerminalFixture {
 protected:
  // The order matters: the gateway's quotes come from the market of service_, which the base SetUp
  // has to provide, and the port written to DiDerav.ini is known once the gateway has started.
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
  // The chosen pair and the exchange states are globals that outlive the fixture, so they are
  // cleared for the next test. The frame closes before the gateway it is logged in to stops, and
  // gateway_ is still empty if SetUp ended before making it.
  void TearDown() override {
    g_multiContracts = {};
    std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
    CloseMainFrame();
    if (gateway_) gateway_->Stop();
    TerminalFixture::TearDown();
  }

  // Searches the entries for a substring, so callers can give the fixed part of a message and
  // leave out whatever surrounds it.
  static bool RingHas(const CTradeMsgRing& ring, const std::string& part) {
    for (int i = 0; i < ring.Size(); ++i)
      if (std::string(ring.Entry(i).text).find(part) != std::string::npos) return true;
    return false;
  }

  CTradeBar* OpenAndLogIn() {
    // Each stage returns nullptr when it fails or times out, so a test needs one check on the
    // result. The code tables come first, because the tests pick their contracts from them by
    // index.
    CMainFrame* frame = OpenDocument();
    if (frame == nullptr) return nullptr;
    if (!WaitForCodeTables(frame)) return nullptr;
    // Stands in for the user at modal windows. The login dialog gets its account and password
    // before IDOK closes it; message boxes and other dialogs are simply accepted.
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
    // The login message and the account entry do not yet mean that the day is loaded. This second
    // wait holds until the account has a trading day and the panel's files are dated to that same
    // day.
    if (!PumpMessagesUntil([&] { return panel.m_arrAccount[0].tradingDay != 0 && panel.Files().FileDate() == panel.m_arrAccount[0].tradingDay; }, kWaitMs))
      return nullptr;
    return &panel;
  }

  // Two DCE futures months of one variety, keyed as a report row names them, once both are quoted.
  bool DcePair(ST_ContractKey* a, ST_ContractKey* b) {
    // The first plain future found fixes the variety, and the second must be another contract of
    // that variety. Both are indexes into the parallel tables g_pQhCodes and g_pQhContracts, with
    // -1 for not found yet.
    int first = -1, second = -1;
    for (int i = 0; i < g_nQhCodes && second < 0; ++i) {
      const ST_QhContract& c = g_pQhContracts[i];
      // Options, option-like contracts and combinations are passed over by their kind flags. An
      // instrument id with a space anywhere in its fixed-width field is passed over too.
      if (g_pQhCodes[i].market != '1' || (c.kindFlags & (QH_KIND_OPTION | QH_KIND_OPTION_LIKE | QH_KIND_COMBINATION)) ||
          std::memchr(c.instrumentId, ' ', sizeof c.instrumentId) != nullptr)
        continue;
      if (first < 0) first = i;
      else if (g_pQhContracts[first].varity == c.varity) second = i;
    }
    if (second < 0) return false;
    for (auto [key, i] : {std::pair{a, first}, std::pair{b, second}}) {
      // The key is zeroed first because just seven bytes come from the code table. The index is
      // then set apart from them, and the test uses it to reach the contract and quote tables.
      std::memset(key, 0, sizeof *key);
      std::memcpy(key, &g_pQhCodes[i], 7);
      key->index = static_cast<int16_t>(i);
      AddSubscription(*key);
    }
    g_pMainFrame->PostMessage(UM_ACTION, ACT_RESUBSCRIBE_SEND, 0);
    // Every poll pushes the market once more, so the wait does not depend on a single push
    // arriving after the subscription. Bid and ask of both legs must be non-zero, since the two
    // spreads use all four prices.
    return PumpMessagesUntil([&] {
      service_->PushOnce();
      for (int i : {first, second})
        if (g_pQhHq[i].stamp == 0 || g_pQhHq[i].Word(HQ_WORD_ASK) == 0 || g_pQhHq[i].Word(HQ_WORD_BID) == 0) return false;
      return true;
    }, kWaitMs);
  }

  // Looks the tick up by instrument name in the simulated market's quotes. The buffer is one byte
  // longer than the id field, so the copy is terminated even when the id fills it. An unknown
  // instrument gives 0, which the caller rejects.
  double Tick(int index) {
    char instrument[QH_INSTRUMENT_LEN + 1] = {};
    std::memcpy(instrument, g_pQhContracts[index].instrumentId, QH_INSTRUMENT_LEN);
    for (const sim::GatewayQuote& q : sim::MarketQuotes(service_->Market()))
      if (q.instrument == instrument) return q.tick;
    return 0;
  }

  std::unique_ptr<sim::SimGateway> gateway_;
};

}  // namespace

TEST_F(ArbOrderInFrame, ASpreadOrderOnTheChosenPairSendsBothLegsOnceWhenTheMarketCrossesIt) {
  CTradeBar* panel = OpenAndLogIn();
  ASSERT_NE(panel, nullptr);
  ST_ContractKey a, b;
  ASSERT_TRUE(DcePair(&a, &b));
  panel->SelectTab(TRADE_TAB_ARBITRAGE);
  ASSERT_TRUE(panel->GetDlgItem(static_cast<int>(IDC_TB_THIRD_BUTTON))->IsWindowEnabled()) << "套利";

  // No pair chosen yet: the panel says where to choose one.
  g_multiContracts = {};
  // The button is enabled without a pair, so the refusal has to come from the command itself: no
  // window opens and a line goes to the message ring.
  panel->OnButtonCommand(IDC_TB_THIRD_BUTTON);
  EXPECT_EQ(panel->OrderDlg(), nullptr);
  EXPECT_TRUE(RingHas(panel->Ring(), "请先指定套利合约(通过行情报价窗口弹出菜单选定)"));

  // 选为合约A/B of a quote window's rows.
  g_multiContracts.head.keyA = a;
  g_multiContracts.head.keyB = b;
  panel->OnButtonCommand(IDC_TB_THIRD_BUTTON);
  auto* dlg = dynamic_cast<CDlgArbOrder*>(panel->OrderDlg());
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->IsWindowVisible());
  CString caption, legA, legB, buy, sell;
  dlg->GetWindowText(caption);
  EXPECT_STREQ(caption, "套利下单");
  dlg->GetDlgItemText(static_cast<int>(IDC_ARB_LEG_A), legA);
  dlg->GetDlgItemText(static_cast<int>(IDC_ARB_LEG_A + 1), legB);
  EXPECT_EQ(std::strncmp(legA, g_pQhContracts[a.index].instrumentId, static_cast<size_t>(legA.GetLength())), 0);
  EXPECT_EQ(std::strncmp(legB, g_pQhContracts[b.index].instrumentId, static_cast<size_t>(legB.GetLength())), 0);
  const int decimals = g_pQhContracts[a.index].decimals;
  const int32_t divisor = GetPriceDivisor(decimals);
  const double tick = Tick(a.index);
  ASSERT_GT(tick, 0);
  // The quote words are scaled integers, so the legs are subtracted first and divided once. Buying
  // the spread means paying A's ask and receiving B's bid; the sell spread further down takes the
  // opposite side of both legs.
  const double spread = static_cast<double>(g_pQhHq[a.index].Word(HQ_WORD_ASK) - g_pQhHq[b.index].Word(HQ_WORD_BID)) / divisor;
  dlg->GetDlgItemText(static_cast<int>(IDC_ARB_BUY_SPREAD), buy);
  dlg->GetDlgItemText(static_cast<int>(IDC_ARB_SELL_SPREAD), sell);
  EXPECT_DOUBLE_EQ(std::atof(buy), spread) << "看涨: A ask - B bid";
  EXPECT_DOUBLE_EQ(std::atof(sell), static_cast<double>(g_pQhHq[a.index].Word(HQ_WORD_BID) - g_pQhHq[b.index].Word(HQ_WORD_ASK)) / divisor);
  // The offsets are the spread's pairs.
  EXPECT_EQ(static_cast<CComboBox*>(dlg->GetDlgItem(static_cast<int>(IDC_ORD_OFFSET)))->GetCount(), 7);

  // Buy the spread when it falls 5 ticks, not linked to the market.
  static_cast<CComboBox*>(dlg->GetDlgItem(static_cast<int>(IDC_ORD_LINKAGE)))->SetCurSel(0);
  // SetCurSel does not notify the parent, so the CBN_SELCHANGE a user's choice would cause is sent
  // by hand.
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_LINKAGE, CBN_SELCHANGE), 0);
  CString trigger;
  // The text is cut to the contract's decimals, so the record is later compared with atof of this
  // text and not with the unrounded spread.
  trigger.Format("%.*f", decimals, spread - 5 * tick);
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_TRIG_PRICE), trigger);
  static_cast<CComboBox*>(dlg->GetDlgItem(static_cast<int>(IDC_ORD_TRIG_COMPARE)))->SetCurSel(0);
  dlg->SetDlgItemInt(static_cast<int>(IDC_ORD_QTY), 1);
  // The control after IDC_ARB_HANDS_A belongs to leg B. One lot of the spread is therefore 1 hand
  // of A against 2 of B, and the unequal numbers show up legs that were swapped.
  dlg->SetDlgItemInt(static_cast<int>(IDC_ARB_HANDS_A + 1), 2);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_SUBMIT, BN_CLICKED), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel->OrderDlg() == nullptr; }, kWaitMs));
  ASSERT_EQ(panel->m_arrArbitrage.GetSize(), 1);
  {
    // The reference is kept inside this block because the array gets a second record later in the
    // test, and growing it could move the first. The unary plus hands the macros a promoted copy
    // of a field in place of a reference to it.
    const ST_TaoliOrder& r = panel->m_arrArbitrage[0];
    EXPECT_EQ(+r.state, 0) << "above the trigger spread it waits";
    EXPECT_EQ(r.conditions & TRIG_PRICE, TRIG_PRICE);
    EXPECT_DOUBLE_EQ(+r.triggerSpread, std::atof(trigger));
    EXPECT_EQ(+r.legs[1].hands, 2);
  }
  // The arbitrage list, shown after the funds list in the same window, holds plain cells.
  CDlgOrderList* list = panel->QueryListWnd();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Kind(), TRADE_TAB_ARBITRAGE);
  list->Refresh(TRUE);
  // Row 0 is the heading, so one order makes two rows and its cells are read from row 1.
  ASSERT_EQ(list->Grid().GetRowCount(), 2);
  for (int col : {3, 4}) EXPECT_EQ(list->Grid().GetColAttr(col).type, GCT_TEXT) << col;
  EXPECT_STREQ(list->Grid().GetCellText(1, 3), "1") << "份数";
  EXPECT_STREQ(list->Grid().GetCellText(1, 4), "开-开");
  // Counts the orders that came from the arbitrage monitor, by their origin. The order lock is
  // taken on each call, so the lambda must not be called while m_mutexOrder is held for other
  // work.
  auto legOrders = [&] {
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    int n = 0;
    for (int i = 0; i < panel->m_arrOrder.GetSize(); ++i) n += panel->m_arrOrder[i].origin == WT_ORIGIN_ARBITRAGE;
    return n;
  };
  EXPECT_EQ(legOrders(), 0);

  // 修改 of the waiting record opens its window on it (a fired record may be filled and done at once).
  ASSERT_LT(panel->m_arrArbitrage[0].state, 64);
  panel->EditArbOrder(0);
  auto* edit = dynamic_cast<CDlgArbOrder*>(panel->OrderDlg());
  ASSERT_NE(edit, nullptr);
  edit->GetWindowText(caption);
  EXPECT_STREQ(caption, "套利单修改");
  CString qty;
  edit->GetDlgItemText(static_cast<int>(IDC_ORD_QTY), qty);
  EXPECT_STREQ(qty, "1");
  // Cancelling must leave the record as it was: the steps below still expect it to wait for the
  // first trigger spread.
  edit->SendMessage(WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel->OrderDlg() == nullptr; }, kWaitMs));
  EXPECT_EQ(legOrders(), 0) << "closing the window sends nothing";

  // Leg A's market falls 3 ticks, then 10: the spread crosses at the second.
  const int32_t rawTick = static_cast<int32_t>(tick * divisor + 0.5);
  const int32_t askBefore = g_pQhHq[a.index].Word(HQ_WORD_ASK);
  ASSERT_GE(service_->ShiftContractQuote(a.index, -3 * rawTick), 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return g_pQhHq[a.index].Word(HQ_WORD_ASK) == askBefore - 3 * rawTick; }, kWaitMs));
  // The new quote is in the table, but messages it caused may still be queued. They are handled
  // before the check that nothing was sent, which would otherwise prove little.
  PumpMessages();
  EXPECT_EQ(legOrders(), 0);
  // The falls add up: 3 ticks left the spread 2 above the trigger, and 7 more make 10, which is 5
  // below it.
  ASSERT_GE(service_->ShiftContractQuote(a.index, -7 * rawTick), 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return legOrders() == 2; }, kWaitMs)) << "both legs";
  {
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    for (int i = 0; i < panel->m_arrOrder.GetSize(); ++i) {
      const ST_WtOrder& o = panel->m_arrOrder[i];
      if (o.origin != WT_ORIGIN_ARBITRAGE) continue;
      const bool legA = o.leg == 0;
      EXPECT_EQ(o.flags & WT_SELL, legA ? 0 : WT_SELL) << "buying the spread buys A and sells B";
      EXPECT_EQ(o.flags & (WT_CLOSE | WT_CLOSE_TODAY), 0) << "开 - 开";
      EXPECT_EQ(+o.qty, legA ? 1 : 2);
    }
  }
  // Five more ticks make 15 in all, hence the ask expected below. The trigger condition still
  // holds at this quote, so a record that did not remember having fired would send again.
  ASSERT_GE(service_->ShiftContractQuote(a.index, -5 * rawTick), 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return g_pQhHq[a.index].Word(HQ_WORD_ASK) == askBefore - 15 * rawTick; }, kWaitMs));
  PumpMessages();
  EXPECT_EQ(legOrders(), 2) << "once";


  // A waiting order the monitor has seen at these quotes, modified to a spread that holds now,
  // fires at the modification without waiting for the market to move.
  panel->OnButtonCommand(IDC_TB_THIRD_BUTTON);
  dlg = dynamic_cast<CDlgArbOrder*>(panel->OrderDlg());
  ASSERT_NE(dlg, nullptr);
  const double now = static_cast<double>(g_pQhHq[a.index].Word(HQ_WORD_ASK) - g_pQhHq[b.index].Word(HQ_WORD_BID)) / divisor;
  static_cast<CComboBox*>(dlg->GetDlgItem(static_cast<int>(IDC_ORD_LINKAGE)))->SetCurSel(0);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_LINKAGE, CBN_SELCHANGE), 0);
  // Fifty ticks below the present spread keeps the new order waiting at the current quotes.
  trigger.Format("%.*f", decimals, now - 50 * tick);
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_TRIG_PRICE), trigger);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_SUBMIT, BN_CLICKED), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel->OrderDlg() == nullptr; }, kWaitMs));
  ASSERT_EQ(panel->m_arrArbitrage.GetSize(), 2);
  // The check is run directly, several times, so that the monitor has already judged this record
  // at the current quotes before it is modified.
  for (int i = 0; i < 5; ++i) panel->ArbitrageCheck();
  EXPECT_EQ(legOrders(), 2);
  panel->EditArbOrder(1);
  edit = dynamic_cast<CDlgArbOrder*>(panel->OrderDlg());
  ASSERT_NE(edit, nullptr);
  // The spread now lies 5 ticks under the new trigger, so the condition holds without any further
  // quote.
  trigger.Format("%.*f", decimals, now + 5 * tick);
  edit->SetDlgItemText(static_cast<int>(IDC_ORD_TRIG_PRICE), trigger);
  edit->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_SUBMIT, BN_CLICKED), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel->OrderDlg() == nullptr; }, kWaitMs));
  EXPECT_DOUBLE_EQ(+panel->m_arrArbitrage[1].triggerSpread, std::atof(trigger));
  // Four is the two legs of the first order plus the two of this one.
  EXPECT_TRUE(PumpMessagesUntil([&] { return legOrders() == 4; }, kWaitMs));
}
