// The quick-order bar (闪电手) in the running frame: shown by its option and 启用闪电手, its
// quantities stepped by their controls, and a button that hands the chart's contract to the order
// window of the logged-in trade panel with the button's side and kind.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chart/kline_page_view.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/push_subscription.h"
#include "frame/quick_order_bar.h"
#include "market/quote_order.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/shell.h"
#include "res/help_ids.h"
#include "res/order_ids.h"
#include "res/quick_order_ids.h"
#include "res/trade_bar_ids.h"
#include "res/trade_ids.h"
#include "sim/gateway_server.h"
#include "sim/order_matching.h"
#include "tests/frame/terminal_fixture.h"
#include "trade/session/exchange_status.h"
#include "trade/ui/dlg_order.h"
#include "trade/ui/trade_bar.h"

namespace {

// The tests drive a real main frame by sending it and the bar the window messages a user's clicks
// would cause, then read the result from windows, the menu or the written files. OpenAndLogIn
// starts a simulated gateway, opens the frame and logs a trade panel in; ChartOfDceContract then
// puts a quoted futures contract in the active pane. That order matters, because the chart needs
// the pages registered and the futures codes loaded by the first step. Tests about the bar or the
// menu alone open the frame without a gateway.
class QuickOrderBarInFrame : public TerminalFixture {
 protected:
  // The exchange states and page view classes are global, so they are reset here or the next test
  // would start with them. The frame closes before the gateway stops, so the panel is not left
  // talking to a stopped server. gateway_ is null in tests that never log in.
  void TearDown() override {
    std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
    CloseMainFrame();
    if (gateway_) gateway_->Stop();
    SetPageViewClass(PAGE_KLINE, nullptr);
    SetPageViewClass(PAGE_QH_KLINE, nullptr);
    SetPageViewClass(PAGE_TREND, nullptr);
    TerminalFixture::TearDown();
  }

  // Returns the text rather than a number, so an empty quantity can be told from "0".
  static CString Qty(CQuickOrderBar& bar, int k) {
    CString text;
    bar.GetDlgItemText(static_cast<int>(IDC_QO_QTY_FIRST + k), text);
    return text;
  }
  // Sends the notification an up-down control gives its parent. No control moves by itself here,
  // so any change in a quantity comes from the bar's handler.
  static void Spin(CQuickOrderBar& bar, UINT id, int delta) {
    NMUPDOWN ud{};
    ud.hdr.idFrom = id;
    ud.hdr.code = UDN_DELTAPOS;
    ud.iDelta = delta;
    bar.SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&ud));
  }

  // The frame with a trade panel logged in to the simulated gateway, or null.
  CMainFrame* OpenAndLogIn(const std::string& setup) {
    sim::GatewayOptions options;
    // The gateway prices from the same simulated market as the quote service, so orders and charts
    // see the same quotes.
    options.quotes = sim::MarketQuotes(service_->Market());
    gateway_ = std::make_unique<sim::SimGateway>(options);
    if (!gateway_->Start()) return nullptr;
    WriteWorkingFolder(setup);
    // The server line needs the gateway's port, so it is written after Start, and before
    // OpenDocument so that the frame finds it.
    WriteFile("DiDerav.ini", "[TradeBroke]\r\n模拟期货=20 0001\r\n[TradeServers]\r\n模拟主站=0 127.0.0.1 " +
                                 std::to_string(gateway_->Port()) + " SIM1 SIM2\r\n");
    for (uint8_t& state : g_abExchangeState) state = 8;
    RegisterChartPages();
    CMainFrame* frame = OpenDocument();
    if (frame == nullptr) return nullptr;
    // ChartOfDceContract searches the futures code table, so the login waits until that table has
    // entries.
    if (!PumpMessagesUntil([frame] { return !frame->Session().m_init.m_bNoZqData && g_nQhCodes > 0; }, kWaitMs)) return nullptr;
    // Set before the command is sent, because the login dialog asks for its answer while the
    // command runs. It captures nothing, so it can stay in place after this function returns.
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
    // The count is tested first, so element 0 is read only when it exists. An account alone is not
    // enough: the wait goes on until its trading day is filled in.
    if (!PumpMessagesUntil([&] { return panel.AccountCount() == 1 && panel.m_arrAccount[0].tradingDay != 0; }, kWaitMs))
      return nullptr;
    return frame;
  }

  // The day chart of a DCE futures contract in the active pane, its quote come; the key.
  bool ChartOfDceContract(CMainFrame* frame, ST_ContractKey* key) {
    for (int i = 0; i < g_nQhCodes; ++i) {
      // The code and contract tables share one index. The market is compared with the character
      // '1', not the number 1, and options are passed over.
      if (g_pQhCodes[i].market != '1' || (g_pQhContracts[i].kindFlags & QH_KIND_OPTION)) continue;
      std::memset(key, 0, sizeof *key);
      // Seven bytes are the market and the six-byte code. The index is not among them and is set
      // on its own; the rest of the key stays zero from the memset.
      std::memcpy(key, &g_pQhCodes[i], 7);
      key->index = static_cast<int16_t>(i);
      AddSubscription(*key);
      frame->PostMessage(UM_ACTION, ACT_RESUBSCRIBE_SEND, 0);
      // The resubscription was only posted, so it runs inside this pump. Each check pushes quotes
      // again until the contract has both a stamp and a bid, which the order test compares with
      // the price. A timeout gives up at once and tries no later contract.
      if (!PumpMessagesUntil([&] {
            service_->PushOnce();
            return g_pQhHq[i].stamp != 0 && g_pQhHq[i].Word(HQ_WORD_BID) != 0;
          }, kWaitMs))
        return false;
      ST_PageDesc desc = FreshPageDesc();
      desc.type = PAGE_QH_KLINE;
      desc.key = *key;
      desc.param = 12;
      return frame->GoToPage(&desc) == 1;
    }
    return false;
  }

  std::unique_ptr<sim::SimGateway> gateway_;
};

}  // namespace

