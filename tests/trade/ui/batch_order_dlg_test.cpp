// The batch window on a panel of its own: the client box lists a group with the team table's
// members and weights, the modes follow open and close, and the submit keeps only checked rows.
#include "trade/ui/dlg_batch_order.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/code_tables.h"
#include "res/batch_order_ids.h"
#include "res/order_ids.h"
#include "res/resource_table.h"
#include "trade/ui/multi_team_accounts.h"
#include "trade/ui/ta_base_cfg.h"
#include "trade/ui/trade_bar.h"

namespace {

// Builds a panel with three accounts and one contract in memory. The global code, contract and
// quote pointers refer to members of the fixture, so SetUp installs them before a window opens and
// TearDown clears them before the members go away.
class BatchOrderDlg : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    code_.market = '1';
    // The code is padded with a space to six characters and has no terminating NUL, while
    // instrumentId takes the five characters alone.
    std::memcpy(code_.code, "m2609 ", 6);
    contract_.kindFlags = QH_KIND_FUTURES;
    contract_.varity = -1;
    std::memcpy(contract_.instrumentId, "m2609", 5);
    quote_.stamp = 1;
    quote_.SetWord(HQ_WORD_BID, 2799);
    quote_.SetWord(HQ_WORD_ASK, 2801);
    g_pQhCodes = &code_;
    g_nQhCodes = 1;
    g_pQhContracts = &contract_;
    g_pQhHq = &quote_;
    const struct {
      const char* id;
      int16_t group;
      float weight;
    } accounts[] = {{"880001", 3, 1}, {"12345678901234", 0, 5}, {"880003", 5, 2}};
    // The id is one above the account's position and the slot equals it, because both are taken
    // from the array's size before Add.
    for (const auto& a : accounts) {
      ST_TradeAccount r;
      std::strcpy(r.userId, a.id);
      r.accountId = static_cast<uint16_t>(bar_.m_arrAccount.GetSize() + 1);
      r.slot = static_cast<uint16_t>(bar_.m_arrAccount.GetSize());
      r.group = a.group;
      r.weight = a.weight;
      r.exchangeMarks[1] = '1';
      bar_.m_arrAccount.Add(r);
    }
    // The second account joins group 3 through the team table, with weight 3 there.
    ST_TeamAccount team{};
    std::strcpy(team.userId, "12345678901234");
    team.group = 3;
    team.weight = 3;
    g_teamAccounts = {team};
    // The options are global, so they are saved before byte 9 is changed and TearDown copies them
    // back.
    std::memcpy(options_, g_abTaBaseCfg, sizeof options_);
    g_abTaBaseCfg[9] = 1;
    g_batchMemory = {};
    // The first seven bytes are the market and the six code characters; this relies on both
    // records starting with the same layout.
    std::memcpy(&key_, &code_, 7);
  }
  void TearDown() override {
    // Comes first, while the global pointers still refer to live records that the window may use.
    bar_.OnOrderDlgNotify(ACT_ORDER_SUBMIT, 0);
    std::memcpy(g_abTaBaseCfg, options_, sizeof options_);
    g_teamAccounts.clear();
    g_batchMemory = {};
    g_pQhCodes = nullptr;
    g_nQhCodes = 0;
    g_pQhContracts = nullptr;
    g_pQhHq = nullptr;
  }

  // Opens the window through the panel, as the program does. The cast gives null when the panel
  // opened another kind of order window, so callers assert on the result before using it.
  CDlgBatchOrder* Open() {
    bar_.OpenOrderDlg(&key_, 0, "m2609", 2801, 1, 0, 1, nullptr, false);
    return dynamic_cast<CDlgBatchOrder*>(bar_.OrderDlg());
  }
  // Sends the notification a control would send its parent. It is needed after SetCurSel, which
  // changes the selection without raising CBN_SELCHANGE. SendMessage returns after the handler has
  // run, so the result can be checked on the next line.
  static void Command(CDlgOrder* dlg, UINT id, UINT code) {
    CWnd* control = dlg->GetDlgItem(static_cast<int>(id));
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
                     static_cast<LPARAM>(control != nullptr ? control->GetSafeHwnd() : 0));
  }
  static void Client(CDlgOrder* dlg, const char* text) {
    dlg->SetDlgItemText(static_cast<int>(IDC_BATCH_CLIENT), text);
    Command(dlg, IDC_BATCH_CLIENT, CBN_KILLFOCUS);
  }
  static CString Text(CDlgOrder* dlg, UINT id) {
    CString t;
    dlg->GetDlgItemText(static_cast<int>(id), t);
    return t;
  }

  ST_CodeRec code_{};
  ST_QhContract contract_{};
  ST_QhHq quote_{};
  ST_ContractKey key_{};
  // Declared after the records above, so it is destroyed before them.
  CTradeBar bar_;
  uint8_t options_[TA_BASE_CFG_SIZE] = {};
};

