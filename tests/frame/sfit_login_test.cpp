// A CTP account logs in through the real trade panel of the frame, over the simulated front: the
// trading entry docks the panel, its login box picks the CTP broker, the wait box follows the
// queries, the statement is confirmed once, a drop is told and the session logs in again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/messages.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/futures_varieties.h"
#include "core/push_subscription.h"
#include "core/trade_link_state.h"
#include "frame/main_frame.h"
#include "platform/afx/profile.h"
#include "platform/ctp/trader_api.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "pages/table_hooks.h"
#include "platform/ui/message_pump.h"
#include "res/bank_transfer_ids.h"
#include "res/order_ids.h"
#include "res/keypad_quick_ids.h"
#include "res/trade_bar_ids.h"
#include "res/trade_small_ids.h"
#include "res/trade_ids.h"
#include "sim/ctp_front.h"
#include "sim/order_matching.h"
#include "tests/frame/terminal_fixture.h"
#include "trade/session/account_connect.h"
#include "trade/session/exchange_status.h"
#include "trade/ui/dlg_order.h"
#include "trade/ui/dlg_order_list.h"
#include "trade/ui/dlg_quick_order.h"
#include "trade/ui/list_columns.h"
#include "trade/session/trade_codes.h"
#include "trade/session/trade_files.h"
#include "trade/ui/trade_upkeep.h"
#include "trade/ui/password_dialog.h"
#include "trade/ui/order_rules.h"
#include "trade/ui/sfit_window_panel.h"
#include "trade/ui/trade_bar.h"

namespace {

// Closed states are not told in the late evening, so the run takes a time zone in which it is midday.
void RunAtMidday() {
  const time_t now = time(nullptr);
  tm utc{};
  gmtime_r(&now, &utc);
  const std::string zone = "UTC" + std::to_string(utc.tm_hour - 12);
  setenv("TZ", zone.c_str(), 1);
  tzset();
}

bool RingHas(const CTradeMsgRing& ring, const std::string& part) {
  for (int i = 0; i < ring.Size(); ++i)
    if (std::string(ring.Entry(i).text).find(part) != std::string::npos) return true;
  return false;
}

class SfitLogin : public TerminalFixture {
 protected:
  void TearDown() override {
    CloseMainFrame();
    TerminalFixture::TearDown();
  }

  // The frame with its panel docked by the trading entry and the demo CTP account logged in from
  // the panel's login box: the statement confirmed, the login line in the ring. With another
  // password it returns once the session started.
  CTradeBar* LogIn(const char* password = "222222", bool waitForLogin = true) {
    CtpApiSettings settings;
    settings.reconnectDelayMs = 50;
    settings.queriesPerSecond = 1000;
    SetCtpApiSettings(settings);
    RunAtMidday();
    if (!front_.Start(0)) return Failed("the front did not start");
    WriteWorkingFolder();
    // The gateway broker comes first: the login box must be turned to the CTP one.
    WriteFile("DiDerav.ini", "[TradeBroke]\r\n模拟期货=20 0001\r\n模拟CTP=80 9999\r\n[TradeServers]\r\n"
                             "模拟主站=0 127.0.0.1 1 S1 S2\r\n模拟前置=1 127.0.0.1 0 S1 S2\r\n"
                             "[模拟前置]\r\n1=tcp://127.0.0.1:" + std::to_string(front_.Port()) + "\r\n");
    CMainFrame* frame = OpenDocument();
    if (frame == nullptr) return Failed("no frame");
    if (!WaitForCodeTables(frame)) return Failed("no code tables");
    EXPECT_EQ(g_pfnConnectCtpAccount, &ConnectCtpAccount);
    g_nTradeLinkState = 0;
    g_bTradeIconAlt = 0;
    password_ = password;
    SetAnswerer([this](const AnswerRequest& r) {
      if (passwordAnswer_ && r.kind == AnswerKind::kDialog && dynamic_cast<CDlgPassword*>(r.dialog) != nullptr)
        return passwordAnswer_(r);
      if (r.kind == AnswerKind::kMessageBox) {
        boxes_.emplace_back(static_cast<const char*>(r.caption), static_cast<const char*>(r.text));
        if (r.caption == "结算单确认") {
          ++statementAsks_;
          statement_ = static_cast<const char*>(r.text);
        }
        return IDOK;
      }
      if (r.kind == AnswerKind::kDialog && r.dialog->m_nIDTemplate == IDD_TRADE_LOGIN) {
        auto* brokers = static_cast<CComboBox*>(r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_BROKER)));
        brokers->SetCurSel(1);
        r.dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRADE_LOGIN_BROKER, CBN_SELCHANGE),
                              static_cast<LPARAM>(brokers->GetSafeHwnd()));
        r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->SetWindowText(user_.c_str());
        if (keypad_) TypeOnKeypad(r.dialog, IDC_TRADE_LOGIN_KEYPAD, password_);
        else r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD), password_.c_str());
        if (risk_) {
          risk_ = false;
          r.dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRADE_LOGIN_RISK, BN_CLICKED), 0);
        }
        if (!oncePassword_.empty()) {
          // Ticked as the user does; the edit takes text only once it is enabled.
          if (r.dialog->IsDlgButtonChecked(static_cast<int>(IDC_TRADE_LOGIN_ONCE_OPTION)) != BST_CHECKED) {
            r.dialog->CheckDlgButton(static_cast<int>(IDC_TRADE_LOGIN_ONCE_OPTION), BST_CHECKED);
            r.dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRADE_LOGIN_ONCE_OPTION, BN_CLICKED), 0);
          }
          EXPECT_TRUE(r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ONCE_PASSWORD))->IsWindowEnabled());
          r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_ONCE_PASSWORD), oncePassword_.c_str());
        }
      }
      if (r.kind == AnswerKind::kDialog && r.dialog->m_nIDTemplate == IDD_TRADE_SOFT_KEYPAD) return KeypadKey(r.dialog);
      return IDOK;
    });
    CTradeBar& bar = frame->m_wndTradeBar;
    bar.Sfit().timings.gapMs = 50;
    for (uint8_t& state : g_abExchangeState) state = 0xEE;
    frame->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
    if (!IsWindow(bar.GetSafeHwnd())) return Failed("the entry made no panel");
    // The steps still reach the wait box; this only records which came while it waited.
    const auto toWaitBox = bar.Sfit().showLoginStep;
    EXPECT_TRUE(toWaitBox);
    bar.Sfit().showLoginStep = [this, &bar, toWaitBox](const ST_TradeAccount& a, const char* text) {
      steps_.emplace_back(text, bar.LoginWait().open);
      if (toWaitBox) toWaitBox(a, text);
    };
    if (!PumpMessagesUntil([&] { return bar.AccountCount() == 1 && bar.AccountAt(0)->session; }, kWaitMs))
      return Failed("no session");
    if (std::string(password) != "222222" || !waitForLogin) return &bar;
    if (!PumpMessagesUntil([&] { return RingHas(bar.Ring(), "李四 交易登录成功"); }, kWaitMs))
      return Failed("no login line");
    return &bar;
  }

  // Presses the keypad button of a dialog and types the digits on the keypad it opens, by the
  // captions its keys show; the keys' messages reach the dialog once the keypad has closed.
  void TypeOnKeypad(CDialog* dialog, UINT button, const std::string& digits) {
    keys_ = digits;
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    for (int i = 0; i < 5; ++i) PumpMessages();
  }
  int KeypadKey(CDialog* keypad) {
    if (keys_.empty()) return IDOK;
    const char digit = keys_.front();
    keys_.erase(0, 1);
    for (UINT id = IDC_TRADE_KEY_FIRST; id < IDC_TRADE_KEY_FIRST + 10; ++id) {
      CString caption;
      keypad->GetDlgItem(static_cast<int>(id))->GetWindowText(caption);
      if (caption.GetLength() == 1 && caption[0] == digit) return static_cast<int>(id);
    }
    ADD_FAILURE() << "no key shows " << digit;
    return IDOK;
  }

  static CTradeBar* Failed(const char* why) {
    ADD_FAILURE() << why;
    return nullptr;
  }

  sim::SimCtpFront front_;
  std::string user_ = "100002";  // the account typed in the login box
  std::string oncePassword_;     // the one-time password typed, with 1132 ticked; none when empty
  bool risk_ = false;            // the login box's 使用软件 风险揭示 is pressed once
  std::vector<std::pair<std::string, std::string>> boxes_;  // message boxes: caption, text
  std::string password_;  // what the login box is given
  std::function<int(const AnswerRequest&)> passwordAnswer_;  // the password boxes, when set
  int statementAsks_ = 0;
  std::string statement_;  // the text of the last statement confirmation
  std::vector<std::pair<std::string, bool>> steps_;  // step text, the wait box open
  bool keypad_ = false;  // the login box's password is typed on its soft keypad
  std::string keys_;     // the digits the open keypad is still to be given
};

