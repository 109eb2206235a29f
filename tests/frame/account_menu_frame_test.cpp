// The funds list's account menu in the running terminal: it logs the current gateway account out
// with its logout packet reaching the simulated gateway before the link closes (of two accounts, the
// other trades on), sets the account's weight, saves the accounts as a group, and the exit logs out
// what is still logged in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/code_tables.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "res/order_ids.h"
#include "res/trade_bar_ids.h"
#include "res/trade_ids.h"
#include "sim/gateway_server.h"
#include "sim/order_matching.h"
#include "tests/frame/terminal_fixture.h"
#include "trade/session/exchange_status.h"
#include "trade/session/team_file.h"
#include "trade/ui/dlg_order.h"
#include "trade/ui/dlg_order_list.h"
#include "trade/ui/order_rules.h"
#include "trade/ui/small_dialogs.h"
#include "trade/ui/trade_bar.h"

namespace {

class AccountMenuInFrame : public TerminalFixture {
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

  // The panel with the simulated account logged in, on the funds tab; the answerer then picks
  // menu_ from a popup menu, types input_ into an input box and notes message boxes.
  CTradeBar* OpenAndLogIn() {
    CMainFrame* frame = OpenDocument();
    if (frame == nullptr) return nullptr;
    if (!PumpMessagesUntil([frame] { return !frame->Session().m_init.m_bNoZqData; }, kWaitMs)) return nullptr;
    SetAnswerer([this](const AnswerRequest& r) {
      if (r.kind == AnswerKind::kMessageBox) told_.push_back(static_cast<const char*>(r.text));
      if (r.kind == AnswerKind::kPopupMenu) {
        greyed_.clear();
        for (UINT id = ID_ACCOUNT_LOGOUT; id <= ID_USD_ACCOUNT; ++id)
          if (r.menu->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) greyed_.push_back(id);
        return static_cast<int>(menu_);
      }
      if (r.kind != AnswerKind::kDialog) return IDOK;
      if (r.dialog->m_nIDTemplate == IDD_TRADE_LOGIN) {
        r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->SetWindowText(user_.c_str());
        r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD), password_.c_str());
      }
      if (auto* input = dynamic_cast<CDlgInputValue*>(r.dialog)) {
        caption_ = static_cast<const char*>(input->m_strCaption);
        if (input->m_bTextMode) input->SetDlgItemText(IDC_TRADE_INPUT_TEXT, input_.c_str());
        else input->SetDlgItemInt(IDC_TRADE_VALUE_FIRST, static_cast<UINT>(std::atoi(input_.c_str())));
      }
      return IDOK;
    });
    frame->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
    CTradeBar& panel = frame->m_wndTradeBar;
    if (!PumpMessagesUntil([&] { return panel.AccountCount() == 1 && panel.m_arrAccount[0].tradingDay != 0 &&
                                        panel.Files().FileDate() == panel.m_arrAccount[0].tradingDay; }, kWaitMs))
      return nullptr;
    panel.SelectTab(TRADE_TAB_FUNDS);
    return &panel;
  }

  // How often the panel said it: in its message line while shown, else in a box.
  int Said(CTradeBar& panel, const char* text) {
    PumpMessages();
    int n = 0;
    for (int i = 0; i < panel.Ring().Size(); ++i) n += panel.Ring().Entry(i).text == text;
    for (const std::string& t : told_) n += t == text;
    return n;
  }

  // A right click on the funds list's first row, answered with the command.
  void Menu(CTradeBar& panel, UINT command) {
    menu_ = command;
    CDlgOrderList* list = panel.QueryListWnd();
    ASSERT_NE(list, nullptr);
    NM_GRIDVIEW nm{};
    nm.hdr.hwndFrom = list->Grid().GetSafeHwnd();
    nm.hdr.idFrom = IDC_LIST_GRID;
    nm.hdr.code = NM_RCLICK;
    nm.iRow = 1;
    nm.iColumn = 0;
    list->SendMessage(WM_NOTIFY, IDC_LIST_GRID, reinterpret_cast<LPARAM>(&nm));
    PumpMessages();
  }

  std::unique_ptr<sim::SimGateway> gateway_;
  std::vector<std::string> told_;
  std::vector<UINT> greyed_;
  UINT menu_ = 0;
  std::string input_;
  std::string caption_;
  std::string user_ = "880002";  // what the login box is given
  std::string password_ = "222222";
};

