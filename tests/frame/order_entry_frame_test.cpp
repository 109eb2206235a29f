// The order window in the running terminal: a quote's ask opens it on the contract at the ask, and
// what it sends reaches the simulated gateway's account and comes back filled into the lists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <cstring>

#include <fstream>
#include <iterator>

#include "chart/kline_page_view.h"
#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/page_types.h"
#include "core/quote_fields.h"
#include "market/index_pages.h"
#include "market/report_page_view.h"
#include "market/report_table.h"
#include "core/common_utils.h"
#include "core/messages.h"
#include "core/push_subscription.h"
#include "pages/table_hooks.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd_p.h"
#include "res/order_ids.h"
#include "res/trade_bar_ids.h"
#include "res/trade_ids.h"
#include "res/trade_settings_ids.h"
#include "sim/gateway_server.h"
#include "sim/order_matching.h"
#include "tests/frame/terminal_fixture.h"
#include "trade/session/exchange_status.h"
#include "trade/ui/dlg_order.h"
#include "trade/ui/order_rules.h"
#include "trade/ui/dlg_order_list.h"
#include "trade/ui/list_columns.h"
#include "trade/ui/small_dialogs.h"
#include "trade/ui/trade_bar.h"
#include "trade/ui/trigger_monitor.h"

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
    if (!WaitForCodeTables(frame)) return nullptr;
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
    // The day's lists are loaded once the account brings its trading day; orders come after that.
    if (!PumpMessagesUntil([&] { return panel.m_arrAccount[0].tradingDay != 0 && panel.Files().FileDate() == panel.m_arrAccount[0].tradingDay; }, kWaitMs))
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

  // The contract's price step as the gateway trades it.
  double TickOf(const ST_ContractKey& key) const {
    char instrument[QH_INSTRUMENT_LEN + 1] = {};
    std::memcpy(instrument, g_pQhContracts[key.index].instrumentId, QH_INSTRUMENT_LEN);
    for (const sim::GatewayQuote& q : sim::MarketQuotes(service_->Market()))
      if (q.instrument == instrument) return q.tick;
    return 0;
  }

  // Buys hands of the contract at a price through the order window, as a person would.
  static void Buy(CTradeBar* panel, const ST_ContractKey& key, int hands, const CString& price) {
    TableHooks()->sendQuoteToOrderEntry(&key, 0, nullptr);
    CDlgOrder* dlg = panel->OrderDlg();
    ASSERT_NE(dlg, nullptr);
    // The price typed stays: a push before 下单 would move a linked price to the live quote.
    dlg->m_nLinkage = ORDER_LINK_NONE;
    dlg->m_bFirstRefresh = 0;
    dlg->SetDlgItemInt(static_cast<int>(IDC_ORD_QTY), static_cast<UINT>(hands));
    dlg->SetDlgItemText(static_cast<int>(IDC_ORD_PRICE), price);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_SUBMIT, BN_CLICKED), 0);
    ASSERT_TRUE(PumpMessagesUntil([&] { return panel->OrderDlg() == nullptr; }, kWaitMs));
  }

  // The row of the list whose column col reads text, -1 none.
  static int RowWith(CDlgOrderList* list, int col, const char* text) {
    CGridCtrl& grid = list->Grid();
    for (int r = 1; r < grid.GetRowCount(); ++r)
      if (std::strcmp(grid.GetCellText(r, col), text) == 0) return r;
    return -1;
  }

  static void DoubleClick(CDlgOrderList* list, int row, int col) {
    NM_GRIDVIEW nm{};
    nm.hdr.hwndFrom = list->Grid().GetSafeHwnd();
    nm.hdr.idFrom = IDC_LIST_GRID;
    nm.hdr.code = NM_DBLCLK;
    nm.iRow = row;
    nm.iColumn = col;
    list->SendMessage(WM_NOTIFY, IDC_LIST_GRID, reinterpret_cast<LPARAM>(&nm));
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
  EXPECT_EQ(+dlg->m_nDirection, 0) << "the ask buys";
  CString price;
  dlg->GetDlgItemText(static_cast<int>(IDC_ORD_PRICE), price);
  EXPECT_DOUBLE_EQ(std::atof(price), static_cast<double>(ask) / divisor) << "at the ask";
  // The quote carries the day's limits, which the window shows.
  CString up, down;
  dlg->GetDlgItemText(static_cast<int>(IDC_ORD_LIMIT_UP), up);
  dlg->GetDlgItemText(static_cast<int>(IDC_ORD_LIMIT_DOWN), down);
  EXPECT_GT(std::atof(up), static_cast<double>(ask) / divisor);
  EXPECT_GT(std::atof(down), 0);
  EXPECT_LT(std::atof(down), static_cast<double>(ask) / divisor);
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

  dlg->m_nLinkage = ORDER_LINK_NONE;
  dlg->m_bFirstRefresh = 0;
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_QTY), "2");
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_PRICE), price);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_SUBMIT, BN_CLICKED), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel->OrderDlg() == nullptr; }, kWaitMs)) << "sent, the window goes";
  ASSERT_TRUE(PumpMessagesUntil([&] {
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    return panel->m_arrOrder.GetSize() == 1 && panel->m_arrOrder[0].orderNo != 0;
  }, kWaitMs));
  const ST_WtOrder& o = panel->m_arrOrder[0];
  EXPECT_EQ(+o.qty, 2);
  EXPECT_EQ(+o.flags, 0) << "buy, open, speculation";
  EXPECT_EQ(+o.exchange, '1');
  EXPECT_EQ(+o.accountId, +panel->m_arrAccount[0].accountId);
  EXPECT_DOUBLE_EQ(+o.price, static_cast<double>(ask) / divisor);
}