TEST_F(QuickOrderBarInFrame, TheOptionShowsTheBarAndTheMenuEntryTogglesItAndIsWrittenAtClose) {
  WriteWorkingFolder("KsxdBar=1\r\n");
  // The trade menu comes with the menus Menu.Cfg builds.
  CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg"});
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(IsWindow(frame->m_wndQuickOrderBar.GetSafeHwnd()));
  EXPECT_TRUE(frame->m_wndQuickOrderBar.IsBarVisible());
  // Updates the menu before reading it, so the flags show the bar's present state and not that of
  // an earlier update.
  auto state = [frame] {
    frame->UpdateMenuBarNow();
    return frame->GetMenu()->GetMenuState(ID_QUICK_ORDER_BAR_TOGGLE, MF_BYCOMMAND);
  };
  // GetMenuState gives all ones for a missing item, which would read as both grey and checked, so
  // presence is settled before the flags are tested.
  ASSERT_NE(state(), 0xFFFFFFFFu) << "启用闪电手 is on the trade menu";
  EXPECT_EQ(state() & (MF_GRAYED | MF_CHECKED), MF_CHECKED);

  frame->SendMessage(WM_COMMAND, ID_QUICK_ORDER_BAR_TOGGLE, 0);
  EXPECT_FALSE(frame->m_wndQuickOrderBar.IsBarVisible());
  EXPECT_EQ(state() & (MF_GRAYED | MF_CHECKED), 0u);
  // Two more toggles show the bar and hide it again, so it is hidden at close and the option goes
  // from 1 to 0.
  frame->SendMessage(WM_COMMAND, ID_QUICK_ORDER_BAR_TOGGLE, 0);
  frame->SendMessage(WM_COMMAND, ID_QUICK_ORDER_BAR_TOGGLE, 0);
  CloseMainFrame();
  EXPECT_NE(ReadFile("viDadevi.cfg").find("KsxdBar=0"), std::string::npos);
}