TEST_F(SfitLogin, ACtpAccountLogsInFromTheLoginBoxAndAgainAfterADrop) {
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr);
  CTradeBar& bar = *panel;
  ST_TradeAccount& account = *bar.AccountAt(0);
  EXPECT_EQ(+account.broker, 1);
  EXPECT_EQ(front_.Confirms(), 1);
  EXPECT_EQ(statementAsks_, 1);
  EXPECT_EQ(statement_.rfind("结算单 交易日 ", 0), 0u) << statement_;
  EXPECT_NE(account.loginResult & ACC_LOGIN_OK, 0);
  // The panel's record, not only the book's copy, holds the login.
  EXPECT_EQ(+account.state, ACC_STATE_CTP_LOGGED_IN);
  EXPECT_EQ(+account.tradingDay, 20260105);
  EXPECT_FALSE(bar.LoginWait().open);
  EXPECT_DOUBLE_EQ(account.funds.available, 500000.0);
  const std::vector<std::pair<std::string, bool>> expected{
      {"查询投资者成功", true}, {"查询交易编码成功", true}, {"查询资金账户成功", true}, {"请求查询持仓......", true}};
  EXPECT_EQ(steps_, expected);
  EXPECT_TRUE(PumpMessagesUntil([] {
    for (uint8_t state : g_abExchangeState)
      if (state == 0xEE) return false;
    return true;
  }, kWaitMs));

  // The status bar's trading-link pane follows the login, the drop and the re-login.
  EXPECT_EQ(g_nTradeLinkState, 1);
  EXPECT_EQ(g_bTradeIconAlt, 1);
  front_.DropClients();
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas(bar.Ring(), "交易断线, 正在重连....."); }, kWaitMs));
  EXPECT_EQ(g_nTradeLinkState, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas(bar.Ring(), "100002 交易登录（重连）成功"); }, kWaitMs));
  ASSERT_TRUE(PumpMessagesUntil([] { return g_nTradeLinkState == 1; }, kWaitMs));
  EXPECT_EQ(g_bTradeLoggedIn, 1);
  EXPECT_EQ(front_.Logins(), 2);
  EXPECT_EQ(front_.Confirms(), 1);
  EXPECT_EQ(statementAsks_, 1);

  // The frame's close releases the session and keeps its order reference for the next login.
  const uint32_t nextRef = account.session->Spi()->NextOrderRef();
  CloseMainFrame();
  ST_AccountState state{};
  ASSERT_TRUE(ReadAccountState("100002", 1, state, g_strTradeIni));
  EXPECT_EQ(+state.nextOrderRef, nextRef);
  EXPECT_EQ(+state.tradingDay, 20260105);
}