TEST_F(BatchOrderDlg, AGroupListsItsMembersAndTheTeamTablesWithTheirWeights) {
  CDlgBatchOrder* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->Rows().size(), 3u) << "all accounts at first";
  EXPECT_EQ(dlg->AccountList().GetItemText(1, 1), CString("5678901234")) << "a long id shows its last ten";
  Client(dlg, "3");
  EXPECT_EQ(Text(dlg, IDC_BATCH_CLIENT), CString("组3"));
  // Rows hold positions in m_arrAccount: 0 belongs to group 3 itself, 1 joins through the team
  // table.
  ASSERT_EQ(dlg->Rows(), (std::vector<int>{0, 1}));
  EXPECT_FLOAT_EQ(+bar_.m_arrAccount[1].batchWeight, 3.0f) << "the team table's weight";
  dlg->m_cbAccount.SetCurSel(BATCH_BY_WEIGHT);
  Command(dlg, IDC_BATCH_MODE, CBN_SELCHANGE);
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_QTY), "8");
  // The weights in this group are 1 and 3, so 8 hands split into 8 x 1/4 = 2 and 8 x 3/4 = 6. With
  // the second account's own weight of 5 the shares would differ.
  EXPECT_EQ(dlg->AccountList().GetItemText(0, 5), CString("2"));
  EXPECT_EQ(dlg->AccountList().GetItemText(1, 5), CString("6"));
  EXPECT_EQ(g_batchMemory.group, 3);
  // The tail of a user id chooses that account alone; nothing known chooses all.
  Client(dlg, "0003");
  EXPECT_EQ(dlg->Rows(), std::vector<int>{2});
  Client(dlg, "4444");
  EXPECT_EQ(dlg->Rows().size(), 3u);
  // The group is remembered for the next window.
  Client(dlg, "3");
  bar_.OnOrderDlgNotify(ACT_ORDER_SUBMIT, 0);
  // The earlier pointer belongs to the window that was just dismissed, so it is replaced before
  // anything else is read.
  dlg = Open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->Rows().size(), 2u);
  EXPECT_EQ(dlg->Mode(), BATCH_BY_WEIGHT) << "and so is the opening mode";
}

TEST_F(BatchOrderDlg, ClosingTakesItsOwnModeAndTheSubmitLeavesOutUncheckedRows) {
  CDlgBatchOrder* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->Mode(), BATCH_SAME_HANDS);
  dlg->m_cbAccount.SetCurSel(BATCH_CLOSE_PERCENT);
  Command(dlg, IDC_BATCH_MODE, CBN_SELCHANGE);
  EXPECT_EQ(dlg->Mode(), BATCH_SAME_HANDS) << "a closing mode means nothing while opening";
  dlg->m_cbOffset.SetCurSel(1);
  Command(dlg, IDC_ORD_OFFSET, CBN_SELCHANGE);
  EXPECT_EQ(dlg->Mode(), BATCH_CLOSE_PERCENT);
  EXPECT_EQ(Text(dlg, IDC_BATCH_UNIT), CString("%"));
  // SetUp reset the batch memory and no number has been typed so far, so 100 is the starting value
  // for this mode.
  EXPECT_EQ(Text(dlg, IDC_ORD_QTY), CString("100")) << "the mode's remembered number";
  dlg->m_cbOffset.SetCurSel(0);
  Command(dlg, IDC_ORD_OFFSET, CBN_SELCHANGE);
  EXPECT_EQ(dlg->Mode(), BATCH_SAME_HANDS);
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_QTY), "7");
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_PRICE), "2801");
  // No client was chosen, so all accounts are listed and row 1 is also account 1.
  dlg->AccountList().SetCheck(1, FALSE);
  ASSERT_EQ(dlg->Submit(IDC_ORD_SUBMIT), 0);
  EXPECT_EQ(+bar_.m_arrAccount[0].excluded, 0);
  EXPECT_EQ(+bar_.m_arrAccount[1].excluded, 1);
  EXPECT_EQ(+bar_.m_arrAccount[2].excluded, 0);
  EXPECT_EQ(g_batchMemory.parameters[BATCH_SAME_HANDS], 7);
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_QTY), "7e");
  // The row is still checked, so the zero comes from the text: 7e must not be read as 7, and the
  // hands shared out before must not remain.
  EXPECT_EQ(+bar_.m_arrAccount[0].batchHands, 0) << "a typed value that is no number shares out nothing";
}

}  // namespace