// With linkage on the price follows the quote until the user types one: that switches linkage off,
// so a push before 下单 leaves the typed price. Clicking a price label leaves linkage on.
TEST_F(OrderEntryInFrame, ThePriceTypedAfterTheLinkedOneStaysThroughAPush) {
  CTradeBar* panel = OpenAndLogIn();
  ASSERT_NE(panel, nullptr);
  ST_ContractKey key;
  ASSERT_TRUE(DceContract(&key));
  const int32_t divisor = GetPriceDivisor(g_pQhContracts[key.index].decimals);
  TableHooks()->sendQuoteToOrderEntry(&key, 0, nullptr);
  CDlgOrder* dlg = panel->OrderDlg();
  ASSERT_NE(dlg, nullptr);
  const auto shown = [&] {
    CString text;
    dlg->GetDlgItemText(static_cast<int>(IDC_ORD_PRICE), text);
    return std::string(text);
  };
  const auto askShown = [&] {
    return std::atof(shown().c_str()) == static_cast<double>(g_pQhHq[key.index].Word(HQ_WORD_ASK)) / divisor;
  };
  // 对价联动 chosen in its combo: the price follows the ask through the pushes.
  dlg->GetDlgItem(static_cast<int>(IDC_ORD_LINKAGE))->SetFocus();
  dlg->m_cbLinkage.SetCurSel(ORDER_LINK_OPPOSITE);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_LINKAGE, CBN_SELCHANGE), static_cast<LPARAM>(dlg->m_cbLinkage.GetSafeHwnd()));
  ASSERT_EQ(+dlg->m_nLinkage, ORDER_LINK_OPPOSITE);
  const int32_t firstAsk = g_pQhHq[key.index].Word(HQ_WORD_ASK);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    service_->PushOnce();
    return g_pQhHq[key.index].Word(HQ_WORD_ASK) != firstAsk && askShown();
  }, kWaitMs)) << "the linked price moved with the ask";
  // Clicking the limit-down label copies its price and keeps linkage: the next move of the ask takes over.
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_LIMIT_DOWN, STN_CLICKED), 0);
  ASSERT_FALSE(askShown());
  ASSERT_TRUE(PumpMessagesUntil([&] {
    service_->PushOnce();
    return askShown();
  }, kWaitMs)) << "linkage kept";
  EXPECT_EQ(+dlg->m_nLinkage, ORDER_LINK_OPPOSITE);
  // Typing a price switches linkage off, whether or not the edit's focus came first (keys here go
  // straight to the edit, as they do when it kept the focus while linkage was chosen).
  const double typed = static_cast<double>(g_pQhHq[key.index].Word(HQ_WORD_BID) - 5 * divisor) / divisor;
  CString text;
  text.Format("%g", typed);
  CWnd* edit = dlg->GetDlgItem(static_cast<int>(IDC_ORD_PRICE));
  static_cast<CEdit*>(edit)->SetSel(0, -1);
  QWidget* typedInto = WidgetOf(edit);
  ASSERT_NE(typedInto, nullptr);
  for (const char* c = text; *c != 0; ++c) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent e(type, *c == '.' ? Qt::Key_Period : Qt::Key_0 + (*c - '0'), Qt::NoModifier, QString(QChar(*c)));
      QApplication::sendEvent(typedInto, &e);
    }
  }
  ASSERT_EQ(shown(), std::string(text));
  const int32_t typedAsk = g_pQhHq[key.index].Word(HQ_WORD_ASK);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    service_->PushOnce();
    return g_pQhHq[key.index].Word(HQ_WORD_ASK) != typedAsk;
  }, kWaitMs));
  PumpMessages();
  EXPECT_EQ(shown(), std::string(text)) << "the push left the typed price";
  EXPECT_EQ(+dlg->m_nLinkage, ORDER_LINK_NONE);
  EXPECT_EQ(dlg->m_cbLinkage.GetCurSel(), ORDER_LINK_NONE) << "the combo shows 不联动";
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_QTY), "1");
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_SUBMIT, BN_CLICKED), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    return panel->m_arrOrder.GetSize() == 1;
  }, kWaitMs));
  EXPECT_DOUBLE_EQ(+panel->m_arrOrder[0].price, typed);
}