TEST_F(SfitLogin, ARefusedLoginReleasesTheSessionOfThePanelsRecord) {
  CTradeBar* panel = LogIn("wrong");
  ASSERT_NE(panel, nullptr);
  CTradeBar& bar = *panel;
  ASSERT_TRUE(PumpMessagesUntil([&] { return bar.AccountAt(0)->session == nullptr; }, kWaitMs));
  EXPECT_EQ(+bar.AccountAt(0)->state, ACC_STATE_LOGIN_FAILED);
  EXPECT_NE(bar.AccountAt(0)->loginResult & ACC_LOGIN_FAILED, 0);
  EXPECT_EQ(front_.Logins(), 0);
  EXPECT_EQ(front_.LoginAttempts(), 1);
  EXPECT_EQ(front_.PasswordFailures("100002"), 1) << "one wrong password typed, one counted towards the lock";
  EXPECT_EQ(statementAsks_, 0);
}

TEST_F(SfitLogin, AfterARefusedLoginTheSameAccountLogsIn) {
  CTradeBar* panel = LogIn("wrong");
  ASSERT_NE(panel, nullptr);
  CTradeBar& bar = *panel;
  ASSERT_TRUE(PumpMessagesUntil([&] { return bar.AccountAt(0)->session == nullptr; }, kWaitMs));
  password_ = "222222";
  ASSERT_TRUE(bar.Login().Login());
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas(bar.Ring(), "李四 交易登录成功"); }, kWaitMs));
  EXPECT_EQ(bar.AccountCount(), 1);
  EXPECT_EQ(+bar.AccountAt(0)->state, ACC_STATE_CTP_LOGGED_IN);
  EXPECT_NE(bar.AccountAt(0)->loginResult & ACC_LOGIN_OK, 0);
  EXPECT_EQ(front_.Logins(), 1);
  EXPECT_EQ(front_.PasswordFailures("100002"), 0) << "the right password starts the count again";
}

TEST_F(SfitLogin, AChangedPasswordGoesIntoTheAccountRecord) {
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr);
  CTradeBar& bar = *panel;
  ST_TradeAccount& account = *bar.AccountAt(0);
  ASSERT_EQ(account.session->Spi()->SendUserPasswordUpdate("222222", "333333"), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas(bar.Ring(), "修改交易密码成功"); }, kWaitMs));
  EXPECT_STREQ(account.password, "333333");
}

// The account menu's password changes: the trading password only with the right old one typed,
// the fund password with what the front holds.
TEST_F(SfitLogin, TheAccountMenuChangesThePasswordsAndAWrongOldTradingPasswordSendsNothing) {
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr);
  CTradeBar& bar = *panel;
  struct Typed {
    const char* old;
    const char* fresh;
  } typed{};
  std::string caption;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kDialog && dynamic_cast<CDlgPassword*>(r.dialog) != nullptr) {
      caption = static_cast<const char*>(static_cast<CDlgPassword*>(r.dialog)->m_strCaption);
      r.dialog->SetDlgItemText(static_cast<int>(IDC_PWD_OLD), typed.old);
      r.dialog->SetDlgItemText(static_cast<int>(IDC_PWD_NEW), typed.fresh);
      r.dialog->SetDlgItemText(static_cast<int>(IDC_PWD_CONFIRM), typed.fresh);
    }
    return IDOK;
  });
  g_nCurAccount = 0;
  typed = {"999999", "333333"};
  bar.SendMessage(WM_COMMAND, ID_TRADING_PASSWORD, 0);
  EXPECT_EQ(caption, "修改交易密码");
  // Nothing went: the front is asked nothing and the login password still logs in.
  for (int i = 0; i < 20; ++i) PumpMessages();
  EXPECT_FALSE(RingHas(bar.Ring(), "修改交易密码成功"));
  EXPECT_STREQ(bar.AccountAt(0)->password, "222222");

  typed = {"222222", "333333"};
  bar.SendMessage(WM_COMMAND, ID_TRADING_PASSWORD, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas(bar.Ring(), "修改交易密码成功"); }, kWaitMs));
  EXPECT_STREQ(bar.AccountAt(0)->password, "333333");

  typed = {"888888", "777777"};
  bar.SendMessage(WM_COMMAND, ID_FUND_PASSWORD, 0);
  EXPECT_EQ(caption, "修改资金密码");
  EXPECT_TRUE(PumpMessagesUntil([&] { return RingHas(bar.Ring(), "修改资金密码成功"); }, kWaitMs));
}

ST_ContractKey g_oneClickKey{};