// Without the option nobody sees the bar, so it is made by the first 启用闪电手, docked at the top;
// until then an order takes the bar's defaults.
TEST_F(QuickOrderBarInFrame, WithoutTheOptionTheBarIsMadeWhenTheMenuEntryFirstShowsIt) {
  WriteWorkingFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(IsWindow(frame->m_wndQuickOrderBar.GetSafeHwnd()));
  ASSERT_NE(g_orderEntryHooks.quickOrderChoices, nullptr);
  // Each variable starts at a value the hook must change, so an untouched output would fail the
  // checks below.
  bool extremePrice = true, hedge = true;
  int offset = -1;
  g_orderEntryHooks.quickOrderChoices(&extremePrice, &offset, &hedge);
  EXPECT_FALSE(extremePrice || hedge);
  EXPECT_EQ(offset, 0);

  frame->SendMessage(WM_COMMAND, ID_QUICK_ORDER_BAR_TOGGLE, 0);
  ASSERT_TRUE(IsWindow(frame->m_wndQuickOrderBar.GetSafeHwnd()));
  EXPECT_TRUE(frame->m_wndQuickOrderBar.IsBarVisible());
  EXPECT_EQ(frame->m_wndQuickOrderBar.GetDockSide(), static_cast<DWORD>(CBRS_ALIGN_TOP));
  // The same handle after hiding and showing proves that the window is kept and not made again.
  const HWND made = frame->m_wndQuickOrderBar.GetSafeHwnd();
  frame->SendMessage(WM_COMMAND, ID_QUICK_ORDER_BAR_TOGGLE, 0);
  EXPECT_FALSE(frame->m_wndQuickOrderBar.IsBarVisible());
  frame->SendMessage(WM_COMMAND, ID_QUICK_ORDER_BAR_TOGGLE, 0);
  EXPECT_TRUE(frame->m_wndQuickOrderBar.IsBarVisible());
  EXPECT_EQ(frame->m_wndQuickOrderBar.GetSafeHwnd(), made) << "made once";
}

// The up arrow (a negative delta, as on Windows) adds, the down arrow takes away and stops at 0;
// the step controls and their texts step the quantity that last had the focus.
TEST_F(QuickOrderBarInFrame, TheUpDownControlsAndTheStepTextsStepTheQuantities) {
  WriteWorkingFolder("KsxdBar=1\r\n");
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  CQuickOrderBar& bar = frame->m_wndQuickOrderBar;
  bar.SetDlgItemText(static_cast<int>(IDC_QO_QTY_FIRST + 5), "");
  Spin(bar, IDC_QO_STEP_SPIN_FIRST, -1);
  EXPECT_EQ(Qty(bar, 5), "") << "no quantity had the focus";
  // The rows run in order, each starting from the quantity the last one left. The empty text
  // counts as 0, so the first row gives 1. Using quantity 5's own up-down makes it the focused
  // one, and the step controls then act on it in steps of 5, 20 and 50: 0+5=5, 5+50=55, 55-20=35,
  // 35+20=55, 55+50=105. Going down by 50 gives 55, then 5, then 0 rather than -45.
  const struct {
    UINT id;      // the control: an up-down, or a step text clicked (delta 0)
    int delta;
    const char* after;
  } steps[] = {{IDC_QO_SPIN_FIRST + 5, -1, "1"},     {IDC_QO_SPIN_FIRST + 5, 1, "0"},
               {IDC_QO_SPIN_FIRST + 5, 1, "0"},      {IDC_QO_SPIN_FIRST + 5, 0, "0"},
               {IDC_QO_STEP_SPIN_FIRST, -1, "5"},    {IDC_QO_STEP_SPIN_FIRST + 2, -1, "55"},
               {IDC_QO_STEP_SPIN_FIRST + 1, 1, "35"}, {IDC_QO_STEP_TEXT_FIRST + 1, 0, "55"},
               {IDC_QO_STEP_TEXT_FIRST + 2, 0, "105"}, {IDC_QO_STEP_SPIN_FIRST + 2, 1, "55"},
               {IDC_QO_STEP_SPIN_FIRST + 2, 1, "5"}, {IDC_QO_STEP_SPIN_FIRST + 2, 1, "0"}};
  for (const auto& s : steps) {
    // A step text has no up-down notification; its click arrives as a command and always adds, so
    // the row's delta is not used.
    if (s.id >= IDC_QO_STEP_TEXT_FIRST && s.id < IDC_QO_STEP_TEXT_FIRST + QO_STEPS)
      bar.SendMessage(WM_COMMAND, MAKEWPARAM(s.id, STN_CLICKED), 0);
    else
      Spin(bar, s.id, s.delta);
    EXPECT_EQ(Qty(bar, 5), s.after) << s.id << " " << s.delta;
  }
  EXPECT_EQ(Qty(bar, 0), "1") << "the other quantities keep theirs";
  bar.SetDlgItemText(static_cast<int>(IDC_QO_QTY_FIRST + 1), "-7");
  // Stepping from -7 itself would give -6; the 1 shows that the step started from 0.
  Spin(bar, IDC_QO_SPIN_FIRST + 1, -1);
  EXPECT_EQ(Qty(bar, 1), "1") << "a negative quantity counts as 0";
}

