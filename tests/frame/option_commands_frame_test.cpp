// The option commands in the running terminal: a CTP account holding SHFE options logs in through
// the panel, and a double click on the option's 操作 cell in the positions list asks 行权操作,
// whose 执行 sends the older and today's hands as two exercise requests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/messages.h"
#include "market/quote_order.h"
#include "frame/main_frame.h"
#include "platform/ctp/trader_api.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_pump.h"
#include "res/order_ids.h"
#include "res/trade_bar_ids.h"
#include "res/trade_ids.h"
#include "sim/ctp_front.h"
#include "sim/ctp_options.h"
#include "tests/frame/terminal_fixture.h"
#include "trade/session/exchange_status.h"
#include "trade/ui/dlg_confirm.h"
#include "trade/ui/dlg_order_list.h"
#include "trade/ui/option_commands.h"
#include "trade/ui/small_dialogs.h"
#include "trade/ui/trade_bar.h"

namespace {

// Searches every ring entry for the part and says whether one contains it. The tests call it again
// on each poll, and an entry left by an earlier step matches as well, so the part must be text
// that only the awaited step writes.
bool RingHas(const CTradeMsgRing& ring, const std::string& part) {
  for (int i = 0; i < ring.Size(); ++i)
    if (std::string(ring.Entry(i).text).find(part) != std::string::npos) return true;
  return false;
}

class OptionCommandsInFrame : public TerminalFixture {
 protected:
  // The base fixture comes first because service_ supplies the quotes the front is built from. An
  // ASSERT that fails here skips the test body, but gtest still runs TearDown.
  void SetUp() override {
    TerminalFixture::SetUp();
    CtpApiSettings settings;
    settings.reconnectDelayMs = 50;
    settings.queriesPerSecond = 1000;
    SetCtpApiSettings(settings);
    sim::CtpFrontOptions options;
    options.quotes = sim::MarketQuotes(service_->Market());
    options.options = sim::MarketOptionQuotes(service_->Market());
    // The empty check keeps the first option whose exchange is '0'; without it the last one would
    // win.
    for (const sim::GatewayQuote& q : options.options)
      if (q.exchange == '0' && option_.empty()) option_ = q.instrument;
    ASSERT_FALSE(option_.empty());
    // The position is 3 older hands and 2 of today. LogIn waits for their sum, 5, and the exercise
    // test expects them apart again.
    options.accounts = {{"9999", "100003", "333333", "", "", "王五", 0, 800000.0, {{option_, '2', 3, 2, 10}}}};
    front_ = std::make_unique<sim::SimCtpFront>(options);
    // Must run before the ini is written: the front is started on port 0, and the address line
    // takes the real number from Port().
    ASSERT_TRUE(front_->Start(0));
    WriteWorkingFolder();
    WriteFile("DiDerav.ini", "[TradeBroke]\r\n模拟期货=20 0001\r\n模拟CTP=80 9999\r\n[TradeServers]\r\n"
                             "模拟主站=0 127.0.0.1 1 S1 S2\r\n模拟前置=1 127.0.0.1 0 S1 S2\r\n"
                             "[模拟前置]\r\n1=tcp://127.0.0.1:" + std::to_string(front_->Port()) + "\r\n");
  }
  void TearDown() override {
    // The frame goes first, while the front it is logged in to still stands. Resetting front_ does
    // no harm when SetUp stopped before creating it.
    CloseMainFrame();
    front_.reset();
    TerminalFixture::TearDown();
  }