// A one-click buy of a CTP account goes to the front as an order of its own, and fills there.
TEST_F(SfitLogin, AOneClickBuyOfACtpAccountReachesTheFrontOnce) {
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr);
  CTradeBar& bar = *panel;
  for (uint8_t& state : g_abExchangeState) state = 8;
  // A DCE contract of the quote market with its quote, traded on the front at the market's prices.
  int index = -1;
  for (int i = 0; i < g_nQhCodes && index < 0; ++i)
    if (g_pQhCodes[i].market == '1' && !(g_pQhContracts[i].kindFlags & QH_KIND_OPTION)) index = i;
  ASSERT_GE(index, 0);
  std::memset(&g_oneClickKey, 0, sizeof g_oneClickKey);
  std::memcpy(&g_oneClickKey, &g_pQhCodes[index], 7);
  g_oneClickKey.index = static_cast<int16_t>(index);
  AddSubscription(g_oneClickKey);
  g_pMainFrame->PostMessage(UM_ACTION, ACT_RESUBSCRIBE_SEND, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    service_->PushOnce();
    return g_pQhHq[index].Word(HQ_WORD_ASK) != 0 && g_pQhHq[index].Word(HQ_WORD_BID) != 0;
  }, kWaitMs));
  const std::string instrument(g_pQhContracts[index].instrumentId,
                               strnlen(g_pQhContracts[index].instrumentId, QH_INSTRUMENT_LEN));
  double tick = 0;
  const std::vector<sim::GatewayQuote> quotes = sim::MarketQuotes(service_->Market());
  for (const sim::GatewayQuote& q : quotes)
    if (q.instrument == instrument) tick = q.tick;
  ASSERT_GT(tick, 0);
  front_.SetQuotes(quotes);
  ST_FutVarity v{};
  v.market = '1';
  v.priceTick = tick;
  v.lotSize = 10;
  v.defaultLots = 1;
  g_futVarities.assign(1, v);
  g_pQhContracts[index].varity = 0;
  // The active page's contract, as a chart of it gives it.
  const auto frameHook = g_tradeBarHooks.activeContract;
  g_tradeBarHooks.activeContract = [] { return static_cast<const ST_ContractKey*>(&g_oneClickKey); };
  const int moreDots = g_nPriceMoreDots;
  g_nPriceMoreDots = 20;
  g_nCurAccount = 0;
  bar.SelectTab(TRADE_TAB_ORDERS);
  bar.CheckDlgButton(IDC_TB_ONECLICK, BST_CHECKED);
  bar.SendMessage(WM_COMMAND, IDC_TB_ONECLICK, 0);
  bar.CheckDlgButton(IDC_TB_OVER_PRICE, BST_CHECKED);
  // The session takes orders once it has checked the day's orders and trades.
  ASSERT_TRUE(PumpMessagesUntil([&] { return bar.AccountAt(0)->session->Spi()->OrdersReady(); }, kWaitMs));
  bar.SendMessage(WM_COMMAND, IDC_TB_ONECLICK_BUY, 0);
  const bool filled = PumpMessagesUntil([&] {
    CSingleLock lock(&bar.m_mutexOrder, TRUE);
    return bar.m_arrOrder.GetSize() == 1 && bar.m_arrOrder[0].filledQty == 1;
  }, kWaitMs);
  g_tradeBarHooks.activeContract = frameHook;
  g_nPriceMoreDots = moreDots;
  g_bOneClick = 0;
  g_futVarities.clear();
  ASSERT_TRUE(filled);
  EXPECT_EQ(front_.OrdersOf("100002"), 1);
  CSingleLock lock(&bar.m_mutexOrder, TRUE);
  EXPECT_EQ(+bar.m_arrOrder[0].flags, 0) << "buy, open, speculation";
  EXPECT_NE(bar.m_arrOrder[0].flagsA & WT_A_ONE_CLICK, 0);
  EXPECT_EQ(std::string(bar.m_arrOrder[0].instrument), instrument);
}

// The keypad's quick order bar sends a CTP account's order to the front once, and its fill comes
// back into the order.
TEST_F(SfitLogin, AQuickOrderOfACtpAccountReachesTheFrontOnceAndFills) {
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr);
  CTradeBar& bar = *panel;
  for (uint8_t& state : g_abExchangeState) state = 8;
  int index = -1;
  for (int i = 0; i < g_nQhCodes && index < 0; ++i)
    if (g_pQhCodes[i].market == '1' && !(g_pQhContracts[i].kindFlags & QH_KIND_OPTION)) index = i;
  ASSERT_GE(index, 0);
  ST_ContractKey key{};
  std::memcpy(&key, &g_pQhCodes[index], 7);
  key.index = static_cast<int16_t>(index);
  AddSubscription(key);
  g_pMainFrame->PostMessage(UM_ACTION, ACT_RESUBSCRIBE_SEND, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    service_->PushOnce();
    return g_pQhHq[index].Word(HQ_WORD_ASK) != 0 && g_pQhHq[index].Word(HQ_WORD_BID) != 0;
  }, kWaitMs));
  const std::string instrument(g_pQhContracts[index].instrumentId,
                               strnlen(g_pQhContracts[index].instrumentId, QH_INSTRUMENT_LEN));
  double tick = 0;
  const std::vector<sim::GatewayQuote> quotes = sim::MarketQuotes(service_->Market());
  for (const sim::GatewayQuote& q : quotes)
    if (q.instrument == instrument) tick = q.tick;
  ASSERT_GT(tick, 0);
  front_.SetQuotes(quotes);
  ST_FutVarity v{};
  v.market = '1';
  v.priceTick = tick;
  v.lotSize = 10;
  v.defaultLots = 1;
  g_futVarities.assign(1, v);
  g_pQhContracts[index].varity = 0;
  ASSERT_TRUE(PumpMessagesUntil([&] { return bar.AccountAt(0)->session->Spi()->OrdersReady(); }, kWaitMs));
  bar.SwitchKeypadMode(true);
  CDlgQuickOrder* quick = bar.QuickOrderBar();
  ASSERT_NE(quick, nullptr);
  g_nCurAccount = 0;
  bar.StartQuickOrder(0);
  ASSERT_TRUE(quick->IsWindowVisible());
  // The instrument code as typed, then the hands and a price through the market.
  auto enter = [&](UINT id, const std::string& text) {
    quick->SetDlgItemText(static_cast<int>(id), text.c_str());
    for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
      MSG msg{};
      msg.hwnd = quick->GetDlgItem(static_cast<int>(id))->GetSafeHwnd();
      msg.message = message;
      msg.wParam = VK_RETURN;
      EXPECT_TRUE(quick->PreTranslateMessage(&msg));
    }
    PumpMessages();
  };
  enter(IDC_KQ_CONTRACT, instrument);
  EXPECT_EQ(+quick->m_key.index, index);
  enter(IDC_KQ_QTY, "1");
  const int32_t divisor = GetPriceDivisor(g_pQhContracts[index].decimals);
  const double ask = static_cast<double>(g_pQhHq[index].Word(HQ_WORD_ASK)) / divisor;
  const double limitUp = static_cast<double>(g_pQhHq[index].Word(QH_WORD_LIMIT_UP)) / divisor;
  char price[32];
  std::snprintf(price, sizeof price, "%.*f", g_pQhContracts[index].decimals, std::min(ask + 20 * tick, limitUp));
  enter(IDC_KQ_PRICE, price);
  const bool filled = PumpMessagesUntil([&] {
    CSingleLock lock(&bar.m_mutexOrder, TRUE);
    return bar.m_arrOrder.GetSize() == 1 && bar.m_arrOrder[0].filledQty == 1;
  }, kWaitMs);
  bar.SwitchKeypadMode(false);
  g_futVarities.clear();
  ASSERT_TRUE(filled);
  EXPECT_EQ(front_.OrdersOf("100002"), 1);
  CSingleLock lock(&bar.m_mutexOrder, TRUE);
  EXPECT_EQ(+bar.m_arrOrder[0].flags, 0) << "buy, open, speculation";
  EXPECT_EQ(bar.m_arrOrder[0].flagsA & WT_A_ONE_CLICK, 0) << "no one-click order: nothing cancels it later";
  EXPECT_EQ(std::string(bar.m_arrOrder[0].instrument), instrument);
}

