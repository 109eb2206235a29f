// The panel's timer in the running terminal: a dropped or silent gateway link comes back and logs
// in again, the lists are asked again after each login, and position profits follow live prices.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/futures_varieties.h"
#include "core/trade_link_state.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_pump.h"
#include "res/trade_bar_ids.h"
#include "res/trade_ids.h"
#include "sim/gateway_server.h"
#include "tests/frame/terminal_fixture.h"
#include "trade/session/exchange_status.h"
#include "trade/session/sfit_convert.h"
#include "trade/ui/trade_bar.h"

namespace {

std::atomic<int32_t> g_offset{0};
int32_t ShiftedNow() { return static_cast<int32_t>(std::time(nullptr)) + g_offset.load(); }

int RingCount(const CTradeMsgRing& ring, const std::string& part) {
  int n = 0;
  for (int i = 0; i < ring.Size(); ++i) n += std::string(ring.Entry(i).text).find(part) != std::string::npos;
  return n;
}

class TradeUpkeepFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    g_offset = 0;
    CGatewayConnection::SetClock(ShiftedNow);
    ASSERT_TRUE(gateway_.Start());
    WriteWorkingFolder();
    WriteFile("DiDerav.ini", "[TradeBroke]\r\n模拟期货=20 0001\r\n[TradeServers]\r\n"
                             "模拟主站=0 127.0.0.1 " + std::to_string(gateway_.Port()) + " SIM1 SIM2\r\n");
  }
  void TearDown() override {
    std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
    CloseMainFrame();
    CGatewayConnection::SetClock(nullptr);
    gateway_.Stop();
    TerminalFixture::TearDown();
  }

  CTradeBar* LogIn() {
    frame_ = OpenDocument();
    if (!WaitForCodeTables(frame_)) return nullptr;
    SetAnswerer([](const AnswerRequest& r) {
      if (r.kind == AnswerKind::kDialog && r.dialog->m_nIDTemplate == IDD_TRADE_LOGIN) {
        r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->SetWindowText("880002");
        r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD), "222222");
      }
      return IDOK;
    });
    frame_->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
    CTradeBar& panel = frame_->m_wndTradeBar;
    if (!PumpMessagesUntil([&] { return RingCount(panel.Ring(), "交易登录成功") == 1; }, kWaitMs)) return nullptr;
    return &panel;
  }

  // Waits until the link has dropped and logged in again; the count of logins seen then.
  bool ComesBack(CTradeBar& panel, int logins) {
    if (!PumpMessagesUntil([&] { return RingCount(panel.Ring(), "交易断线") >= 1; }, kWaitMs)) return false;
    // The status bar's trading link shows the drop until the login comes again.
    EXPECT_EQ(g_nTradeLinkState, 0);
    return PumpMessagesUntil([&] { return RingCount(panel.Ring(), "交易登录成功") == logins; }, kWaitMs) &&
           gateway_.Logins() == logins && g_nTradeLinkState == 1;
  }

  sim::SimGateway gateway_;
  CMainFrame* frame_ = nullptr;
};

TEST_F(TradeUpkeepFrame, ADroppedLinkComesBackLogsInAgainAndAsksItsListsAgain) {
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr);
  // Each login asks orders, trades, positions and funds of the account.
  auto all = [&](int n) {
    for (int kind = 0; kind < 4; ++kind)
      if (gateway_.Queries(kind) < n) return false;
    return true;
  };
  ASSERT_TRUE(PumpMessagesUntil([&] { return all(1); }, kWaitMs));
  const int orders = gateway_.Queries(2);
  const int trades = gateway_.Queries(3);
  // The login again brings the lists of the account's day back as the first did.
  const int32_t day = panel->Files().FileDate();
  ASSERT_NE(day, 0);
  panel->Files().LoadTradeFiles(day - 1);
  gateway_.DropClients();
  ASSERT_TRUE(ComesBack(*panel, 2));
  EXPECT_EQ(panel->Files().FileDate(), day);
  EXPECT_TRUE(PumpMessagesUntil([&] { return gateway_.Queries(2) > orders && gateway_.Queries(3) > trades; }, kWaitMs));
  EXPECT_EQ(panel->AccountCount(), 1);
  // "忽略委托、成交刷新" (35336) leaves orders and trades unasked; funds still go.
  PumpMessagesUntil([] { return false; }, 300);
  const int funds = gateway_.Queries(0), ordersNow = gateway_.Queries(2), tradesNow = gateway_.Queries(3);
  frame_->SendMessage(WM_COMMAND, ID_IGNORE_ORDER_REFRESH, 0);
  ASSERT_NE(g_bWtCjRefreshOff, 0);
  for (int kind : {TRADE_TAB_ORDERS, TRADE_TAB_TRADES, TRADE_TAB_FUNDS}) panel->QueryTradeData(kind, true, -1);
  EXPECT_TRUE(PumpMessagesUntil([&] { return gateway_.Queries(0) > funds; }, kWaitMs));
  EXPECT_EQ(gateway_.Queries(2), ordersNow);
  EXPECT_EQ(gateway_.Queries(3), tradesNow);
  frame_->SendMessage(WM_COMMAND, ID_IGNORE_ORDER_REFRESH, 0);
  EXPECT_EQ(g_bWtCjRefreshOff, 0);
}