// The fill shows in 查委托, 查成交 and 查持仓; a working order is cancelled from the orders list by a
// double click; the position's row opens the window to close it.
TEST_F(OrderEntryInFrame, OrdersAndFillsShowInTheListsAndAWorkingOrderIsCancelledFromThem) {
  CTradeBar* panel = OpenAndLogIn();
  ASSERT_NE(panel, nullptr);
  ST_ContractKey key;
  ASSERT_TRUE(DceContract(&key));
  const int32_t divisor = GetPriceDivisor(g_pQhContracts[key.index].decimals);
  // The gateway trades on the market as it stood at its start: 20 ticks either side of the quote
  // fill and work for sure.
  char instrument[QH_INSTRUMENT_LEN + 1] = {};
  std::memcpy(instrument, g_pQhContracts[key.index].instrumentId, QH_INSTRUMENT_LEN);
  double tick = 0;
  for (const sim::GatewayQuote& q : sim::MarketQuotes(service_->Market()))
    if (q.instrument == instrument) tick = q.tick;
  ASSERT_GT(tick, 0);
  CString ask, low;
  ask.Format("%g", static_cast<double>(g_pQhHq[key.index].Word(HQ_WORD_ASK)) / divisor + 20 * tick);
  low.Format("%g", static_cast<double>(g_pQhHq[key.index].Word(HQ_WORD_BID)) / divisor - 20 * tick);
  Buy(panel, key, 1, ask);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    CSingleLock lock(&panel->m_mutexTrade, TRUE);
    return panel->m_arrTrade.GetSize() == 1;
  }, kWaitMs)) << "the ask fills";
  Buy(panel, key, 3, low);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    return panel->m_arrOrder.GetSize() == 2 && panel->m_arrOrder[1].status == WT_ST_QUEUED;
  }, kWaitMs)) << "below the bid it works";

  // 查委托: the fixed orders list, newest first.
  panel->SelectTab(TRADE_TAB_ORDERS);
  CDlgOrderList* orders = panel->OrderListWnd();
  ASSERT_NE(orders, nullptr);
  PumpMessages();
  orders->Refresh(TRUE);
  ASSERT_EQ(orders->Grid().GetRowCount(), 3);
  CString number;
  number.Format("%d", panel->m_arrOrder[1].orderNo);
  const int working = RowWith(orders, 0, number);
  EXPECT_EQ(working, 1) << "newest first";
  EXPECT_EQ(orders->Grid().GetCellText(working, 2)[0], LIST_BLACK) << "a working order is black";
  EXPECT_EQ(orders->Grid().GetCellText(2, 2)[0], LIST_BLUE) << "a filled one blue";
  EXPECT_STREQ(orders->Grid().GetCellText(working, 6), "3");
  EXPECT_TRUE(orders->IsWindowVisible());

  // A double click cancels the working order.
  DoubleClick(orders, working, 1);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    return panel->m_arrOrder[1].status == WT_ST_CANCELLED;
  }, kWaitMs));
  orders->Refresh(TRUE);
  EXPECT_STREQ(orders->Grid().GetCellText(working, 2) + 1, WtStatusText(WT_ST_CANCELLED));

  // 全撤 cancels what still works.
  Buy(panel, key, 2, low);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    return panel->m_arrOrder.GetSize() == 3 && panel->m_arrOrder[2].status == WT_ST_QUEUED;
  }, kWaitMs));
  panel->OnButtonCommand(IDC_TB_FIRST_BUTTON);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    return panel->m_arrOrder[2].status == WT_ST_CANCELLED;
  }, kWaitMs)) << "全撤";

  // 查成交.
  panel->SelectTab(TRADE_TAB_TRADES);
  CDlgOrderList* list = panel->QueryListWnd();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Kind(), TRADE_TAB_TRADES);
  list->Refresh(TRUE);
  ASSERT_EQ(list->Grid().GetRowCount(), 2);
  EXPECT_STREQ(list->Grid().GetCellText(1, 5), "1");
  number.Format("%d", panel->m_arrOrder[0].orderNo);
  EXPECT_STREQ(list->Grid().GetCellText(1, 7), number);

  // 查持仓: the long side, whose row opens the window to sell it back.
  panel->SelectTab(TRADE_TAB_POSITIONS);
  ASSERT_EQ(list->Kind(), TRADE_TAB_POSITIONS);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    list->Refresh(TRUE);
    return list->Grid().GetRowCount() == 2;
  }, kWaitMs));
  EXPECT_STREQ(list->Grid().GetCellText(1, 2), "1");
  EXPECT_EQ(list->Grid().GetCellText(1, 1)[0], LIST_RED);
  DoubleClick(list, 1, 0);
  CDlgOrder* close = panel->OrderDlg();
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(+close->m_nDirection, 1) << "a long side closes by selling";
  EXPECT_EQ(close->m_nOffset, 1) << "DCE closes, it has no close-today";
  CString hands;
  close->GetDlgItemText(static_cast<int>(IDC_ORD_QTY), hands);
  EXPECT_STREQ(hands, "1");

  // 修改 of conditional and arbitrage orders acts.
  panel->SelectTab(TRADE_TAB_TRIGGERS);
  EXPECT_TRUE(panel->GetDlgItem(static_cast<int>(IDC_TB_FIRST_BUTTON))->IsWindowEnabled());
  panel->SelectTab(TRADE_TAB_ARBITRAGE);
  EXPECT_TRUE(panel->GetDlgItem(static_cast<int>(IDC_TB_FIRST_BUTTON))->IsWindowEnabled());
  panel->SelectTab(TRADE_TAB_PARKED);
  EXPECT_TRUE(panel->GetDlgItem(static_cast<int>(IDC_TB_FIRST_BUTTON))->IsWindowEnabled()) << "发送";
}