TEST_F(SfitLogin, RecordsMovedByLaterAccountsKeepTheirSession) {
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr);
  CTradeBar& bar = *panel;
  const CSfitSession* session = bar.AccountAt(0)->session;
  // Later records make the array move the logged-in one.
  const ST_TradeAccount* before = bar.AccountAt(0);
  while (bar.AccountAt(0) == before) ASSERT_NE(bar.AppendAccount(), nullptr);
  EXPECT_EQ(+bar.AccountAt(0)->session, session);
  EXPECT_EQ(bar.Sfit().SessionCount(), 1);

  front_.DropClients();
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas(bar.Ring(), "100002 交易登录（重连）成功"); }, kWaitMs));
  bar.Sfit().ReleaseAll();
  EXPECT_EQ(+bar.AccountAt(0)->session, nullptr);
  EXPECT_EQ(bar.Sfit().SessionCount(), 0);
  ST_AccountState state{};
  EXPECT_TRUE(ReadAccountState("100002", 1, state, g_strTradeIni));
}

// The session's queue has no timer of its own: a request waiting behind another goes out from the
// panel's once-a-second pass, and from nothing else.
TEST_F(SfitLogin, ARequestQueuedBehindAnotherGoesOutFromThePanelsPass) {
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr);
  CTradeBar& bar = *panel;
  CSfitTraderSpi* spi = bar.AccountAt(0)->session->Spi();
  ASSERT_TRUE(PumpMessagesUntil([&] { return spi->PendingBits() == 0 && !spi->HasOutstanding(); }, 2 * kWaitMs))
      << "the login's queries drained";
  bar.KillTimer(TIMER_TRADE_PANEL);
  PumpMessagesUntil([] { return false; }, 200);
  spi->SendQryTradingAccount();
  ASSERT_EQ(spi->PendingBits() & SFIT_Q_FUNDS, 0u) << "past the gap, it goes at once";
  spi->SendQryTrade();
  ASSERT_NE(spi->PendingBits() & SFIT_Q_TRADES, 0u) << "held behind the funds query";
  ASSERT_TRUE(PumpMessagesUntil([&] { return !spi->HasOutstanding(); }, kWaitMs)) << "the funds answer came";
  PumpMessagesUntil([] { return false; }, 1200);
  EXPECT_NE(spi->PendingBits() & SFIT_Q_TRADES, 0u) << "nothing but the panel's pass serves the queue";
  // Five ticks of the panel's timer make one pass, wherever its count stood.
  for (int i = 0; i < TRADE_UPKEEP_TICKS; ++i) bar.SendMessage(WM_TIMER, TIMER_TRADE_PANEL, 0);
  EXPECT_EQ(spi->PendingBits() & SFIT_Q_TRADES, 0u) << "sent";
  EXPECT_TRUE(PumpMessagesUntil([&] { return !spi->HasOutstanding(); }, kWaitMs)) << "and answered";
}

// A login again after a drop does what the first one did for the panel: the lists of the
// account's trading day come back from their files, and its margin ratios of that day.
TEST_F(SfitLogin, ALoginAgainAfterADropTakesItsDaysFilesAndMarginRatios) {
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr);
  CTradeBar& bar = *panel;
  ST_TradeAccount& account = *bar.AccountAt(0);
  ASSERT_EQ(bar.Files().FileDate(), 20260105);
  // A day's order in its file, and that day's margin ratios.
  ST_WtOrder order;
  order.accountId = account.accountId;
  order.orderNo = 4711;
  bar.AddOrder(order);
  bar.Files().SaveTradeFiles();
  std::string ratios(4 + sizeof(ST_MarginRatio), '\0');
  const int32_t day = 20260105;
  std::memcpy(ratios.data(), &day, sizeof day);
  std::ofstream(MarginRatioPath(static_cast<const char*>(g_strTradeDir2), account), std::ios::binary) << ratios;
  // The lists stand on another day, and the account holds no ratios, as before a first login.
  bar.Files().LoadTradeFiles(20260102);
  ASSERT_EQ(bar.m_arrOrder.GetSize(), 0);
  delete account.marginRatios;
  account.marginRatios = nullptr;

  front_.DropClients();
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas(bar.Ring(), "100002 交易登录（重连）成功"); }, kWaitMs));
  ASSERT_TRUE(PumpMessagesUntil([&] { return bar.Files().FileDate() == 20260105; }, kWaitMs));
  CSingleLock lock(&bar.m_mutexOrder, TRUE);
  ASSERT_EQ(bar.m_arrOrder.GetSize(), 1);
  EXPECT_EQ(+bar.m_arrOrder[0].orderNo, 4711);
  ASSERT_NE(bar.AccountAt(0)->marginRatios, nullptr);
  EXPECT_EQ(bar.AccountAt(0)->marginRatios->GetSize(), 1);
}

}  // namespace

