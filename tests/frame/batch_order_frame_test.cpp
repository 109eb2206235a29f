// The batch order window in the running terminal: with trade option 9 a report's bid or ask opens
// it over the logged-in accounts, and its orders reach each account at the simulated gateway, an
// SHFE close split between today's and older hands under two batch numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/push_subscription.h"
#include "pages/table_hooks.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_pump.h"
#include "res/batch_order_ids.h"
#include "res/order_ids.h"
#include "res/trade_bar_ids.h"
#include "res/trade_ids.h"
#include "sim/gateway_server.h"
#include "sim/order_matching.h"
#include "tests/frame/terminal_fixture.h"
#include "trade/session/exchange_status.h"
#include "trade/session/trade_files.h"
#include "trade/ui/dlg_batch_order.h"
#include "trade/ui/order_rules.h"
#include "trade/ui/ta_base_cfg.h"
#include "trade/ui/trade_bar.h"

namespace {

class BatchOrderInFrame : public TerminalFixture {
 protected:
  // The holdings and the ini file both depend on earlier steps: the holdings name an instrument
  // found in the simulated market, and the port exists once the gateway has started.
  void SetUp() override {
    TerminalFixture::SetUp();
    sim::GatewayOptions options;
    options.quotes = sim::MarketQuotes(service_->Market());
    // Takes the first instrument with exchange '0' and its tick. The test for an empty name keeps
    // later ones from replacing it.
    for (const sim::GatewayQuote& q : options.quotes)
      if (q.exchange == '0' && shfe_.empty()) {
        shfe_ = q.instrument;
        shfeTick_ = q.tick;
      }
    // 880002 holds 5 long, 3 of them opened today; 880001 holds 4 from before.
    options.accounts[1].holdings = {{'0', shfe_, false, 2, false}, {'0', shfe_, false, 3, true}};
    // Index 0 is 880001 here, while in the panel it is 880002, because that account logs in first.
    // The quantities add up to 9, which PositionsIn waits for, so a change here has to be made
    // there too.
    options.accounts[0].holdings = {{'0', shfe_, false, 4, false}};
    gateway_ = std::make_unique<sim::SimGateway>(options);
    ASSERT_TRUE(gateway_->Start());
    WriteWorkingFolder();
    WriteFile("DiDerav.ini", "[TradeBroke]\r\n模拟期货=20 0001\r\n[TradeServers]\r\n模拟主站=0 127.0.0.1 " +
                                 std::to_string(gateway_->Port()) + " SIM1 SIM2\r\n");
    for (uint8_t& state : g_abExchangeState) state = 8;
    // The trade options are a global table that both tests change, so a copy is kept for TearDown
    // to put back.
    std::memcpy(options_, g_abTaBaseCfg, sizeof options_);
  }
  void TearDown() override {
    std::memcpy(g_abTaBaseCfg, options_, sizeof options_);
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

  // The answerer stays installed after this returns and keeps the two pointers as they are, so the
  // arguments must outlive it; the callers pass string literals. Besides the login it records
  // message boxes, confirmations and row prompts for the tests to check.
  void AnswerLogin(const char* user, const char* password) {
    SetAnswerer([this, user, password](const AnswerRequest& r) {
      if (r.kind == AnswerKind::kMessageBox) told_.push_back(static_cast<const char*>(r.text));
      if (r.kind != AnswerKind::kDialog) return IDOK;
      if (r.dialog->m_nIDTemplate == IDD_TRADE_LOGIN) {
        r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->SetWindowText(user);
        r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD), password);
      }
      CString caption;
      r.dialog->GetWindowText(caption);
      if (r.dialog->m_nIDTemplate == IDD_CONFIRM) confirms_.push_back(static_cast<const char*>(caption));
      if (r.dialog->m_nIDTemplate == IDD_TRADE_INPUT_VALUE) {
        prompts_.push_back(static_cast<const char*>(caption));
        // Read when the prompt opens and not when the answerer is installed, so a test can change
        // rowHands_ between two prompts.
        r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_VALUE_FIRST), rowHands_);
      }
      return IDOK;
    });
  }

  // Both gateway accounts logged in, their day loaded and their positions in.
  CTradeBar* OpenAndLogInBoth() {
    CMainFrame* frame = OpenDocument();
    if (frame == nullptr) return nullptr;
    if (!WaitForCodeTables(frame)) return nullptr;
    // This login goes first on purpose: it makes 880002 account 0 of the panel and 880001 account
    // 1, the order in which the tests read rows and orders.
    AnswerLogin("880002", "222222");
    frame->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
    CTradeBar& panel = frame->m_wndTradeBar;
    if (!PumpMessagesUntil([&] { return panel.AccountCount() == 1 && panel.m_arrAccount[0].tradingDay != 0; }, kWaitMs))
      return nullptr;
    // The answerer is replaced before the second login starts, or the dialog would be filled with
    // the first account again.
    AnswerLogin("880001", "111111");
    panel.Login().Login();
    // The day, the files and the positions arrive after the account entry itself, so all of them
    // are waited for. The batch window shows and splits the held hands, and positions still
    // missing would change its figures.
    if (!PumpMessagesUntil([&] {
          return panel.AccountCount() == 2 && panel.m_arrAccount[1].tradingDay != 0 &&
                 panel.Files().FileDate() == panel.m_arrAccount[0].tradingDay && PositionsIn(panel);
        }, kWaitMs))
      return nullptr;
    return &panel;
  }

  // 880002 holds 5 and 880001 holds 4, so a total of 9 long hands means both accounts' positions
  // have come in. The sum does not depend on how many records they are spread over.
  static bool PositionsIn(CTradeBar& panel) {
    CSingleLock lock(&panel.m_mutexPosition, TRUE);
    int held = 0;
    for (int i = 0; i < panel.m_arrPosition.GetSize(); ++i) held += panel.m_arrPosition[i].longQty;
    return held == 9;
  }

  // The contract of the market whose instrument is given (any, when empty), once its quote came.
  bool Contract(char market, const std::string& instrument, ST_ContractKey* key) {
    // The first match decides: its quote is subscribed and awaited, and a timeout returns false
    // without trying another contract. Options are skipped, and an empty instrument accepts
    // whatever comes first in the market.
    for (int i = 0; i < g_nQhCodes; ++i) {
      if (g_pQhCodes[i].market != market || (g_pQhContracts[i].kindFlags & QH_KIND_OPTION)) continue;
      char code[QH_INSTRUMENT_LEN + 1] = {};
      std::memcpy(code, g_pQhContracts[i].instrumentId, QH_INSTRUMENT_LEN);
      if (!instrument.empty() && instrument != code) continue;
      std::memset(key, 0, sizeof *key);
      std::memcpy(key, &g_pQhCodes[i], 7);
      key->index = static_cast<int16_t>(i);
      AddSubscription(*key);
      g_pMainFrame->PostMessage(UM_ACTION, ACT_RESUBSCRIBE_SEND, 0);
      // Pushing on every poll lets the quote arrive whenever the subscription posted above takes
      // effect.
      return PumpMessagesUntil([&] {
        service_->PushOnce();
        return g_pQhHq[i].stamp != 0 && g_pQhHq[i].Word(HQ_WORD_ASK) != 0;
      }, kWaitMs);
    }
    return false;
  }

  static void Command(CDlgOrder* dlg, UINT id, UINT code) {
    // Selecting a combo entry from code raises no notification, so tests send it through here. The
    // control's handle goes along as in a real WM_COMMAND, or 0 if the dialog has no such control.
    CWnd* control = dlg->GetDlgItem(static_cast<int>(id));
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
                     static_cast<LPARAM>(control != nullptr ? control->GetSafeHwnd() : 0));
  }

  // The orders of an account, as the panel holds them.
  static std::vector<ST_WtOrder> OrdersOf(CTradeBar* panel, int account) {
    // Returns copies made under the lock, so a test can inspect them after it is released even if
    // the panel's array changes. The account is given by its place in the panel and matched by its
    // id.
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    std::vector<ST_WtOrder> out;
    for (int i = 0; i < panel->m_arrOrder.GetSize(); ++i)
      if (panel->m_arrOrder[i].accountId == panel->m_arrAccount[account].accountId) out.push_back(panel->m_arrOrder[i]);
    return out;
  }

  // Holds when there are exactly this many orders and all have an order number. Surplus orders
  // fail it as missing ones do, so a wrong split shows as a timeout.
  static bool AllNumbered(CTradeBar* panel, int count) {
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    if (panel->m_arrOrder.GetSize() != count) return false;
    for (int i = 0; i < count; ++i)
      if (panel->m_arrOrder[i].orderNo == 0) return false;
    return true;
  }

  std::unique_ptr<sim::SimGateway> gateway_;
  std::string shfe_;
  double shfeTick_ = 0;
  uint8_t options_[TA_BASE_CFG_SIZE] = {};
  std::vector<std::string> told_, confirms_, prompts_;
  CString rowHands_ = "4";
};