// 改价下单 on a working order cancels it and sends its unfilled hands again at the price typed; a
// typed price that is no number sends nothing.
TEST_F(OrderEntryInFrame, RepricingAWorkingOrderCancelsItAndReissuesItsHandsAtTheNewPrice) {
  CTradeBar* panel = OpenAndLogIn();
  ASSERT_NE(panel, nullptr);
  ST_ContractKey key;
  ASSERT_TRUE(DceContract(&key));
  const int32_t divisor = GetPriceDivisor(g_pQhContracts[key.index].decimals);
  char instrument[QH_INSTRUMENT_LEN + 1] = {};
  std::memcpy(instrument, g_pQhContracts[key.index].instrumentId, QH_INSTRUMENT_LEN);
  double tick = 0;
  for (const sim::GatewayQuote& q : sim::MarketQuotes(service_->Market()))
    if (q.instrument == instrument) tick = q.tick;
  ASSERT_GT(tick, 0);
  // Far below the market, so that it keeps working while the market moves.
  const double bid = static_cast<double>(g_pQhHq[key.index].Word(HQ_WORD_BID)) / divisor;
  const double low = bid - std::min(200 * tick, bid * 0.05);
  {
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    ST_WtOrder* o = panel->AddPendingOrder();
    o->accountId = panel->m_arrAccount[0].accountId;
    o->exchange = '1';
    o->key = key;
    std::snprintf(o->instrument, sizeof o->instrument, "%s", instrument);
    o->decimals = g_pQhContracts[key.index].decimals;
    o->price = low;
    o->qty = 3;
    panel->SendOrder(*o, panel->m_arrAccount[0]);
  }
  CString text;
  ASSERT_TRUE(PumpMessagesUntil([&] {
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    return panel->m_arrOrder.GetSize() == 1 && panel->m_arrOrder[0].status == WT_ST_QUEUED;
  }, kWaitMs));
  panel->SelectTab(TRADE_TAB_ORDERS);
  CDlgOrderList* orders = panel->OrderListWnd();
  ASSERT_NE(orders, nullptr);
  orders->Refresh(TRUE);
  orders->Grid().SelectRow(1, FALSE, TRUE);

  std::string typed;
  std::vector<std::string> told;
  std::string secondLine;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kMessageBox) told.push_back(static_cast<const char*>(r.text));
    if (auto* input = r.kind == AnswerKind::kDialog ? dynamic_cast<CDlgInputValue*>(r.dialog) : nullptr) {
      secondLine = static_cast<const char*>(input->m_strSecondLine);
      input->SetDlgItemText(IDC_TRADE_INPUT_TEXT, typed.c_str());
    }
    return IDOK;
  });
  typed = "abc";
  orders->SendMessage(WM_COMMAND, ID_LIST_MODIFY, 0);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "委托价格输入有误!");
  EXPECT_EQ(secondLine, "原委托单未成交手数作为新单手数");
  PumpMessages();
  EXPECT_EQ(panel->m_arrOrder[0].status, WT_ST_QUEUED) << "nothing was cancelled";

  const double fresh = low - tick;
  text.Format("%g", fresh);
  typed = static_cast<const char*>(text);
  orders->SendMessage(WM_COMMAND, ID_LIST_MODIFY, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    return panel->m_arrOrder.GetSize() == 2 && panel->m_arrOrder[1].orderNo != 0;
  }, kWaitMs)) << "the cancel's report reissues the rest";
  CSingleLock lock(&panel->m_mutexOrder, TRUE);
  EXPECT_EQ(panel->m_arrOrder[0].status, WT_ST_CANCELLED);
  EXPECT_EQ(+panel->m_arrOrder[1].qty, 3);
  EXPECT_NEAR(+panel->m_arrOrder[1].price, fresh, 1e-9);
  EXPECT_EQ(+panel->m_arrOrder[1].flags, 0);
}