namespace {

// The order window sends to the CTP account as it does to a gateway account: the order reaches the
// front, and its fill comes back into 查委托, 查成交 and 查持仓.
TEST_F(SfitLogin, TheOrderWindowSendsToTheCtpAccountAndItsFillComesBackIntoTheLists) {
  // The front trades the terminal's own futures market.
  const std::vector<sim::GatewayQuote> market = sim::MarketQuotes(service_->Market());
  front_.SetQuotes(market);
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr);
  // New orders wait for the login's orders and trades.
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel->AccountAt(0)->session->Spi()->OrdersReady(); }, kWaitMs));
  ST_ContractKey key{};
  const sim::GatewayQuote* quote = nullptr;
  for (int i = 0; i < g_nQhCodes && quote == nullptr; ++i) {
    if (g_pQhCodes[i].market != '1' || (g_pQhContracts[i].kindFlags & QH_KIND_OPTION)) continue;
    char instrument[QH_INSTRUMENT_LEN + 1] = {};
    std::memcpy(instrument, g_pQhContracts[i].instrumentId, QH_INSTRUMENT_LEN);
    for (const sim::GatewayQuote& q : market)
      if (q.instrument == instrument) quote = &q;
    if (quote == nullptr) continue;
    std::memcpy(&key, &g_pQhCodes[i], 7);
    key.index = static_cast<int16_t>(i);
  }
  ASSERT_NE(quote, nullptr);
  AddSubscription(key);
  g_pMainFrame->PostMessage(UM_ACTION, ACT_RESUBSCRIBE_SEND, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    service_->PushOnce();
    return g_pQhHq[key.index].stamp != 0;
  }, kWaitMs));
  TableHooks()->sendQuoteToOrderEntry(&key, 0, nullptr);
  CDlgOrder* dlg = panel->OrderDlg();
  ASSERT_NE(dlg, nullptr);
  // The price typed stays: no linkage moves it to the terminal's live quote, which the front's own
  // quotes need not follow. A few ticks above the ask, below the day's limit, it fills at the ask.
  dlg->m_nLinkage = ORDER_LINK_NONE;
  dlg->m_bFirstRefresh = 0;
  const double upper = quote->upperLimit > 0 ? quote->upperLimit : quote->ask * 1.1;
  CString price;
  price.Format("%.10g", std::min(quote->ask + 5 * quote->tick, upper));
  dlg->SetDlgItemInt(static_cast<int>(IDC_ORD_QTY), 2);
  dlg->SetDlgItemText(static_cast<int>(IDC_ORD_PRICE), price);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ORD_SUBMIT, BN_CLICKED), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    CSingleLock lock(&panel->m_mutexTrade, TRUE);
    return panel->m_arrTrade.GetSize() == 1;
  }, kWaitMs)) << "the ask fills at " << static_cast<const char*>(price);
  EXPECT_EQ(front_.OrdersOf("100002"), 1);

  panel->SelectTab(TRADE_TAB_ORDERS);
  CDlgOrderList* orders = panel->OrderListWnd();
  ASSERT_NE(orders, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    orders->Refresh(TRUE);
    return orders->Grid().GetRowCount() == 2 && orders->Grid().GetCellText(1, 2)[0] == LIST_BLUE;
  }, kWaitMs)) << "a filled order, blue";
  panel->SelectTab(TRADE_TAB_TRADES);
  CDlgOrderList* list = panel->QueryListWnd();
  ASSERT_NE(list, nullptr);
  list->Refresh(TRUE);
  ASSERT_EQ(list->Grid().GetRowCount(), 2);
  EXPECT_STREQ(list->Grid().GetCellText(1, 5), "2");
  panel->SelectTab(TRADE_TAB_POSITIONS);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    list->Refresh(TRUE);
    return list->Grid().GetRowCount() == 2 && std::strcmp(list->Grid().GetCellText(1, 2), "2") == 0;
  }, kWaitMs)) << "a long of 2";
}

TEST_F(SfitLogin, TheLoginBoxsSoftKeypadTypesThePassword) {
  keypad_ = true;
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr) << "the password typed on the keypad logs in";
  EXPECT_TRUE(keys_.empty());
}