// 卖平 with 3 hands on a futures chart: the order window sells 3 to close at the best bid; 买今 with
// "保值" and "最高/低价抢单" buys to close today as a hedge at the day's high.
TEST_F(QuickOrderBarInFrame, AButtonHandsTheChartsContractSideKindAndQuantityToTheOrderWindow) {
  CMainFrame* frame = OpenAndLogIn("KsxdBar=1\r\n");
  ASSERT_NE(frame, nullptr);
  CQuickOrderBar& bar = frame->m_wndQuickOrderBar;
  CTradeBar& panel = frame->m_wndTradeBar;

  std::vector<std::string> told;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kMessageBox) told.push_back(static_cast<const char*>(r.text));
    return IDOK;
  });
  // The refusal is tested before any chart is opened, so the message can only concern the
  // quantity, and no order window may appear.
  bar.SetDlgItemText(static_cast<int>(IDC_QO_QTY_FIRST + 5), "0");
  bar.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_QO_BUTTON_FIRST + 5, BN_CLICKED), 0);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "请先输入下单手数!");
  EXPECT_EQ(panel.OrderDlg(), nullptr);

  ST_ContractKey key;
  ASSERT_TRUE(ChartOfDceContract(frame, &key));
  bar.SetDlgItemText(static_cast<int>(IDC_QO_QTY_FIRST + 5), "3");
  bar.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_QO_BUTTON_FIRST + 5, BN_CLICKED), 0);
  CDlgOrder* dlg = panel.OrderDlg();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(+dlg->m_nDirection, 1);
  EXPECT_EQ(dlg->m_nOffset, 1);
  // The value is 1 with the hedge box clear and 0 with it ticked, as the second order shows, so it
  // must not be read as a yes/no flag.
  EXPECT_EQ(+dlg->m_nHedge, 1);
  CString qty, price;
  dlg->GetDlgItemText(static_cast<int>(IDC_ORD_QTY), qty);
  EXPECT_EQ(qty, "3");
  // Quote words are whole numbers scaled by the contract's decimals; dividing by this gives the
  // price as the order window shows it.
  const int32_t divisor = GetPriceDivisor(g_pQhContracts[key.index].decimals);
  dlg->GetDlgItemText(static_cast<int>(IDC_ORD_PRICE), price);
  EXPECT_DOUBLE_EQ(std::atof(price), static_cast<double>(g_pQhHq[key.index].Word(HQ_WORD_BID)) / divisor);
  EXPECT_EQ(std::string(static_cast<const char*>(dlg->m_strContract)),
            std::string(g_pQhContracts[key.index].instrumentId, strnlen(g_pQhContracts[key.index].instrumentId, QH_INSTRUMENT_LEN)));
  dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
  // The first window must be gone before the next click, or the checks below could read the old
  // order.
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel.OrderDlg() == nullptr; }, kWaitMs));

  bar.CheckDlgButton(IDC_QO_HEDGE, 1);
  bar.CheckDlgButton(IDC_QO_GRAB, 1);
  // The market keeps trading: the day's high can only rise between the click and the check.
  const int32_t highBefore = g_pQhHq[key.index].Word(HQ_WORD_HIGH);
  // Button 2's quantity is left as the bar made it, so the window opens only if that initial text
  // passes the quantity check.
  bar.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_QO_BUTTON_FIRST + 2, BN_CLICKED), 0);
  dlg = panel.OrderDlg();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(+dlg->m_nDirection, 0);
  EXPECT_EQ(dlg->m_nOffset, 2);
  EXPECT_EQ(+dlg->m_nHedge, 0);
  dlg->GetDlgItemText(static_cast<int>(IDC_ORD_PRICE), price);
  EXPECT_GE(std::atof(price), static_cast<double>(highBefore) / divisor) << "the day's high";
  EXPECT_LE(std::atof(price), static_cast<double>(g_pQhHq[key.index].Word(HQ_WORD_HIGH)) / divisor) << "the day's high";
}