// 预埋 keeps the order in the parked list; 发送 sends the ticked one once, and after a 撤销 of an
// earlier record the mark does not move to the next one.
TEST_F(OrderEntryInFrame, ATickedParkedOrderGoesOutOnceAndAMarkStaysWithItsRecord) {
  CTradeBar* panel = OpenAndLogIn();
  ASSERT_NE(panel, nullptr);
  ST_ContractKey key;
  ASSERT_TRUE(DceContract(&key));
  const int32_t divisor = GetPriceDivisor(g_pQhContracts[key.index].decimals);
  CString bid;
  bid.Format("%g", static_cast<double>(g_pQhHq[key.index].Word(HQ_WORD_BID)) / divisor);
  for (int hands : {1, 2, 3}) {
    TableHooks()->sendQuoteToOrderEntry(&key, 0, nullptr);
    CDlgOrder* dlg = panel->OrderDlg();
    ASSERT_NE(dlg, nullptr);
    // The price typed stays: a push before 下单 would move a linked price to the live quote.
    dlg->m_nLinkage = ORDER_LINK_NONE;
    dlg->m_bFirstRefresh = 0;
    dlg->SetDlgItemInt(static_cast<int>(IDC_ORD_QTY), static_cast<UINT>(hands));
    dlg->SetDlgItemText(static_cast<int>(IDC_ORD_PRICE), bid);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_PARK, BN_CLICKED), 0);
    ASSERT_TRUE(PumpMessagesUntil([&] { return panel->OrderDlg() == nullptr; }, kWaitMs));
  }
  ASSERT_EQ(panel->m_arrParked.GetSize(), 3);
  EXPECT_EQ(panel->m_arrOrder.GetSize(), 0) << "parked, nothing sent";
  panel->SelectTab(TRADE_TAB_PARKED);
  CDlgOrderList* list = panel->QueryListWnd();
  ASSERT_NE(list, nullptr);
  list->Refresh(TRUE);
  ASSERT_EQ(list->Grid().GetRowCount(), 4);
  // Newest first: row 3 is the 1-hand record, row 2 the 2-hand one. Tick the 2-hand record.
  ASSERT_STREQ(list->Grid().GetCellText(2, 5), "2");
  list->Grid().SetCheck(2, 0, TRUE);
  panel->OnButtonCommand(IDC_TB_FIRST_BUTTON);
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel->m_arrOrder.GetSize() == 1; }, kWaitMs));
  EXPECT_EQ(+panel->m_arrOrder[0].qty, 2);
  EXPECT_EQ(panel->m_arrParked.GetSize(), 3) << "the parked records stay";
  EXPECT_FALSE(list->Grid().GetCheck(2, 0)) << "the rows are unticked";
  // 撤销 of the oldest record moves the later ones down; 发送 again sends nothing.
  list->Refresh(TRUE);
  list->Grid().SelectRow(3, TRUE, TRUE);
  panel->OnButtonCommand(IDC_TB_REFRESH);
  ASSERT_EQ(panel->m_arrParked.GetSize(), 2);
  panel->OnButtonCommand(IDC_TB_FIRST_BUTTON);
  PumpMessagesUntil([] { return false; }, 200);
  EXPECT_EQ(panel->m_arrOrder.GetSize(), 1) << "no record is sent twice, none by a shifted mark";
}

}  // namespace