// 转帐 on the funds tab opens the transfer dialog of the CTP account: the bank balance, a move of
// money into the futures account that its funds show, and no password left anywhere afterwards.
TEST_F(SfitLogin, TransferFromTheFundsTabMovesTheMoney) {
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr);
  CTradeBar& bar = *panel;
  CSfitTraderSpi* spi = bar.AccountAt(0)->session->Spi();
  ASSERT_TRUE(PumpMessagesUntil([&] { return spi->BankListReceived(); }, kWaitMs));
  const double before = bar.AccountAt(0)->funds.available;
  g_nCurAccount = 0;
  bar.SelectTab(TRADE_TAB_FUNDS);
  CWnd* button = bar.GetDlgItem(static_cast<int>(IDC_TB_THIRD_BUTTON));
  ASSERT_TRUE(button->IsWindowEnabled()) << "转帐 acts for a CTP account";
  std::vector<std::string> popups;
  std::string caption;
  int round = 0;
  CDialog* open = nullptr;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kDialog && r.dialog->m_nIDTemplate == IDD_TRADE_SOFT_KEYPAD) return KeypadKey(r.dialog);
    if (r.kind != AnswerKind::kDialog || r.dialog->m_nIDTemplate != IDD_BANK_TRANSFER) {
      if (r.kind == AnswerKind::kMessageBox) popups.push_back(static_cast<const char*>(r.text));
      return IDOK;
    }
    open = r.dialog;
    CString text;
    r.dialog->GetWindowText(text);
    caption = static_cast<const char*>(text);
    switch (round++) {
      case 0:
        r.dialog->GetDlgItem(static_cast<int>(IDC_BANK_ACCOUNT))->GetWindowText(text);
        EXPECT_EQ(std::string(text), "模拟工商银行 ***112233 人民币");
        r.dialog->SetDlgItemText(static_cast<int>(IDC_BANK_AMOUNT), "12.345");
        TypeOnKeypad(r.dialog, IDC_BANK_KEYPAD_FUND, "888888");
        r.dialog->SetDlgItemText(static_cast<int>(IDC_BANK_BANK_PASSWORD), "135790");
        return static_cast<int>(IDC_BANK_TO_FUTURE);
      case 1:
        EXPECT_FALSE(popups.empty()) << "three decimals are refused";
        r.dialog->GetDlgItemText(static_cast<int>(IDC_BANK_FUND_PASSWORD), text);
        EXPECT_EQ(std::string(text), "888888") << "typed on the keypad, and nothing was taken";
        r.dialog->SetDlgItemText(static_cast<int>(IDC_BANK_AMOUNT), "3000.5");
        return static_cast<int>(IDC_BANK_TO_FUTURE);
      case 2:
        for (UINT id : {IDC_BANK_FUND_PASSWORD, IDC_BANK_BANK_PASSWORD, IDC_BANK_AMOUNT}) {
          r.dialog->GetDlgItemText(static_cast<int>(id), text);
          EXPECT_TRUE(text.IsEmpty()) << "the edits are empty after the action";
        }
        EXPECT_TRUE(PumpMessagesUntil([&] { return bar.AccountAt(0)->funds.available > before + 3000; }, kWaitMs))
            << "the funds show the money";
        return IDCANCEL;
      default: return IDCANCEL;
    }
  });
  const size_t sent = front_.Received().size();
  bar.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TB_THIRD_BUTTON, BN_CLICKED), static_cast<LPARAM>(button->GetSafeHwnd()));
  ASSERT_TRUE(PumpMessagesUntil([&] { return round >= 3; }, kWaitMs));
  EXPECT_NE(open, nullptr);
  EXPECT_EQ(caption, "银期转帐  期货帐户:100002");
  EXPECT_NEAR(bar.AccountAt(0)->funds.available - before, 3000.5, 1e-6);
  EXPECT_GT(front_.Received().size(), sent);
  for (const char* secret : {"888888", "135790"}) {
    EXPECT_EQ(front_.Received().find(secret), std::string::npos) << secret;
    for (int i = 0; i < bar.Ring().Size(); ++i) EXPECT_EQ(std::string(bar.Ring().Entry(i).text).find(secret), std::string::npos);
    EXPECT_EQ(std::string(bar.m_bank.request.fundPassword, sizeof bar.m_bank.request.fundPassword).find(secret),
              std::string::npos);
  }
  // Nor in any file the terminal wrote: the message log, the day's trade files, the logs.
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temp_.Path())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++files;
    for (const char* secret : {"888888", "135790"})
      EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path() << " holds " << secret;
  }
  EXPECT_GT(files, 0);
}

}  // namespace

// A front that demands a new password after the login proved the old one keeps the session while
// 修改交易密码 asks for it: given up, the login ends with "未修改密码"; made, with "修改密码成功,
// 请重新登录", and the new password logs in. Neither logs in again by itself.
TEST_F(SfitLogin, ADemandedPasswordChangeKeepsTheSessionUntilItsBoxEnds) {
  front_.DemandPasswordChange("100002", 140);
  std::string caption;
  bool give = false;
  passwordAnswer_ = [&](const AnswerRequest& r) {
    auto* dlg = static_cast<CDlgPassword*>(r.dialog);
    caption = static_cast<const char*>(dlg->m_strCaption);
    // The session stays while the box is open.
    EXPECT_NE(g_pMainFrame->m_wndTradeBar.AccountAt(0)->session, nullptr);
    if (!give) return IDCANCEL;
    r.dialog->SetDlgItemText(static_cast<int>(IDC_PWD_OLD), "222222");
    r.dialog->SetDlgItemText(static_cast<int>(IDC_PWD_NEW), "444444");
    r.dialog->SetDlgItemText(static_cast<int>(IDC_PWD_CONFIRM), "444444");
    return IDOK;
  };
  CTradeBar* panel = LogIn("222222", false);
  ASSERT_NE(panel, nullptr);
  CTradeBar& bar = *panel;
  // Told in the wait box while the panel is hidden, else in the panel's messages.
  auto told = [&](const char* part) {
    return RingHas(bar.Ring(), part) || std::string(bar.Login().LoginWaitText()).find(part) != std::string::npos;
  };
  ASSERT_TRUE(PumpMessagesUntil([&] { return told("100002 未修改密码"); }, kWaitMs));
  EXPECT_EQ(caption, "修改交易密码 CTP:首次登陆，请修改密码后重新登录");
  EXPECT_TRUE(PumpMessagesUntil([&] { return bar.AccountCount() == 0 || bar.AccountAt(0)->session == nullptr; }, kWaitMs));
  const int attempts = front_.LoginAttempts();
  for (int i = 0; i < 20; ++i) PumpMessages();
  EXPECT_EQ(front_.LoginAttempts(), attempts) << "no login of its own";
  EXPECT_EQ(front_.Logins(), 0);

  // Again, and this time the change is made.
  caption.clear();
  give = true;
  ASSERT_TRUE(bar.Login().Login());
  ASSERT_TRUE(PumpMessagesUntil([&] { return told("100002 修改密码成功, 请重新登录"); }, kWaitMs));
  EXPECT_FALSE(caption.empty());
  EXPECT_TRUE(PumpMessagesUntil([&] { return bar.AccountCount() == 0 || bar.AccountAt(0)->session == nullptr; }, kWaitMs));
  for (int i = 0; i < 20; ++i) PumpMessages();
  EXPECT_EQ(front_.Logins(), 0) << "no login of its own";

  password_ = "444444";
  ASSERT_TRUE(bar.Login().Login());
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas(bar.Ring(), "李四 交易登录成功"); }, kWaitMs));
  EXPECT_EQ(front_.Logins(), 1);
}