TEST_F(BatchOrderInFrame, WithOptionNineAReportsAskOpensTheBatchWindowAndEachAccountGetsItsShare) {
  CTradeBar* panel = OpenAndLogInBoth();
  ASSERT_NE(panel, nullptr);
  ST_ContractKey key;
  ASSERT_TRUE(Contract('1', "", &key));
  g_abTaBaseCfg[9] = 1;
  g_abTaBaseCfg[1] = 1;  // confirm the batch before it goes
  // The logins may have raised message boxes of their own. They are dropped here so that the check
  // at the end covers the batch order alone.
  told_.clear();
  // The second argument is the side clicked: 0 is the ask and leads to a buy, 1 in the other test
  // is the bid and leads to a sell.
  TableHooks()->sendQuoteToOrderEntry(&key, 0, nullptr);
  auto* dlg = dynamic_cast<CDlgBatchOrder*>(panel->OrderDlg());
  ASSERT_NE(dlg, nullptr) << "option 9 opens the batch window";
  EXPECT_EQ(+dlg->Kind(), +ORDER_KIND_BATCH);
  EXPECT_TRUE(dlg->IsWindowVisible());
  CString caption;
  dlg->GetWindowText(caption);
  EXPECT_EQ(caption, CString("朔禾多帐户下单"));
  ASSERT_EQ(dlg->Rows().size(), 2u) << "all accounts, both checked";
  CListCtrl& list = dlg->AccountList();
  for (int r = 0; r < 2; ++r) EXPECT_TRUE(list.GetCheck(r)) << r;
  EXPECT_EQ(list.GetItemText(0, 1), CString("880002"));

  // The same hands for each; the second account's row prompt gives it 4.
  dlg->m_nLinkage = ORDER_LINK_NONE;
  dlg->m_bFirstRefresh = 0;
  dlg->m_cbAccount.SetCurSel(BATCH_SAME_HANDS);
  // The new mode relabels the quantity field and shares the hands out anew, which hangs on this
  // notification and not on the selection itself.
  Command(dlg, IDC_BATCH_MODE, CBN_SELCHANGE);
  CString unit;
  dlg->GetDlgItemText(static_cast<int>(IDC_BATCH_UNIT), unit);
  EXPECT_EQ(unit, CString("手数"));
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_QTY), "2");
  EXPECT_EQ(list.GetItemText(0, 5), CString("2")) << "every keystroke shares again";
  EXPECT_EQ(list.GetItemText(1, 5), CString("2"));
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_QTY), "2x");
  EXPECT_EQ(list.GetItemText(0, 5), CString("0")) << "a number that does not read shares out nothing";
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_QTY), "2");
  // Overrides the shared 2 hands for one row through a modal prompt, which the answerer fills with
  // rowHands_, at this point 4.
  dlg->EditRowHands(1);
  ASSERT_EQ(prompts_.size(), 1u);
  EXPECT_EQ(prompts_[0], "帐号 880001");
  EXPECT_EQ(list.GetItemText(1, 5), CString("4"));
  rowHands_ = "5000";
  dlg->EditRowHands(0);
  EXPECT_EQ(list.GetItemText(0, 5), CString("2")) << "beyond 4999 the prompt changes nothing";

  // Read before submitting, because sending moves the counter on and the orders carry the value
  // from before.
  const int32_t batch = g_nBatchSeq;
  Command(dlg, IDC_ORD_SUBMIT, BN_CLICKED);
  ASSERT_TRUE(PumpMessagesUntil([&] { return AllNumbered(panel, 2); }, kWaitMs)) << "both reach the gateway";
  // One confirmation covers the whole batch, although two accounts are ordering.
  EXPECT_EQ(confirms_, std::vector<std::string>{"朔禾多帐户批量下单确认"});
  EXPECT_EQ(panel->OrderDlg(), nullptr) << "sent, the window goes";
  // In panel order: 880002 keeps the shared 2 hands and 880001 has the 4 from its prompt.
  const int32_t hands[] = {2, 4};
  for (int a = 0; a < 2; ++a) {
    const std::vector<ST_WtOrder> orders = OrdersOf(panel, a);
    ASSERT_EQ(orders.size(), 1u) << a;
    EXPECT_EQ(+orders[0].qty, hands[a]) << a;
    EXPECT_EQ(+orders[0].batchNo, batch) << "one batch number off SHFE";
    EXPECT_EQ(+orders[0].flags, 0) << "buy, open";
  }
  EXPECT_TRUE(std::filesystem::exists(panel->Files().PathOf(TradeFile::Wt))) << "the orders file is written at once";
  EXPECT_TRUE(told_.empty());
}