// A price trigger set in the order window sends its order once when the simulated contract walks
// across it; the firing is on disk in its pass, and pushes beyond it, a dropped link and a restart
// of the terminal send nothing more.
TEST_F(OrderEntryInFrame, APriceTriggerSendsItsOrderOnceAcrossADropAndARestart) {
  CTradeBar* panel = OpenAndLogIn();
  ASSERT_NE(panel, nullptr);
  ST_ContractKey key;
  ASSERT_TRUE(DceContract(&key));
  const int c = key.index;
  const int decimals = g_pQhContracts[c].decimals;
  const int32_t divisor = GetPriceDivisor(decimals);
  const int32_t base = service_->Market().Contracts()[static_cast<size_t>(c)].words[8];
  auto sentByTriggers = [&] {
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    int n = 0;
    for (int i = 0; i < panel->m_arrOrder.GetSize(); ++i) n += panel->m_arrOrder[i].origin == WT_ORIGIN_TRIGGER;
    return n;
  };
  auto stepTo = [&](int32_t raw) {
    return service_->StepContractPath() &&
           PumpMessagesUntil([&] { return g_pQhHq[c].Word(HQ_WORD_LAST) == raw; }, kWaitMs);
  };

  TableHooks()->sendQuoteToOrderEntry(&key, 0, nullptr);
  CDlgOrder* dlg = panel->OrderDlg();
  ASSERT_NE(dlg, nullptr);
  dlg->SetDlgItemInt(static_cast<int>(IDC_ORD_QTY), 1);
  dlg->CheckDlgButton(static_cast<int>(IDC_ORD_TRIG_CHECK), BST_CHECKED);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_TRIG_CHECK, BN_CLICKED), 0);
  CString trigger;
  trigger.Format("%.*f", decimals, static_cast<double>(base - 10) / divisor);
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_TRIG_PRICE), trigger);
  static_cast<CComboBox*>(dlg->GetDlgItem(static_cast<int>(IDC_ORD_TRIG_COMPARE)))->SetCurSel(0);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_SUBMIT, BN_CLICKED), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel->OrderDlg() == nullptr; }, kWaitMs));
  ASSERT_EQ(panel->m_arrTrigger.GetSize(), 1);
  EXPECT_EQ(+panel->m_arrTrigger[0].state, 0);
  EXPECT_EQ(+panel->m_arrTrigger[0].compare, 0) << "<=";

  service_->SetContractPath(c, {-5, -10, -15, -20, -10, -30});
  ASSERT_TRUE(stepTo(base - 5));
  PumpMessages();
  EXPECT_EQ(sentByTriggers(), 0) << "above the trigger price";
  ASSERT_TRUE(stepTo(base - 10));
  ASSERT_TRUE(PumpMessagesUntil([&] { return sentByTriggers() == 1; }, kWaitMs)) << "at the trigger price";
  EXPECT_NE(+panel->m_arrTrigger[0].state, 0);
  // The day's file holds the firing before any flush of the minute.
  const std::string onDisk = ReadFile(panel->Files().PathOf(TradeFile::Cf).substr(dir_.size()));
  ASSERT_GE(onDisk.size(), sizeof(ST_CfTrigger));
  EXPECT_NE(onDisk[offsetof(ST_CfTrigger, state)], 0);
  // The day's trigger log has the firing with its reason.
  const std::string log = ReadFile(std::string(static_cast<const char*>(g_strCfLogPath)).substr(dir_.size()));
  EXPECT_NE(log.find("!!!!Triggered: Num=0 TriType=8 "), std::string::npos) << log;
  EXPECT_NE(log.find("cHowdo=8\r\n"), std::string::npos);
  ASSERT_TRUE(stepTo(base - 15));
  ASSERT_TRUE(stepTo(base - 20));
  PumpMessages();
  EXPECT_EQ(sentByTriggers(), 1) << "once";

  gateway_->DropClients();
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas(panel->Ring(), "交易断线"); }, kWaitMs));
  ASSERT_TRUE(stepTo(base - 10));
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel->CheckLink(&panel->m_arrAccount[0]) == LINK_OK; }, kWaitMs));
  ASSERT_TRUE(stepTo(base - 30));
  PumpMessages();
  EXPECT_EQ(sentByTriggers(), 1) << "a dropped link sends nothing again";

  // The same day started again: the record comes back fired and stays so.
  CloseMainFrame();
  panel = OpenAndLogIn();
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->m_arrTrigger.GetSize(), 1);
  EXPECT_NE(+panel->m_arrTrigger[0].state, 0);
  const int afterRestart = sentByTriggers();
  ASSERT_TRUE(DceContract(&key));
  const int32_t now = service_->Market().Contracts()[static_cast<size_t>(c)].words[8];
  service_->SetContractPath(c, {-10, -25});
  ASSERT_TRUE(stepTo(now - 10));
  ASSERT_TRUE(stepTo(now - 25));
  PumpMessages();
  EXPECT_EQ(sentByTriggers(), afterRestart) << "a restart sends nothing twice";
}