// The account that needs a one-time password logs in with the code typed in the login box's
// 动态密码. The code serves that login alone: the session's login again after a drop carries none
// and is refused, one wrong try, and the code is found in no file the terminal wrote.
TEST_F(SfitLogin, ADynamicPasswordTypedInTheLoginBoxLogsInOnce) {
  const int onceSetting = g_bOncePassword;
  g_bOncePassword = 0;
  user_ = "100004";
  const sim::CtpAccount one = sim::OneTimeCodeAccount();
  oncePassword_ = one.oneTimeCodes.at(2);
  risk_ = true;
  CTradeBar* panel = LogIn("444444", false);
  ASSERT_NE(panel, nullptr);
  CTradeBar& bar = *panel;
  // The frame shows the disclosure file, here missing.
  EXPECT_NE(std::find_if(boxes_.begin(), boxes_.end(), [](const auto& box) { return box.second == "打开文件失败!"; }),
            boxes_.end());
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas(bar.Ring(), "赵六 交易登录成功"); }, kWaitMs));
  EXPECT_EQ(g_bOncePassword, 1) << "the box's tick is the setting at once";
  EXPECT_EQ(front_.Logins(), 1);
  EXPECT_EQ(front_.PasswordFailures("100004"), 0);

  front_.DropClients();
  ASSERT_TRUE(PumpMessagesUntil([&] {
    for (const auto& [caption, text] : boxes_)
      if (text == "动态密码错误") return true;
    return false;
  }, kWaitMs)) << "the login after the drop has no code";
  EXPECT_TRUE(PumpMessagesUntil([&] { return bar.AccountCount() == 0 || bar.AccountAt(0)->session == nullptr; }, kWaitMs));
  EXPECT_EQ(front_.Logins(), 1);
  EXPECT_EQ(front_.PasswordFailures("100004"), 1) << "one reconnect, one try";

  // A new login with the used code is refused with its own text; a fresh one logs in.
  ASSERT_TRUE(bar.Login().Login());
  ASSERT_TRUE(PumpMessagesUntil([&] {
    for (const auto& [caption, text] : boxes_)
      if (text.find("动态密码已使用过") != std::string::npos) return caption == "交易登录失败";
    return false;
  }, kWaitMs));
  EXPECT_EQ(front_.PasswordFailures("100004"), 2);
  ASSERT_TRUE(PumpMessagesUntil([&] { return bar.AccountCount() == 0 || bar.AccountAt(0)->session == nullptr; }, kWaitMs));
  oncePassword_ = one.oneTimeCodes.at(3);
  ASSERT_TRUE(bar.Login().Login());
  ASSERT_TRUE(PumpMessagesUntil([&] { return front_.Logins() == 2; }, kWaitMs));
  EXPECT_EQ(front_.PasswordFailures("100004"), 0);
  CloseMainFrame();
  g_bOncePassword = onceSetting;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temp_.Path())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int i = 2; i <= 3; ++i)
      EXPECT_EQ(bytes.find(one.oneTimeCodes[static_cast<size_t>(i)]), std::string::npos) << entry.path();
  }
}

// Five wrong passwords typed in the login box lock the account: the fifth login's refusal tells
// the user so, and so does every later one, the right password too.
TEST_F(SfitLogin, TheFifthWrongPasswordTellsTheUserTheAccountIsLocked) {
  CTradeBar* panel = LogIn("wrong");
  ASSERT_NE(panel, nullptr);
  CTradeBar& bar = *panel;
  const auto refused = [&] { return bar.AccountCount() == 0 || bar.AccountAt(0)->session == nullptr; };
  const auto lockShown = [&] {
    int n = 0;
    for (const auto& [caption, text] : boxes_) n += text == "密码连续错误5次, 帐户已锁定" && caption == "交易登录失败";
    return n;
  };
  for (int attempt = 1; attempt <= 6; ++attempt) {
    if (attempt > 1) {
      if (attempt == 6) password_ = "222222";
      ASSERT_TRUE(bar.Login().Login()) << attempt;
    }
    ASSERT_TRUE(PumpMessagesUntil(refused, kWaitMs)) << attempt;
    if (attempt >= 5) ASSERT_TRUE(PumpMessagesUntil([&] { return lockShown() == attempt - 4; }, kWaitMs)) << attempt;
    else EXPECT_EQ(lockShown(), 0) << attempt;
  }
  EXPECT_EQ(front_.PasswordFailures("100002"), 5);
  EXPECT_EQ(front_.Logins(), 0);
}