TEST_F(BatchOrderInFrame, AnShfeBatchCloseSendsTodaysHandsUnderOneNumberAndTheOlderUnderTheNext) {
  // With an empty name Contract would accept the first contract of the market, for which the
  // accounts need not hold a position.
  ASSERT_FALSE(shfe_.empty());
  CTradeBar* panel = OpenAndLogInBoth();
  ASSERT_NE(panel, nullptr);
  ST_ContractKey key;
  ASSERT_TRUE(Contract('0', shfe_, &key));
  g_abTaBaseCfg[9] = 1;
  g_abTaBaseCfg[1] = 0;
  told_.clear();
  TableHooks()->sendQuoteToOrderEntry(&key, 1, nullptr);
  auto* dlg = dynamic_cast<CDlgBatchOrder*>(panel->OrderDlg());
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(+dlg->m_nDirection, 1) << "the bid sells";
  // Closing takes the closing mode, 按持仓%平仓 at first.
  dlg->m_cbOffset.SetCurSel(1);
  // The offset change switches the mode, so the same-hands mode has to be chosen after it; the
  // other way round it would be replaced.
  Command(dlg, IDC_ORD_OFFSET, CBN_SELCHANGE);
  EXPECT_EQ(dlg->Mode(), BATCH_CLOSE_PERCENT);
  CListCtrl& list = dlg->AccountList();
  // Column 3 shows the hands held and column 4 those opened today, left blank for an account that
  // has none.
  EXPECT_EQ(list.GetItemText(0, 3), CString("5"));
  EXPECT_EQ(list.GetItemText(0, 4), CString("3"));
  EXPECT_EQ(list.GetItemText(1, 3), CString("4"));
  EXPECT_EQ(list.GetItemText(1, 4), CString(""));
  dlg->m_cbAccount.SetCurSel(BATCH_SAME_HANDS);
  Command(dlg, IDC_BATCH_MODE, CBN_SELCHANGE);
  dlg->m_nLinkage = ORDER_LINK_NONE;
  dlg->m_bFirstRefresh = 0;
  const int32_t divisor = GetPriceDivisor(g_pQhContracts[key.index].decimals);
  CString price;
  // The bid is scaled back to a price and lowered by five ticks, so the sell limit lies below what
  // buyers offer.
  price.Format("%g", static_cast<double>(g_pQhHq[key.index].Word(HQ_WORD_BID)) / divisor - 5 * shfeTick_);
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_PRICE), price);
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_QTY), "3");
  const int32_t batch = g_nBatchSeq;
  Command(dlg, IDC_ORD_SUBMIT, BN_CLICKED);
  ASSERT_TRUE(PumpMessagesUntil([&] { return AllNumbered(panel, 3); }, kWaitMs)) << "the gateway takes all three";
  // 880002: 3 of 5 with 3 today: 1 closes today (the first number), 2 close the older hands.
  const std::vector<ST_WtOrder> mixed = OrdersOf(panel, 0);
  // The older hands are used up first: 5 held less 3 of today leaves 2, and the third hand has to
  // come from today's. The order for today's hands still stands first in the array, under the
  // lower number.
  ASSERT_EQ(mixed.size(), 2u);
  EXPECT_EQ(+mixed[0].qty, 1);
  EXPECT_EQ(+mixed[0].flags, WT_SELL | WT_CLOSE_TODAY);
  EXPECT_EQ(+mixed[0].batchNo, batch);
  EXPECT_EQ(+mixed[1].qty, 2);
  EXPECT_EQ(+mixed[1].flags, WT_SELL | WT_CLOSE);
  EXPECT_EQ(+mixed[1].batchNo, batch + 1);
  // What is left to close after the batch: 5 - 3 = 2 hands in all, and 3 - 1 = 2 of today's. The
  // two figures agree because the older hands are all spoken for.
  EXPECT_EQ(+panel->m_arrAccount[0].batchLongClosable, 2);
  EXPECT_EQ(+panel->m_arrAccount[0].batchLongTodayClosable, 2);
  // 880001 has no today's hands: one plain close under the second number.
  const std::vector<ST_WtOrder> older = OrdersOf(panel, 1);
  // Its 4 older hands cover the 3 asked for, so there is nothing to split. It still takes the
  // second number, since the numbers go by kind of close and not by account.
  ASSERT_EQ(older.size(), 1u);
  EXPECT_EQ(+older[0].qty, 3);
  EXPECT_EQ(+older[0].flags, WT_SELL | WT_CLOSE);
  EXPECT_EQ(+older[0].batchNo, batch + 1);
  EXPECT_EQ(g_nBatchSeq, batch + 2);
  // Adds one failure per message box, so that an unexpected refusal appears with its text.
  for (const std::string& t : told_) ADD_FAILURE() << t;
}

}  // namespace