// A stop-loss set on a position from its stop column in 止盈止损设置 closes the position once when
// the simulated contract walks down through it.
// With 交易 › 双击买卖价调 on 1 a double click on a futures row's ask in the report opens the order
// window, buying, and the report stays; elsewhere on the row it opens the contract's page.
TEST_F(OrderEntryInFrame, ADoubleClickOnAReportsAskOpensTheOrderWindowAndNotTheContractsPage) {
  struct Pages {
    Pages() {
      RegisterReportPage();
      RegisterChartPages();
      RegisterMarketPages();
    }
    ~Pages() {
      for (uint16_t t = 16; t <= 39; ++t) SetPageViewClass(t, nullptr);
      for (uint16_t t : {PAGE_SHSZ_TREND, PAGE_DADAN, PAGE_REPORT, PAGE_KLINE, PAGE_INDEX_KLINE}) SetPageViewClass(t, nullptr);
    }
  } pages;
  CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg"});
  std::ifstream shipped(SHUOHE_SOURCE_DIR "/dist/viDadevi.cfg", std::ios::binary);
  const std::string cfg(std::istreambuf_iterator<char>(shipped), {});
  const size_t titles = cfg.find("[\xCC\xA7\xCD\xB7]");  // [抬头], the shipped column sets
  ASSERT_NE(titles, std::string::npos);
  WriteFile("viDadevi.cfg", ReadFile("viDadevi.cfg") + cfg.substr(titles, cfg.find("\n[", titles + 1) - titles + 1));
  CTradeBar* panel = OpenAndLogIn();
  ASSERT_NE(panel, nullptr);
  CMainFrame* frame = g_pMainFrame;
  frame->MoveWindow(CRect(0, 0, 1000, 700), TRUE);
  frame->SendMessage(WM_COMMAND, MenuCommandOf(frame, {"交易", "双击买卖价调:1.朔禾vez"}), 0);
  ASSERT_EQ(g_byQuickOrderMode, 1);
  frame->SendMessage(WM_COMMAND, MenuCommandOf(frame, {"行情报价", "期货期权", "上期所期货"}), 0);
  auto* page = dynamic_cast<CReportPageView*>(frame->GetActiveView());
  ASSERT_NE(page, nullptr);
  const auto column = [&](int field) {
    for (int c = 0; c < page->m_pTable->m_cols.GetSize(); ++c)
      if (page->m_pTable->GetColumnField(c) == field) return c;
    return -1;
  };
  const int askCol = column(FIELD_ASK_PRICE);
  ASSERT_GE(askCol, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    service_->PushOnce();
    CString text;
    page->m_pTable->GetCellText(askCol, 0, &text);
    return std::atoi(text) > 0;
  }, kWaitMs));
  const auto doubleClick = [&](int col) {
    CRect cell;
    ASSERT_TRUE(page->m_pTable->GetCellRect(col, 0, &cell));
    ASSERT_FALSE(cell.IsRectEmpty());
    const LPARAM at = MAKELPARAM(static_cast<WORD>(cell.left + 3), static_cast<WORD>(cell.top + 3));
    // The page a double click opens takes the report's place: the last release has no window.
    const HWND h = page->GetSafeHwnd();
    for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
      if (IsWindow(h)) page->SendMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
    PumpMessages();
  };
  doubleClick(askCol);
  EXPECT_EQ(frame->GetActiveView(), page) << "the report stays";
  CDlgOrder* dlg = panel->OrderDlg();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(+dlg->m_nDirection, 0) << "the ask buys";
  dlg->SendMessage(WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel->OrderDlg() == nullptr; }, kWaitMs));
  doubleClick(column(FIELD_LAST));
  EXPECT_NE(frame->GetActiveView(), page) << "the contract's page";
  EXPECT_EQ(panel->OrderDlg(), nullptr);
}

// A sell that closes the long side and opens a short one leaves only the short side: the gateway
// lists the sides it holds, so a side it no longer lists holds nothing.
TEST_F(OrderEntryInFrame, ASellThatClosesTheLongSideAndOpensShortLeavesOnlyTheShortSide) {
  CTradeBar* panel = OpenAndLogIn();
  ASSERT_NE(panel, nullptr);
  ST_ContractKey key;
  ASSERT_TRUE(DceContract(&key));
  const int32_t divisor = GetPriceDivisor(g_pQhContracts[key.index].decimals);
  const double tick = TickOf(key);
  ASSERT_GT(tick, 0);
  CString ask, bid;
  ask.Format("%g", static_cast<double>(g_pQhHq[key.index].Word(HQ_WORD_ASK)) / divisor + 20 * tick);
  bid.Format("%g", static_cast<double>(g_pQhHq[key.index].Word(HQ_WORD_BID)) / divisor - 20 * tick);
  auto held = [&](int longQty, int shortQty) {
    return PumpMessagesUntil([&] {
      CSingleLock lock(&panel->m_mutexPosition, TRUE);
      return panel->m_arrPosition.GetSize() == 1 && panel->m_arrPosition[0].longQty == longQty &&
             panel->m_arrPosition[0].shortQty == shortQty;
    }, kWaitMs);
  };
  Buy(panel, key, 2, ask);
  ASSERT_TRUE(held(2, 0));
  // Sells at the bid: 2 closing the long side, then 1 opening a short one.
  const struct {
    int offset;
    int hands;
  } sells[] = {{1, 2}, {0, 1}};
  int trades = 1;
  for (const auto& s : sells) {
    TableHooks()->sendQuoteToOrderEntry(&key, 1, nullptr);
    CDlgOrder* dlg = panel->OrderDlg();
    ASSERT_NE(dlg, nullptr);
    dlg->m_nLinkage = ORDER_LINK_NONE;
    dlg->m_bFirstRefresh = 0;
    dlg->m_cbDirection.SetCurSel(1);
    dlg->m_cbOffset.SetCurSel(s.offset);
    dlg->SetDlgItemInt(static_cast<int>(IDC_ORD_QTY), static_cast<UINT>(s.hands));
    dlg->SetDlgItemText(static_cast<int>(IDC_ORD_PRICE), bid);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_SUBMIT, BN_CLICKED), 0);
    ASSERT_TRUE(PumpMessagesUntil([&] { return panel->OrderDlg() == nullptr; }, kWaitMs));
    ++trades;
    ASSERT_TRUE(PumpMessagesUntil([&] {
      CSingleLock lock(&panel->m_mutexTrade, TRUE);
      return panel->m_arrTrade.GetSize() == trades;
    }, kWaitMs)) << "the sell fills";
  }
  ASSERT_TRUE(held(0, 1)) << "the closed long side holds nothing";

  // 查持仓 shows the short side alone, with its hands in 总仓, 今仓 and 可用.
  panel->SelectTab(TRADE_TAB_POSITIONS);
  CDlgOrderList* list = panel->QueryListWnd();
  ASSERT_NE(list, nullptr);
  list->Refresh(TRUE);
  ASSERT_EQ(list->Grid().GetRowCount(), 2);
  EXPECT_EQ(list->Grid().GetCellText(1, 1)[0], LIST_BLUE) << "the short side";
  for (int col : {2, 3, 4}) EXPECT_STREQ(list->Grid().GetCellText(1, col), "1") << col;
}