// A second account logged in through 多帐户: the label names the selected account, and a click on
// it selects the next.
TEST_F(TradeUpkeepFrame, TheAccountLabelNamesTheSelectedAccountAndAClickTakesTheNext) {
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr);
  CString label;
  auto labelIs = [&](const char* name) {
    return PumpMessagesUntil([&] {
      panel->GetDlgItemText(static_cast<int>(IDC_TB_ACCOUNT), label);
      return label == name;
    }, kWaitMs);
  };
  ASSERT_TRUE(labelIs("LiSi"));
  SetAnswerer([](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kDialog && r.dialog->m_nIDTemplate == IDD_TRADE_LOGIN) {
      r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->SetWindowText("880001");
      r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD), "111111");
    }
    return IDOK;
  });
  panel->SendMessage(WM_COMMAND, IDC_TB_FIRST_BUTTON, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingCount(panel->Ring(), "交易登录成功") == 2; }, kWaitMs));
  ASSERT_EQ(panel->AccountCount(), 2);
  EXPECT_TRUE(labelIs("LiSi"));
  // The label tells its clicks to the panel.
  CWnd* account = panel->GetDlgItem(static_cast<int>(IDC_TB_ACCOUNT));
  ASSERT_NE(account, nullptr);
  EXPECT_NE(account->GetStyle() & SS_NOTIFY, 0u);
  panel->SendMessage(WM_COMMAND, IDC_TB_ACCOUNT, 0);
  EXPECT_TRUE(labelIs("ZhangSan"));
  EXPECT_EQ(g_nCurAccount, 1);
  panel->SendMessage(WM_COMMAND, IDC_TB_ACCOUNT, 0);
  EXPECT_TRUE(labelIs("LiSi"));
}

TEST_F(TradeUpkeepFrame, ALinkSilentForMoreThanNinetySecondsIsDroppedToldAndComesBack) {
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(g_nTradeLinkState, 1);
  // Two watchdog checks 100 s apart with nothing received between them.
  const int packets = gateway_.PacketsIn();
  g_offset += 100;
  PumpMessagesUntil([] { return false; }, 1300);
  g_offset += 100;
  ASSERT_TRUE(ComesBack(*panel, 2));
  EXPECT_GT(gateway_.PacketsIn(), packets);
}

TEST_F(TradeUpkeepFrame, APositionsPageShowsProfitsAtTheLivePriceEveryFiveSeconds) {
  CTradeBar* panel = LogIn();
  ASSERT_NE(panel, nullptr);
  for (int x = 0; x < EXCHANGE_COUNT; ++x) g_abExchangeState[x] = 8;
  // A contract of the quote market, traded on the gateway at its live price.
  std::string instrument;
  SfitContract c{};
  double price = 0;
  // The working folder has no variety file: the contract's variety is given here, as the file would.
  ST_FutVarity variety{};
  variety.market = '0';
  variety.lotSize = 10;
  variety.priceTick = 1;
  g_futVarities.push_back(variety);
  for (int i = 0; i < g_nQhCodes && instrument.empty(); ++i) {
    const std::string id(g_pQhContracts[i].instrumentId, strnlen(g_pQhContracts[i].instrumentId, QH_INSTRUMENT_LEN));
    int16_t places = 0;
    const int32_t unit = GetQhPriceUnit(i, &places);
    if (g_pQhCodes[i].market != '0' || unit <= 0) continue;
    g_pQhContracts[i].varity = static_cast<int16_t>(g_futVarities.size() - 1);
    if (!FindSfitContract('0', id.c_str(), &c)) continue;
    price = static_cast<double>(g_pQhCodes[i].priceBase) / unit;
    if (price > 0) instrument = id;
  }
  ASSERT_FALSE(instrument.empty());
  const double tick = 1.0 / GetPriceDivisor(c.decimals);
  c.lastPrice = price;
  gateway_.SetQuotes({{'0', instrument, c.lastPrice, c.lastPrice + tick, tick, c.multiplier}});
  {
    CSingleLock lock(&panel->m_mutexOrder, TRUE);
    ST_WtOrder* o = panel->AddPendingOrder();
    o->accountId = panel->m_arrAccount[0].accountId;
    o->exchange = '0';
    std::snprintf(o->instrument, sizeof o->instrument, "%s", instrument.c_str());
    o->key = c.key;
    o->decimals = c.decimals;
    o->price = c.lastPrice + tick;
    o->qty = 2;
    panel->SendOrder(*o, panel->m_arrAccount[0]);
  }
  ASSERT_TRUE(PumpMessagesUntil([&] {
    CSingleLock lock(&panel->m_mutexPosition, TRUE);
    return panel->m_arrPosition.GetSize() == 1 && panel->m_arrPosition[0].longQty == 2;
  }, kWaitMs));
  const ST_ContractKey key = panel->m_arrPosition[0].key;
  ASSERT_EQ(+key.index, +c.key.index);
  int16_t decimals = 0;
  const int32_t unit = GetQhPriceUnit(key.index, &decimals);
  ASSERT_GT(unit, 0);
  const double open = panel->m_arrPosition[0].longOpenAvg;
  const double answered = panel->m_arrPosition[0].lastPrice;
  ASSERT_GT(open, 0);
  panel->SelectTab(TRADE_TAB_POSITIONS);
  g_offset += 6;
  // The last price moves 50 ticks up, and stays there whatever the quote pushes bring meanwhile.
  const double moved = answered + 50 * tick;
  ASSERT_TRUE(PumpMessagesUntil([&] {
    g_pQhHq[key.index].SetWord(8, static_cast<int32_t>(moved * unit + 0.5));
    CSingleLock lock(&panel->m_mutexPosition, TRUE);
    return panel->m_arrPosition[0].lastPrice == moved;
  }, kWaitMs));
  CSingleLock lock(&panel->m_mutexPosition, TRUE);
  const ST_CcPosition& p = panel->m_arrPosition[0];
  EXPECT_DOUBLE_EQ(p.longFloatProfit, 2 * ((p.lastPrice - open) * c.multiplier));
}

}  // namespace