  // The frame with 100003 logged in from the panel's login box and its option position listed; the
  // answerer confirms every box and picks menu_ from a popup menu, noting what it greys.
  CTradeBar* LogIn() {
    CMainFrame* frame = OpenDocument();
    if (frame == nullptr) return nullptr;
    if (!WaitForCodeTables(frame)) return nullptr;
    // Installed before the panel command, which brings up the login box. The lambda stays in place
    // after LogIn returns and reads menu_ when a popup opens, so a test can change its choice
    // between clicks.
    SetAnswerer([this](const AnswerRequest& r) {
      if (r.kind == AnswerKind::kPopupMenu) {
        // Cleared on each popup, so greyed_ describes the latest menu only.
        greyed_.clear();
        for (UINT id : {ID_LIST_SELF_HEDGE, ID_LIST_SELF_HEDGE_QUICK, ID_LIST_SELF_HEDGE_QUERY})
          if (r.menu->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) greyed_.push_back(id);
        return static_cast<int>(menu_);
      }
      // This box is a yes or no question and needs IDYES; the IDOK given to the other message
      // boxes below would not be that answer.
      if (r.kind == AnswerKind::kMessageBox && r.caption == "询价") {
        asked_ = static_cast<const char*>(r.text);
        return IDYES;
      }
      if (r.kind != AnswerKind::kDialog) return IDOK;
      if (r.dialog->m_nIDTemplate == IDD_TRADE_LOGIN) {
        auto* brokers = static_cast<CComboBox*>(r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_BROKER)));
        // Index 1 is the second [TradeBroke] entry, 模拟CTP with broker 9999. SetCurSel sends no
        // CBN_SELCHANGE by itself, so the next statement sends it for the dialog to react to the
        // choice.
        brokers->SetCurSel(1);
        r.dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRADE_LOGIN_BROKER, CBN_SELCHANGE),
                              static_cast<LPARAM>(brokers->GetSafeHwnd()));
        r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->SetWindowText("100003");
        r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD), "333333");
      }
      // These 2 hands are what the self-hedge test later finds in the request's row and in the 撤销
      // prompt.
      if (auto* input = dynamic_cast<CDlgInputValue*>(r.dialog)) input->SetDlgItemInt(IDC_TRADE_VALUE_FIRST, 2);
      if (auto* confirm = dynamic_cast<CDlgConfirm*>(r.dialog)) {
        // Kept as caption|text, and each confirmation replaces the one before.
        prompt_ = static_cast<const char*>(confirm->m_strCaption);
        prompt_ += "|" + std::string(static_cast<const char*>(confirm->m_strText));
      }
      return IDOK;  // 确认, 登录, 执行, 撤销
    });
    CTradeBar& panel = frame->m_wndTradeBar;
    panel.Sfit().timings.gapMs = 50;
    for (uint8_t& state : g_abExchangeState) state = 0xEE;
    frame->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
    // The lock lives inside the predicate, so it is released between polls and does not stay held
    // while messages are pumped.
    if (!PumpMessagesUntil([&] {
          CSingleLock lock(&panel.m_mutexPosition, TRUE);
          return panel.m_arrPosition.GetSize() == 1 && panel.m_arrPosition[0].longQty == 5;
        }, kWaitMs))
      return nullptr;
    panel.SelectTab(TRADE_TAB_POSITIONS);
    CDlgOrderList* list = panel.QueryListWnd();
    // Refreshes on every poll until the grid has 2 rows, the heading and the one position.
    if (list == nullptr || !PumpMessagesUntil([&] {
          list->Refresh(TRUE);
          return list->Grid().GetRowCount() == 2;
        }, kWaitMs))
      return nullptr;
    return &panel;
  }
  // Hands the list the notification its grid would send for row 1, the first below the heading,
  // without moving a mouse. SendMessage returns once the handler is done; the pump then runs what
  // was posted meanwhile.
  void Notify(CTradeBar& panel, UINT code) {
    CDlgOrderList* list = panel.QueryListWnd();
    NM_GRIDVIEW nm{};
    nm.hdr.hwndFrom = list->Grid().GetSafeHwnd();
    nm.hdr.idFrom = IDC_LIST_GRID;
    nm.hdr.code = code;
    nm.iRow = 1;
    nm.iColumn = 14;  // 操作
    list->SendMessage(WM_NOTIFY, IDC_LIST_GRID, reinterpret_cast<LPARAM>(&nm));
    PumpMessages();
  }

  std::vector<UINT> greyed_;
  // The command the answerer picks from the next popup; set it before Notify with NM_RCLICK.
  UINT menu_ = 0;
  std::string asked_;
  std::unique_ptr<sim::SimCtpFront> front_;
  std::string option_;
  std::string prompt_;
};

TEST_F(OptionCommandsInFrame, ExecuteFromThePositionsListSendsTheOlderAndTodaysHandsApart) {
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr);
  {
    // The inner block lets go of the position lock before the double click sets the panel to work.
    CSingleLock lock(&panel->m_mutexPosition, TRUE);
    ASSERT_TRUE(IsSeriesOption(panel->m_arrPosition[0].key)) << "the market's option has its series";
  }
  Notify(*panel, NM_DBLCLK);
  EXPECT_EQ(prompt_, "行权操作|" + option_ + ", 今仓:2 昨仓:3");
  ASSERT_TRUE(PumpMessagesUntil([&] { return front_->ExecOrdersOf("100003").size() == 2; }, kWaitMs));
  const auto sent = front_->ExecOrdersOf("100003");
  // One request carries one offset flag, so the 5 hands go out as two: first 3 with '4', CTP's
  // close-yesterday, then 2 with '3', close-today.
  EXPECT_EQ(+sent[0].Volume, 3);
  EXPECT_EQ(sent[0].OffsetFlag, '4');
  EXPECT_EQ(+sent[1].Volume, 2);
  EXPECT_EQ(sent[1].OffsetFlag, '3');
  EXPECT_EQ(sent[0].ActionType, '2');
  EXPECT_EQ(sent[1].ActionType, '2');
  EXPECT_TRUE(PumpMessagesUntil([&] { return RingHas(panel->Ring(), option_ + " 投机 2手 执行 等待执行"); }, kWaitMs));
}