TEST_F(OrderEntryInFrame, APositionsStopLossFromItsColumnClosesItOnceWhenThePriceFallsThrough) {
  CTradeBar* panel = OpenAndLogIn();
  ASSERT_NE(panel, nullptr);
  ST_ContractKey key;
  ASSERT_TRUE(DceContract(&key));
  const int c = key.index;
  const int decimals = g_pQhContracts[c].decimals;
  const int32_t divisor = GetPriceDivisor(decimals);
  char instrument[QH_INSTRUMENT_LEN + 1] = {};
  std::memcpy(instrument, g_pQhContracts[c].instrumentId, QH_INSTRUMENT_LEN);
  double tick = 0;
  for (const sim::GatewayQuote& q : sim::MarketQuotes(service_->Market()))
    if (q.instrument == instrument) tick = q.tick;
  ASSERT_GT(tick, 0);
  CString ask;
  ask.Format("%g", static_cast<double>(g_pQhHq[c].Word(HQ_WORD_ASK)) / divisor + 20 * tick);
  Buy(panel, key, 2, ask);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    CSingleLock lock(&panel->m_mutexPosition, TRUE);
    return panel->m_arrPosition.GetSize() == 1 && panel->m_arrPosition[0].longQty == 2;
  }, kWaitMs));

  const int32_t base = service_->Market().Contracts()[static_cast<size_t>(c)].words[8];
  CString stop;
  stop.Format("%.*f", decimals, static_cast<double>(base - 10) / divisor);
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kDialog && r.dialog->m_nIDTemplate == IDD_STOP_SET) {
      for (UINT box : {IDC_STOP_TRIGGER_BOX, IDC_STOP_TRAILING_BOX, IDC_STOP_PROFIT_BOX})
        r.dialog->CheckDlgButton(static_cast<int>(box), BST_UNCHECKED);
      r.dialog->CheckDlgButton(static_cast<int>(IDC_STOP_LOSS_BOX), BST_CHECKED);
      r.dialog->SetDlgItemText(static_cast<int>(IDC_STOP_LOSS), stop);
    }
    return IDOK;
  });
  panel->SelectTab(TRADE_TAB_POSITIONS);
  CDlgOrderList* positions = panel->QueryListWnd();
  ASSERT_NE(positions, nullptr);
  positions->Refresh(TRUE);
  ASSERT_GE(positions->Grid().GetRowCount(), 2);
  DoubleClick(positions, 1, 19);
  ASSERT_EQ(panel->m_arrTrigger.GetSize(), 1) << "the stop is a protective conditional order";
  const ST_CfTrigger t = panel->m_arrTrigger[0];
  EXPECT_EQ(+t.mode, TRIG_MODE_POSITION_EXIT);
  EXPECT_EQ(+t.state, TRIG_ST_ENTRY_FILLED);
  EXPECT_EQ(+t.order.conditions, TRIG_STOP_LOSS);
  EXPECT_EQ(+panel->m_arrPosition[0].longTrigger, 1) << "the side links to it";

  auto closes = [&] {
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    int n = 0;
    for (int i = 0; i < panel->m_arrOrder.GetSize(); ++i) {
      const ST_WtOrder& o = panel->m_arrOrder[i];
      if (o.origin == WT_ORIGIN_TRIGGER) {
        EXPECT_EQ(+o.flags, WT_SELL | WT_CLOSE);
        EXPECT_EQ(+o.qty, 2);
        EXPECT_EQ(+o.price, 0) << "at market on DCE";
        ++n;
      }
    }
    return n;
  };
  auto stepTo = [&](int32_t raw) {
    return service_->StepContractPath() &&
           PumpMessagesUntil([&] { return g_pQhHq[c].Word(HQ_WORD_LAST) == raw; }, kWaitMs);
  };
  service_->SetContractPath(c, {-5, -10, -20});
  ASSERT_TRUE(stepTo(base - 5));
  PumpMessages();
  EXPECT_EQ(closes(), 0);
  ASSERT_TRUE(stepTo(base - 10));
  ASSERT_TRUE(PumpMessagesUntil([&] { return closes() == 1; }, kWaitMs));
  EXPECT_EQ(+panel->m_arrTrigger[0].state, TRIG_ST_POSITION_EXIT_FIRED);
  ASSERT_TRUE(stepTo(base - 20));
  PumpMessages();
  EXPECT_EQ(closes(), 1);
}