// 帮助's pages open in the browser from the profile's [Help] addresses: only web addresses, and an
// entry without one is grey; Ctrl+Alt+Shift+End's command shows the build text.
TEST_F(QuickOrderBarInFrame, TheHelpPagesOpenTheirWebAddressesAndAreGreyWithoutOne) {
  WriteWorkingFolder();
  // Two entries are web addresses; the other two, a file address and a bare file name, must count
  // as having none. The section is appended before the frame opens.
  WriteFile(kTestProfile, ReadFile(kTestProfile) + "[Help]\r\nOptionGuide=https://help.example.test/option\r\n"
                                                   "WebSite=file:///etc/passwd\r\nInfoHelp=help.html\r\n"
                                                   "TradeHelp=http://help.example.test/trade\r\n");
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  std::vector<std::string> opened;
  // The sink takes the place of the shell, so no browser starts, and records whether the target
  // was opened as a web address.
  SetShellOpenSink([&](ShellOpenKind kind, const std::string& target) {
    opened.push_back((kind == ShellOpenKind::kUrl ? "url " : "other ") + target);
    return true;
  });
  const UINT help = MenuCommandOf(frame, {"帮助", "期权操作简要说明"});
  ASSERT_EQ(help, ID_HELP_PAGE_FIRST);
  frame->UpdateMenuBarNow();
  const struct {
    UINT id;
    bool enabled;
    const char* opens;
  } pages[] = {{ID_HELP_PAGE_FIRST, true, "url https://help.example.test/option"},
               {ID_HELP_PAGE_FIRST + 1, false, nullptr},
               {ID_HELP_PAGE_FIRST + 2, false, nullptr},
               {ID_HELP_PAGE_FIRST + 3, true, "url http://help.example.test/trade"},
               {ID_HELP_PAGE_LAST, false, nullptr}};
  for (const auto& p : pages) {
    EXPECT_EQ((frame->GetMenu()->GetMenuState(p.id, MF_BYCOMMAND) & MF_GRAYED) == 0, p.enabled) << p.id;
    opened.clear();
    // The command is sent for grey entries too. This goes round the menu, so it shows that the
    // command itself opens nothing without a usable address.
    frame->SendMessage(WM_COMMAND, p.id, 0);
    if (p.opens == nullptr) {
      EXPECT_TRUE(opened.empty()) << p.id;
    } else {
      ASSERT_EQ(opened.size(), 1u) << p.id;
      EXPECT_EQ(opened[0], p.opens);
    }
  }
  // The sink refers to the local list of opened targets, so it must be removed before the test
  // returns.
  SetShellOpenSink(nullptr);

  asked_.clear();
  frame->SendMessage(WM_COMMAND, ID_BUILD_TEXT, 0);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].text, "Shuohe 421 build 20261227");
}