TEST_F(AccountMenuInFrame, AccountLogoutSendsTheLogoutBeforeTheLinkClosesAndTakesTheAccountOut) {
  CTradeBar* panel = OpenAndLogIn();
  ASSERT_NE(panel, nullptr);
  // 组退出 on an account without a group does nothing, and is grey.
  Menu(*panel, ID_GROUP_LOGOUT);
  EXPECT_EQ(panel->AccountCount(), 1);
  // A gateway account has no statements, passwords or USD funds; 银期转帐 waits for its dialog.
  const std::vector<UINT> grey = {ID_GROUP_LOGOUT,       ID_VIEW_STATEMENT, ID_STATEMENT_BY_DATE, ID_CFMMC_STATEMENT,
                                  ID_USD_FUND_PASSWORD,  ID_FUND_PASSWORD,  ID_TRADING_PASSWORD,  ID_BANK_TRANSFER,
                                  ID_USD_ACCOUNT};
  EXPECT_EQ(greyed_, grey);
  EXPECT_FALSE(panel->GetDlgItem(static_cast<int>(IDC_TB_THIRD_BUTTON))->IsWindowEnabled()) << "转帐 with it";

  Menu(*panel, ID_ACCOUNT_LOGOUT);
  EXPECT_EQ(panel->AccountCount(), 0) << "the account goes at once";
  ASSERT_TRUE(PumpMessagesUntil([&] { return gateway_->Logouts() == 1; }, kWaitMs)) << "its logout went out first";
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel->Login().DetachedCount() == 0; }, kWaitMs)) << "then the link closed";
  EXPECT_EQ(gateway_->Logouts(), 1) << "once";
}