TEST_F(OptionCommandsInFrame, SelfHedgeQueryListsTheRequestAndItsDoubleClickCancelsItOnce) {
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr);
  // The page shows no option: 自对冲申请 is grey, the quick form and the query act.
  menu_ = ID_LIST_SELF_HEDGE_QUICK;
  Notify(*panel, NM_RCLICK);
  // Comparing the whole vector also proves that the other two commands were not grey.
  EXPECT_EQ(greyed_, std::vector<UINT>{ID_LIST_SELF_HEDGE});
  // The acceptance has to arrive before the query is chosen, or the query could be answered
  // without the request.
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas(panel->Ring(), "期权自对冲申请 通知: 已经接受"); }, kWaitMs));
  menu_ = ID_LIST_SELF_HEDGE_QUERY;
  Notify(*panel, NM_RCLICK);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    return panel->Sfit().SelfCloses(panel->m_arrAccount[0].accountId).size() == 1;
  }, kWaitMs));
  // The records can be there before the window is; this pump handles the messages still waiting
  // before SelfCloseList is read.
  PumpMessages();
  // The window draws the request's row from the records it was shown.
  ASSERT_NE(panel->SelfCloseList(), nullptr);
  CListCtrl& list = panel->SelfCloseList()->m_list;
  ASSERT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(std::string(static_cast<const char*>(list.GetItemText(0, 0))), option_);
  EXPECT_EQ(list.GetItemText(0, 1), CString("2"));
  EXPECT_EQ(list.GetItemText(0, 2), CString("投机"));
  EXPECT_EQ(list.GetItemText(1, 0), CString()) << "no row beyond the records";
  // A row the list never had does nothing; a double click on the request's row asks 撤销 and cancels it.
  panel->SendMessage(UM_TRADE_NOTIFY, TN_SELFCLOSE_CANCEL, 5);
  // Also shows that neither the quick form nor the query went through CDlgConfirm, so the wait
  // below can take the first non-empty prompt_ as the cancel's.
  EXPECT_TRUE(prompt_.empty());
  NMLISTVIEW click{};
  click.hdr.hwndFrom = list.GetSafeHwnd();
  click.hdr.idFrom = IDC_LIST_VIEW;
  click.hdr.code = NM_DBLCLK;
  click.iItem = 0;
  panel->SelfCloseList()->SendMessage(WM_NOTIFY, IDC_LIST_VIEW, reinterpret_cast<LPARAM>(&click));
  ASSERT_TRUE(PumpMessagesUntil([&] { return !prompt_.empty(); }, kWaitMs));
  EXPECT_EQ(prompt_, "期权自对冲报单撤销确认|帐号: 100003\r\n合约: " + option_ + ", 手数: 2, 投机, 期权自对冲");
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas(panel->Ring(), "期权自对冲申请被撤销, 已经撤消"); }, kWaitMs));
}

TEST_F(OptionCommandsInFrame, BuyingAnOptionWithoutAnAskAsksForAQuoteInstead) {
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr);
  // The market's far strikes find no seller.
  ST_ContractKey key{};
  std::string instrument;
  // Stops at the first option of market '0' whose ask word is 0; if there is none, instrument
  // stays empty and the ASSERT ends the test.
  for (int i = 0; i < g_nQhCodes && instrument.empty(); ++i) {
    const ST_QhContract& c = g_pQhContracts[i];
    if (g_pQhCodes[i].market != '0' || (c.kindFlags & QH_KIND_OPTION) == 0 || g_pQhHq[i].Word(HQ_WORD_ASK) != 0) continue;
    // Only the 7 leading bytes come from the code table; the index is filled in separately, and
    // the rest keeps the zeros from key{}.
    std::memcpy(&key, &g_pQhCodes[i], 7);
    key.index = static_cast<int16_t>(i);
    // strnlen bounds the read, since an instrument id that fills its field need not end in a zero.
    instrument.assign(c.instrumentId, strnlen(c.instrumentId, QH_INSTRUMENT_LEN));
  }
  ASSERT_FALSE(instrument.empty());
  // The mode is a global that outlives this test. It is put back right after the call, before any
  // check could leave the function early.
  const int mode = g_byQuickOrderMode;
  g_byQuickOrderMode = 1;
  SendQuoteToOrderEntry(0, &key, 0);
  g_byQuickOrderMode = mode;
  EXPECT_EQ(asked_, "您确定要对合约 " + instrument + " 询价吗？");
  EXPECT_EQ(panel->OrderDlg(), nullptr) << "no order window opens";
  EXPECT_TRUE(PumpMessagesUntil([&] { return front_->Received().find(instrument) != std::string::npos; }, kWaitMs))
      << "the quote request went out";
}

}  // namespace