TEST_F(AccountMenuInFrame, TheWeightTakesAFiniteNumberInRangeAndTheGroupSaveWritesItsTeamFile) {
  CTradeBar* panel = OpenAndLogIn();
  ASSERT_NE(panel, nullptr);
  const struct {
    const char* typed;
    float weight;
    bool refused;
  } cases[] = {{"1.5", 1.5f, false}, {"1.5", 1.5f, false}, {"abc", 1.5f, true}, {"nan", 1.5f, true},
               {"-2", 1.5f, true},   {"1e400", 1.5f, true}, {"", 1.5f, true},   {"3", 3.0f, false}};
  int refusals = 0;
  for (const auto& c : cases) {
    input_ = c.typed;
    Menu(*panel, ID_ACCOUNT_WEIGHT);
    EXPECT_EQ(caption_, "帐户880002 权数输入");
    EXPECT_FLOAT_EQ(panel->m_arrAccount[0].weight, c.weight) << c.typed;
    EXPECT_EQ(Said(*panel, "权数输入有误!"), refusals += c.refused) << c.typed;
  }

  // 帐户保存 into group 7: the account takes the group and Team07.txt gives it back.
  input_ = "7";
  Menu(*panel, ID_SAVE_ACCOUNTS);
  EXPECT_EQ(panel->m_arrAccount[0].group, 7);
  std::vector<ST_TeamLine> lines;
  ASSERT_TRUE(ReadTeamFile(TeamFilePath(static_cast<const char*>(g_strTradeDir2), 7), lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(std::string(lines[0].userId), "880002");
  input_ = "100";
  Menu(*panel, ID_SAVE_ACCOUNTS);
  EXPECT_FALSE(std::filesystem::exists(TeamFilePath(static_cast<const char*>(g_strTradeDir2), 100))) << "groups end at 99";
  // With a group, 组退出 logs out the group.
  Menu(*panel, ID_GROUP_LOGOUT);
  EXPECT_EQ(panel->AccountCount(), 0);
  EXPECT_TRUE(PumpMessagesUntil([&] { return gateway_->Logouts() == 1; }, kWaitMs));
}

// Two accounts, and the first logs out from the menu: it leaves the funds list, while the order
// window open on the second still sends to the second, which keeps trading.
TEST_F(AccountMenuInFrame, OneOfTwoAccountsLogsOutAndTheOtherKeepsTrading) {
  CTradeBar* panel = OpenAndLogIn();
  ASSERT_NE(panel, nullptr);
  user_ = "880001";
  password_ = "111111";
  panel->SendMessage(WM_COMMAND, IDC_TB_FIRST_BUTTON, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    return panel->AccountCount() == 2 && (panel->m_arrAccount[1].loginResult & ACC_LOGIN_OK) != 0;
  }, kWaitMs));
  const uint16_t staying = panel->m_arrAccount[1].accountId;
  auto listed = [&](const char* user) {
    CDlgOrderList* list = panel->QueryListWnd();
    for (int row = 1; list != nullptr && row < list->Grid().GetRowCount(); ++row)
      for (int col = 0; col < 4; ++col)
        if (std::string(list->Grid().GetCellText(row, col)) == user) return true;
    return false;
  };
  panel->SelectTab(TRADE_TAB_FUNDS);
  ASSERT_TRUE(PumpMessagesUntil([&] { return listed("880001") && listed("880002"); }, kWaitMs));

  // The order window chooses the second account; then the first goes.
  ST_ContractKey key{};
  int contract = -1;
  for (int i = 0; i < g_nQhCodes && contract < 0; ++i)
    if (g_pQhCodes[i].market == '1' && !(g_pQhContracts[i].kindFlags & QH_KIND_OPTION)) contract = i;
  ASSERT_GE(contract, 0);
  std::memcpy(&key, &g_pQhCodes[contract], 7);
  key.index = static_cast<int16_t>(contract);
  char instrument[QH_INSTRUMENT_LEN + 1] = {};
  std::memcpy(instrument, g_pQhContracts[contract].instrumentId, QH_INSTRUMENT_LEN);
  const ST_AccountKey second{1, staying};
  panel->OpenOrderDlg(&key, 0, instrument, 0, 1, 0, 0, &second, false);
  CDlgOrder* dlg = panel->OrderDlg();
  ASSERT_NE(dlg, nullptr);
  g_nCurAccount = 0;
  Menu(*panel, ID_ACCOUNT_LOGOUT);
  ASSERT_EQ(panel->AccountCount(), 1);
  EXPECT_EQ(+panel->m_arrAccount[0].accountId, staying);
  EXPECT_TRUE(PumpMessagesUntil([&] { return listed("880001") && !listed("880002"); }, kWaitMs)) << "its row went";
  EXPECT_TRUE(PumpMessagesUntil([&] { return gateway_->Logouts() == 1; }, kWaitMs));

  ASSERT_EQ(panel->OrderDlg(), dlg) << "the window stays";
  dlg->m_nLinkage = ORDER_LINK_NONE;
  dlg->m_bFirstRefresh = 0;
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_QTY), "1");
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_PRICE), "0");
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_SUBMIT, BN_CLICKED), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    return panel->m_arrOrder.GetSize() == 1 && panel->m_arrOrder[0].orderNo != 0;
  }, kWaitMs)) << "the second account's order is taken";
  EXPECT_EQ(+panel->m_arrOrder[0].accountId, staying);
}

TEST_F(AccountMenuInFrame, TheExitLogsOutTheAccountsStillLoggedIn) {
  CTradeBar* panel = OpenAndLogIn();
  ASSERT_NE(panel, nullptr);
  CloseMainFrame();
  EXPECT_EQ(g_pMainFrame, nullptr);
  EXPECT_TRUE(PumpMessagesUntil([&] { return gateway_->Logouts() == 1; }, kWaitMs));
}

}  // namespace
