// The trade panel in the real frame over the simulator: the trading entry docks it at the bottom,
// its tabs switch with their buttons, the splitter drags, the message line shows the newest ring
// entry in its colour, the frame answers the panel's requests, and close and reopen keep its state.
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/messages.h"
#include "core/trade_link_state.h"
#include "frame/frame_trade.h"
#include "frame/main_frame.h"
#include "pages/base_page_view.h"
#include "platform/afx/profile.h"
#include "platform/ui/beep.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd_p.h"
#include "res/order_ids.h"
#include "res/trade_bar_ids.h"
#include "res/trade_ids.h"
#include "terminal_fixture.h"
#include "trade/session/exchange_status.h"
#include "trade/ui/dlg_order_list.h"
#include "trade/ui/quote_refresh.h"
#include "trade/ui/trade_notify.h"
#include "trade/ui/ta_base_cfg.h"

namespace {

// Frequency and duration of the beeps since SetUp or the last clear. It stands at namespace scope
// so that the sink, a lambda without captures, can reach it.
std::vector<std::pair<DWORD, DWORD>> g_beeps;

// One broker and one trade server, which is what the panel needs to fill its tabs.
// WriteWorkingFolder writes a DiDerav.ini with the [System] section alone, so the tests write this
// text after it.
const char kTradeIni[] =
    "[System]\r\nOnekeyHot=123479\r\n"
    "[TradeBroke]\r\n模拟期货=21 0001 ignored 0\r\n"
    "[TradeServers]\r\n模拟网关=1 127.0.0.1 7701 HELLO1 HELLO2\r\n";

class TradePanel : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    g_beeps.clear();
    SetBeepSink([](DWORD f, DWORD d) { g_beeps.emplace_back(f, d); });
  }
  // The frame closes while the beep sink, the answerer and the server are still in place, since
  // closing can still ask questions or make sounds. g_bSoundOff is a global that outlives the
  // fixture, so it goes back to 0 for the next test.
  void TearDown() override {
    CloseMainFrame();
    SetBeepSink(nullptr);
    g_bSoundOff = 0;
    TerminalFixture::TearDown();
  }

  // The frame logged in to the simulator with its stock data and the panel made by the entry; the
  // login box it asks is cancelled and the panel shown as a login would show it.
  CTradeBar* OpenPanel() {
    CMainFrame* frame = OpenDocument();
    return frame != nullptr ? ShowPanel(frame) : nullptr;
  }
  // Waits for the stock data, sends the trading entry, waits for its login box and then shows the
  // panel by message. Returns nullptr when the data, the window or the login box does not come, so
  // callers check the result before using the bar.
  CTradeBar* ShowPanel(CMainFrame* frame) {
    if (!PumpMessagesUntil([frame] { return !frame->Session().m_init.m_bNoZqData; }, kWaitMs)) return nullptr;
    // Set before the command, because the answerer reads it at the moment the login box opens. It
    // stays IDCANCEL for later dialogs of the same test.
    dialogAnswer_ = IDCANCEL;
    // asked_ keeps growing when a test opens the frame twice, so the wait below looks for one
    // login box more than before. An old one would otherwise end it at once.
    const size_t logins = LoginBoxes();
    frame->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
    CTradeBar& bar = frame->m_wndTradeBar;
    if (!IsWindow(bar.GetSafeHwnd())) return nullptr;
    if (!PumpMessagesUntil([&] { return LoginBoxes() > logins; }, kWaitMs)) return nullptr;
    // The cancelled login leaves the panel unshown; this message does what a successful login
    // would do, and the pump lets the resulting layout settle.
    frame->SendMessage(UM_ACTION, ACT_TRADEBAR, 1);
    PumpMessages();
    return &bar;
  }
  size_t LoginBoxes() const {
    size_t n = 0;
    for (const Asked& a : asked_) n += a.kind == AnswerKind::kDialog && a.dialogId == IDD_TRADE_LOGIN ? 1 : 0;
    return n;
  }
  void WriteTradeFolder() {
    WriteWorkingFolder();
    WriteFile("DiDerav.ini", kTradeIni);
    // The folder in which the message ring is saved. Tests about a missing or blocked ring file
    // leave this helper out and prepare the folder themselves.
    std::filesystem::create_directories(dir_ + "DiDerav2");
  }
  static CString Caption(CTradeBar& bar, UINT id) {
    CString text;
    bar.GetDlgItemText(static_cast<int>(id), text);
    return text;
  }
  static bool Shown(CTradeBar& bar, UINT id) { return bar.GetDlgItem(static_cast<int>(id))->IsWindowVisible() != FALSE; }
  // Sends straight to the panel in its client coordinates. As in real mouse messages, the left
  // button counts as held during a press or a move and no longer on the release.
  static void Mouse(CTradeBar& bar, UINT message, int x, int y) {
    bar.SendMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
  }
};

TEST_F(TradePanel, TheEntryDocksThePanelAtTheBottomAndTogglesIt) {
  WriteTradeFolder();
  CTradeBar* bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  CMainFrame* frame = g_pMainFrame;
  CString menu;
  EXPECT_GT(frame->GetMenu()->GetMenuString(ID_TRADE_PANEL, menu, MF_BYCOMMAND), 0);
  EXPECT_EQ(menu, "朔禾vez");

  EXPECT_EQ(bar->GetDockSide(), CBRS_ALIGN_BOTTOM);
  EXPECT_TRUE(bar->IsBarVisible());
  EXPECT_EQ(g_bTradeBarReady, 1);
  EXPECT_EQ(bar->m_tabList.GetItemCount(), TRADE_TABS);
  EXPECT_EQ(g_nTradeTab, TRADE_TAB_FUNDS);
  EXPECT_EQ(bar->m_nBrokerCount, 1);
  // The docked height is reached through queued layout work, so it is waited for before the two
  // rectangles are compared.
  ASSERT_TRUE(PumpMessagesUntil([bar] {
    CRect r;
    bar->GetClientRect(&r);
    return r.Height() == TRADE_BAR_DEFAULT_HEIGHT;
  }, kWaitMs));
  // Below the pane area: the bar's top is under the view's bottom.
  CRect barRect, viewRect;
  // Both rectangles are in screen coordinates, so they can be compared although the windows have
  // different parents.
  bar->GetWindowRect(&barRect);
  frame->GetPageView(0)->GetWindowRect(&viewRect);
  EXPECT_GE(barRect.top, viewRect.bottom);

  frame->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
  EXPECT_FALSE(bar->IsBarVisible());
  // Cleared first, so that the 1 expected below can come only from the focus request and not from
  // the earlier steps.
  g_bTradeBarActive = 0;
  frame->SendMessage(UM_ACTION, ACT_TRADEBAR, ACT_TRADEBAR_FOCUS);
  EXPECT_TRUE(bar->IsBarVisible());
  EXPECT_EQ(g_bTradeBarActive, 1);

  // Tab on the frame hands the keyboard to the panel; a page taking the focus takes it back.
  g_bTradeBarActive = 0;
  frame->SendMessage(WM_CHAR, VK_TAB, 0);
  EXPECT_EQ(g_bTradeBarActive, 1);
  ASSERT_NE(g_pagePaneHooks.pageTookFocus, nullptr);
  g_pagePaneHooks.pageTookFocus();
  EXPECT_EQ(g_bTradeBarActive, 0);

  // A hidden panel without accounts is not shown: it asks for a login, which would show it.
  frame->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
  // The login box that OpenPanel cancelled is already counted, so the wait has to see a further
  // one. The panel must still be hidden after that box is cancelled too.
  const size_t logins = LoginBoxes();
  frame->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return LoginBoxes() > logins; }, kWaitMs));
  EXPECT_FALSE(bar->IsBarVisible());
  frame->SendMessage(UM_ACTION, ACT_TRADEBAR, 1);
  bar->DockAt(CBRS_FLOATING);
  EXPECT_EQ(bar->GetDockSide(), CBRS_FLOATING);
  bar->DockAt(CBRS_ALIGN_TOP);
  EXPECT_EQ(bar->GetDockSide(), CBRS_ALIGN_TOP);
}

// The panel takes its height from the pane area: the rows keep their shares, and a small bottom
// row (a K-line below a report) keeps a usable height instead of being pressed to nothing.
TEST_F(TradePanel, DockingThePanelKeepsTheRowsSharesOfThePaneArea) {
  WriteTradeFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  frame->MoveWindow(CRect(0, 0, 800, 600), TRUE);
  CNestSplitWnd* leaf = frame->m_pRootSplit->GetChild(0);
  CRect r;
  leaf->GetClientRect(&r);
  // Pressing on the last pixel row of the leaf and releasing 240 pixels higher splits the leaf in
  // two. The new lower row gets roughly those 240 pixels, hence the check for more than 200.
  leaf->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.Width() / 2, r.bottom - 1));
  leaf->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.Width() / 2, r.bottom - 1 - 240));
  // Child 0 is fetched again: after the split it is the window holding the two rows, no longer the
  // leaf that was dragged.
  CNestSplitWnd* rows = frame->m_pRootSplit->GetChild(0);
  ASSERT_EQ(rows->GetRowCount(), 2);
  auto heights = [rows] {
    int upper = 0, lower = 0, min = 0;
    rows->GetRowInfo(0, upper, min);
    rows->GetRowInfo(1, lower, min);
    return std::make_pair(upper, lower);
  };
  const auto [upper, lower] = heights();
  ASSERT_GT(lower, 200);
  CTradeBar* bar = ShowPanel(frame);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([bar] {
    CRect c;
    bar->GetClientRect(&c);
    return c.Height() == TRADE_BAR_DEFAULT_HEIGHT;
  }, kWaitMs));
  PumpMessages();
  const auto [docked, dockedLower] = heights();
  // Without this check the comparison of shares below would also pass if the panel had taken no
  // room at all.
  ASSERT_LT(docked + dockedLower, upper + lower) << "the panel took its height from the pane area";
  // Shares are compared, not pixels. With rows of 260 and 240 the lower one has 0.48 of the area;
  // if the panel leaves 250 in all, the lower row should be about 120 high. The tolerance absorbs
  // whole-pixel rounding.
  EXPECT_NEAR(static_cast<double>(dockedLower) / (docked + dockedLower), static_cast<double>(lower) / (upper + lower), 0.01);

  // Hidden again, the rows take their room back in the same shares.
  frame->SendMessage(UM_ACTION, ACT_TRADEBAR, 0);
  PumpMessages();
  const auto [back, backLower] = heights();
  // The total must come back exactly, while the lower row may be off by up to two pixels from
  // rounding in the shrink and the growth.
  EXPECT_EQ(back + backLower, upper + lower);
  EXPECT_NEAR(backLower, lower, 2);

  // A thin bottom row keeps a usable height while the panel is docked.
  int current = 0, min = 0;
  rows->GetRowInfo(0, current, min);
  // Leaves about 90 pixels for the lower row. Keeping its share strictly would press it lower when
  // the panel docks, for instance to 45 if the area halves, so the 80 expected below shows that a
  // minimum height wins over the share.
  rows->SetRowInfo(0, upper + lower - 90, min);
  rows->RecalcLayout();
  frame->SendMessage(UM_ACTION, ACT_TRADEBAR, 1);
  PumpMessages();
  const auto [thinUpper, thinLower] = heights();
  EXPECT_GE(thinLower, 80);
  EXPECT_GT(thinUpper, thinLower);
}

// The login box belongs to the frame, not to the panel docking below it: it opens centred on the
// frame and inside the screen's available area, never above the menu bar.
TEST_F(TradePanel, TheLoginBoxOpensCentredOnTheFrameInsideTheScreen) {
  WriteTradeFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  frame->MoveWindow(CRect(0, 0, 800, 600), TRUE);
  ASSERT_NE(ShowPanel(frame), nullptr);
  const Asked* login = nullptr;
  // Keeps the last login box asked for. The pointer leads into asked_, so it holds only as long as
  // no further question is recorded.
  for (const Asked& a : asked_) login = a.dialogId == IDD_TRADE_LOGIN ? &a : login;
  ASSERT_NE(login, nullptr);
  CRect frameRect;
  frame->GetWindowRect(&frameRect);
  // One pixel of tolerance, as halving an odd width or height rounds.
  EXPECT_NEAR(login->place.CenterPoint().x, frameRect.CenterPoint().x, 1);
  EXPECT_NEAR(login->place.CenterPoint().y, frameRect.CenterPoint().y, 1);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(area.contains(QRect(login->place.left, login->place.top, login->place.Width(), login->place.Height())));
}

// A screen saved while the panel takes room would not be the one the user works in: the exit
// dialog offers its save choice only while the panel is hidden.
TEST_F(TradePanel, TheExitDialogOffersNoScreenSaveWhileThePanelShows) {
  WriteTradeFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  frame->MoveWindow(CRect(0, 0, 800, 600), TRUE);
  CNestSplitWnd* leaf = frame->m_pRootSplit->GetChild(0);
  CRect r;
  leaf->GetClientRect(&r);
  leaf->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.Width() / 2, r.bottom - 1));
  leaf->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.Width() / 2, r.bottom - 1 - 200));
  ASSERT_NE(ShowPanel(frame), nullptr);
  std::vector<bool> saveShown;
  CString question;
  // Takes the place of the fixture's answerer, so asked_ records nothing from here on. It cancels
  // whatever is asked, which keeps the frame open for the second close, and notes for the exit
  // dialog whether the save choice is visible.
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kDialog || r.dialog->m_nIDTemplate != IDD_EXIT) return IDCANCEL;
    // IsWindowVisible on a control is true only when its parents are shown as well, so the dialog
    // has to be shown before the control is asked.
    r.dialog->ShowWindow(SW_SHOW);
    saveShown.push_back(r.dialog->GetDlgItem(IDC_EXIT_SAVE)->IsWindowVisible() != FALSE);
    r.dialog->GetDlgItemText(IDC_EXIT_QUESTION, question);
    return IDCANCEL;
  });
  frame->SendMessage(WM_CLOSE);
  frame->SendMessage(UM_ACTION, ACT_TRADEBAR, 0);
  frame->SendMessage(WM_CLOSE);
  // The answerer above refers to locals of this test, so it is replaced before they go out of
  // scope; TearDown still closes the frame afterwards.
  SetAnswerer([](const AnswerRequest&) { return IDOK; });
  // The first close came with the panel showing and offered no save, the second came after it was
  // hidden and did. Exactly two entries also show that each close asked once.
  EXPECT_EQ(saveShown, (std::vector<bool>{false, true}));
  EXPECT_EQ(question, "您确定要退出系统吗?");
  EXPECT_EQ(g_pMainFrame, frame) << "cancelled twice";
}

TEST_F(TradePanel, WithoutUsableTradeSettingsThePanelSaysSo) {
  struct Case {
    const char* ini;  // NULL: no DiDerav.ini
    const char* message;
    bool window;
  };
  // Without the file the entry creates no window. With a file that lacks the trade sections the
  // window exists but stays uninitialised.
  const Case cases[] = {
      {nullptr, "您不能使用 朔禾vez,  请与期货公司联系", false},
      {"[System]\r\nOnekeyHot=123479\r\n", "Error in DiDerav.ini", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    WriteTradeFolder();
    if (c.ini == nullptr) {
      std::filesystem::remove(dir_ + "DiDerav.ini");
    } else {
      WriteFile("DiDerav.ini", c.ini);
    }
    // Both rounds share one fixture, so questions from the previous round would otherwise satisfy
    // the search for the message.
    asked_.clear();
    CMainFrame* frame = OpenDocument();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(PumpMessagesUntil([frame] { return !frame->Session().m_init.m_bNoZqData; }, kWaitMs));
    frame->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
    ASSERT_TRUE(PumpMessagesUntil([&] {
      for (const Asked& a : asked_)
        if (a.text == c.message) return true;
      return false;
    }, kWaitMs));
    CTradeBar& bar = frame->m_wndTradeBar;
    EXPECT_EQ(IsWindow(bar.GetSafeHwnd()) != FALSE, c.window);
    if (c.window) {
      // No tabs and no timer: the panel waits for settings it can use.
      EXPECT_EQ(bar.m_tabList.GetItemCount(), 0);
      EXPECT_FALSE(bar.m_bInitialised);
    }
    CloseMainFrame();
  }
}

TEST_F(TradePanel, TabsSwitchTheirButtonsAndLists) {
  struct Case {
    int tab;
    const char* first;  // NULL: hidden
    const char* refresh;
    const char* third;
    const char* fourth;
    bool query, orders, oneClickBox;
    uint8_t grey;  // of the four buttons, bit 0 the first; grey until their own dialogs come
  };
  // Tab 0 stands last on purpose: the panel opens on it, and selecting the tab already shown does
  // nothing, so it has to be left before its row can test a real switch.
  const Case cases[] = {
      {1, "平仓", "刷新", nullptr, nullptr, true, false, false, 0},
      {2, "全撤", "刷新", nullptr, nullptr, false, true, true, 0},
      {3, nullptr, "刷新", nullptr, nullptr, true, false, false, 0},
      {4, "全撤", "刷新", nullptr, nullptr, true, true, true, 0},
      {5, "修改", "撤销", "市价平", "手动平", true, false, false, 0},
      {6, "发送", "撤销", nullptr, nullptr, true, false, false, 0},
      {7, "修改", "撤销", "套利", nullptr, true, false, false, 0},
      {0, "多帐户", "刷新", "转帐", "退出", true, false, false, 0x4},
  };
  WriteTradeFolder();
  CTradeBar* bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    // As a click on the tab does: the selection moves, then the panel hears TCN_SELCHANGE.
    bar->m_tabList.SetCurSel(c.tab);
    // SetCurSel moves the selection without notifying the parent, so the notification a click
    // would produce is sent by hand.
    NMHDR hdr{bar->m_tabList.GetSafeHwnd(), IDC_TB_TABS, TCN_SELCHANGE};
    bar->SendMessage(WM_NOTIFY, IDC_TB_TABS, reinterpret_cast<LPARAM>(&hdr));
    EXPECT_EQ(g_nTradeTab, c.tab);
    const std::pair<UINT, const char*> buttons[] = {{IDC_TB_FIRST_BUTTON, c.first},
                                                    {IDC_TB_REFRESH, c.refresh},
                                                    {IDC_TB_THIRD_BUTTON, c.third},
                                                    {IDC_TB_FOURTH_BUTTON, c.fourth}};
    for (int b = 0; b < 4; ++b) {
      const auto& [id, caption] = buttons[b];
      EXPECT_EQ(Shown(*bar, id), caption != nullptr) << id;
      if (caption != nullptr) {
        EXPECT_EQ(Caption(*bar, id), caption) << id;
        // Bit b of grey belongs to button b. For tab 0 the mask 0x4 shifted right by 2 gives 1, so
        // the third button is disabled; shifts of 0, 1 and 3 give an even number and those buttons
        // are enabled.
        EXPECT_EQ(bar->GetDlgItem(static_cast<int>(id))->IsWindowEnabled() == FALSE, ((c.grey >> b) & 1) != 0) << id;
      }
    }
    EXPECT_EQ(bar->QueryList().visible, c.query);
    EXPECT_EQ(bar->OrderList().visible, c.orders);
    EXPECT_EQ(Shown(*bar, IDC_TB_ONECLICK), c.oneClickBox);
  }
  // The tab already shown changes nothing, nor does one past the last.
  bar->SetDlgItemText(IDC_TB_FIRST_BUTTON, "x");
  bar->SelectTab(TRADE_TAB_FUNDS);
  bar->SelectTab(TRADE_TABS);
  EXPECT_EQ(Caption(*bar, IDC_TB_FIRST_BUTTON), "x");
  EXPECT_EQ(g_nTradeTab, TRADE_TAB_FUNDS);
}

TEST_F(TradePanel, TheSplitterDragsAndANearEdgeReleaseKeepsIt) {
  WriteTradeFolder();
  CTradeBar* bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  bar->SelectTab(TRADE_TAB_LISTS);
  CRect client;
  bar->GetClientRect(&client);
  const int left = TradeBarLeft(true);
  // The splitter works on the client width less 10 pixels, and the ratio is a share of that. With
  // 800 pixels 790 are usable, and the starting ratio of 0.5 truncates to a split at 395.
  const int usable = client.Width() - 10;
  ASSERT_GT(usable, 400);
  EXPECT_EQ(bar->m_nSplitX, static_cast<int>(usable * 0.5));
  // m_nSplitX counts from the left edge of the lists, not of the panel, so left is added to get a
  // client coordinate; one more pixel lands inside the gap.
  int gap = left + bar->m_nSplitX + 1;
  Mouse(*bar, WM_LBUTTONDOWN, gap, 100);
  EXPECT_EQ(bar->m_nDragMode, 1);
  EXPECT_EQ(CWnd::GetCapture(), bar);
  Mouse(*bar, WM_MOUSEMOVE, 250, 100);
  Mouse(*bar, WM_LBUTTONUP, 250, 100);
  EXPECT_EQ(bar->m_nDragMode, 0);
  // The release at 250 becomes the split, again counted from the left edge of the lists. The order
  // list then starts one gap width further right.
  EXPECT_EQ(bar->m_nSplitX, 250 - left);
  EXPECT_DOUBLE_EQ(bar->m_dSplitRatio, static_cast<double>(250 - left) / usable);
  EXPECT_EQ(bar->OrderList().rect.left, left + (250 - left) + TRADE_SPLIT_GAP);

  gap = left + bar->m_nSplitX + 1;
  Mouse(*bar, WM_LBUTTONDOWN, gap, 100);
  // Released at 40, too close to the edge to leave a usable list, so the drag is dropped and the
  // split from the first drag stays.
  Mouse(*bar, WM_LBUTTONUP, 40, 100);
  EXPECT_EQ(bar->m_nSplitX, 250 - left);
  // Away from the gap nothing is dragged.
  Mouse(*bar, WM_LBUTTONDOWN, gap + 40, 100);
  EXPECT_EQ(bar->m_nDragMode, 0);
}

TEST_F(TradePanel, AnExchangesNewStateIsToldInBlueWithABeep) {
  WriteTradeFolder();
  CTradeBar* bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  // The states are process-wide and a change is what gets reported, so they are reset to make the
  // status below new, and again at the end for the tests that follow.
  ResetExchangeStates();
  g_beeps.clear();
  OnExchangeStatus(1, EXCHANGE_TRADING, EXCHANGE_BY_BACKEND);
  CString line;
  ASSERT_TRUE(PumpMessagesUntil([&] {
    bar->m_richMsg.GetWindowText(line);
    // The text and the beep are both part of the condition, as one may arrive some messages before
    // the other.
    return line.Find("大商所 节开盘") >= 0 && !g_beeps.empty();
  }, kWaitMs));
  EXPECT_EQ(bar->m_richMsg.GetCharColor(12), TRADE_MSG_COLOR_BLUE);
  ResetExchangeStates();
}

TEST_F(TradePanel, TheMessageLineShowsTheNewestRingEntryInItsColour) {
  WriteTradeFolder();
  CTradeBar* bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  // Compares the end of the line, because other text stands in front of the message. Both strlen
  // and CString count chars, so multi-byte text is cut at the right place.
  auto lineEndsWith = [bar](const char* text) {
    CString line;
    bar->m_richMsg.GetWindowText(line);
    return line.GetLength() >= 12 && line.Right(static_cast<int>(std::strlen(text))) == text;
  };
  bar->Ring().AddMessage("交易登录成功", TRADE_MSG_BLUE, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return lineEndsWith("交易登录成功"); }, kWaitMs));
  EXPECT_EQ(bar->m_richMsg.GetCharColor(12), TRADE_MSG_COLOR_BLUE);
  // The last argument of AddMessage asks for the sound: 0 here stays silent, while the 1 in the
  // next call must beep.
  EXPECT_TRUE(g_beeps.empty());

  bar->Ring().AddMessage("密码错误", TRADE_MSG_RED, 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return lineEndsWith("密码错误") && !g_beeps.empty(); }, kWaitMs));
  EXPECT_EQ(bar->m_richMsg.GetCharColor(12), TRADE_MSG_COLOR_RED);
  EXPECT_EQ(g_beeps[0], std::make_pair(DWORD{330}, DWORD{100}));

  const std::string summary = static_cast<const char*>(bar->MessageSummary());
  // The newest entry comes first in the summary, so the later message must be found at the smaller
  // position.
  EXPECT_LT(summary.find("密码错误"), summary.find("交易登录成功"));

  // With sound off the frame does not beep for the panel.
  g_bSoundOff = 1;
  g_beeps.clear();
  bar->Ring().AddMessage("第三条", TRADE_MSG_RED, 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return lineEndsWith("第三条"); }, kWaitMs));
  // The line can change before a beep would be handled, so the queue is emptied once more before
  // the silence is believed.
  PumpMessages();
  EXPECT_TRUE(g_beeps.empty());
}

TEST_F(TradePanel, TheFrameShowsThePanelsRequestsAndBeeps) {
  WriteTradeFolder();
  CTradeBar* bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  // Hides the panel, which shows that the frame answers these requests even when the panel itself
  // is not visible.
  g_pMainFrame->ShowControlBar(bar, FALSE, FALSE);
  asked_.clear();
  bar->Ring().ShowMessage("委托被拒绝");
  bar->Ring().PostFrameText("交易服务器已断开");
  bar->Ring().PostFrameTitledText("结算单读取失败", "错误", 0);
  // Waiting for three beeps waits for all three boxes, since each request is expected to sound
  // once.
  ASSERT_TRUE(PumpMessagesUntil([] { return g_beeps.size() >= 3; }, kWaitMs));
  std::vector<std::string> texts, captions;
  for (const Asked& a : asked_) {
    if (a.kind != AnswerKind::kMessageBox) continue;
    texts.push_back(a.text);
    captions.push_back(a.caption);
  }
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "委托被拒绝");
  EXPECT_EQ(texts[1], "交易服务器已断开");
  EXPECT_EQ(texts[2], "结算单读取失败");
  EXPECT_EQ(captions[2], "错误");
  for (const auto& beep : g_beeps) EXPECT_EQ(beep, std::make_pair(DWORD{330}, DWORD{100}));
}

// A notice of one line from the panel opens as large as its text, not in the 710 x 600 window of
// its size mode.
TEST_F(TradePanel, AOneLineNoticeOpensSizedToItsText) {
  WriteTradeFolder();
  CTradeBar* bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  bar->ShowPopup("委托已报", "通知", TRADE_POPUP_NOTICE_MODE);
  // ShowPopup gives nothing back here, so the notice is looked up among the visible top-level
  // widgets by its title.
  QWidget* notice = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == QString::fromUtf16(u"通知")) notice = w;
  ASSERT_NE(notice, nullptr);
  EXPECT_LT(notice->width(), 400);
  EXPECT_LT(notice->height(), 200);
  // A lower limit as well: the window must be wider than its text, or the two upper limits would
  // also accept one that cuts it off.
  EXPECT_GT(notice->width(), notice->fontMetrics().horizontalAdvance(QString::fromUtf16(u"委托已报")));
  notice->close();
}

TEST_F(TradePanel, CloseAndReopenKeepTheSplitTheHeightAndTheRing) {
  WriteTradeFolder();
  CTradeBar* bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  bar->SelectTab(TRADE_TAB_LISTS);
  const int left = TradeBarLeft(true);
  Mouse(*bar, WM_LBUTTONDOWN, left + bar->m_nSplitX + 1, 100);
  Mouse(*bar, WM_LBUTTONUP, 300, 100);
  const double ratio = bar->m_dSplitRatio;
  // If the drag had left the default ratio, the comparison after reopening would pass without
  // anything having been stored.
  ASSERT_NE(ratio, 0.5);
  bar->Ring().AddMessage("交易登录成功", TRADE_MSG_BLUE, 0);
  CloseMainFrame();
  EXPECT_TRUE(Exists("DiDerav2/TradeMsg.Log"));
  const std::string ini = ReadFile("DiDerav.ini");
  // The key names are matched exactly as they stand in the file, unusual spelling included;
  // changing them would lose the values users have already saved.
  EXPECT_NE(ini.find("TaHeigt=250"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Cof2ListsTrade="), std::string::npos) << ini;

  bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  // The ratio went through text in the file, so it is compared with a small tolerance and not for
  // equality.
  EXPECT_NEAR(bar->m_dSplitRatio, ratio, 1e-6);
  ASSERT_EQ(bar->Ring().Size(), 1);
  EXPECT_NE(bar->Ring().Entry(bar->Ring().Newest()).text.Find("交易登录成功"), -1);
  // The tab is not among the things kept: the panel was closed on the lists and opens on the funds
  // again.
  EXPECT_EQ(g_nTradeTab, TRADE_TAB_FUNDS);
}

TEST_F(TradePanel, RingIsKeptInAWorkingFolderWithoutItsTradeFolder) {
  // WriteTradeFolder would create DiDerav2 itself. Leaving it out means that finding the log
  // afterwards proves the folder was made while the program ran.
  WriteWorkingFolder();
  WriteFile("DiDerav.ini", kTradeIni);
  CTradeBar* bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  bar->Ring().AddMessage("交易登录成功", TRADE_MSG_BLUE, 0);
  CloseMainFrame();
  EXPECT_TRUE(Exists("DiDerav2/TradeMsg.Log"));
}

// A DiDerav.ini whose server section was damaged is named, once, when the panel opens.
TEST_F(TradePanel, ADamagedTradeSettingsFileIsNamed) {
  WriteWorkingFolder();
  std::string ini = kTradeIni;
  // Puts a stray byte inside the section name so that the header no longer matches. The hex escape
  // ends before the v, which is not a hex digit, so just one byte is inserted.
  ini.replace(ini.find("[TradeServers]"), strlen("[TradeServers]"), "[TradeSe\xB2vers]");
  WriteFile("DiDerav.ini", ini);
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([frame] { return !frame->Session().m_init.m_bNoZqData; }, kWaitMs));
  asked_.clear();
  dialogAnswer_ = IDCANCEL;
  auto told = [this] {
    int n = 0;
    for (const Asked& a : asked_) n += a.text == "配置文件 DiDerav.ini 已损坏: 没有可用的交易服务器";
    return n;
  };
  frame->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
  EXPECT_TRUE(PumpMessagesUntil([&] { return told() > 0; }, kWaitMs));
  // Lets anything still queued be handled, so that a second report would be counted before the
  // check for exactly one.
  PumpMessages();
  EXPECT_EQ(told(), 1);
}

// The ring cannot be written where a folder took its name: the close says so once, naming the file.
TEST_F(TradePanel, ARingThatCannotBeSavedIsReportedOnClose) {
  WriteWorkingFolder();
  WriteFile("DiDerav.ini", kTradeIni);
  // A folder with something in it takes the log's name: it cannot be opened for writing as a file,
  // and a plain remove or rename cannot replace it because it is not empty.
  std::filesystem::create_directories(dir_ + "DiDerav2/TradeMsg.Log/taken");
  CTradeBar* bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  bar->Ring().AddMessage("交易登录成功", TRADE_MSG_BLUE, 0);
  asked_.clear();
  CloseMainFrame();
  const std::string file = dir_ + "DiDerav2/TradeMsg.Log";
  int reported = 0;
  // rfind from position 0 tests for a prefix. The rest of the message gives the reason, whose
  // wording can depend on the system, so it is not compared.
  for (const Asked& a : asked_) reported += a.text.rfind("保存文件 " + file + " 失败: ", 0) == 0;
  EXPECT_EQ(reported, 1);
  EXPECT_TRUE(std::filesystem::is_directory(file + "/taken"));
}

TEST(TradeHtml, MarkupBecomesPlainTextAndBrokenMarkupStays) {
  struct Case {
    const char* html;
    const char* text;
  };
  // A closing p ends the line while an opening one adds nothing, and tags work in either case. An
  // unknown entity of modest length vanishes, whereas an overlong name, a lone ampersand or a bare
  // less-than sign stays as typed.
  const Case cases[] = {
      {"", ""},
      {"结算单<br>客户号", "结算单\r\n客户号"},
      {"<P>一</P><p>二</p>", "一\r\n二\r\n"},
      {"资金&nbsp;权益", "资金 权益"},
      {"&lt;b&gt; &amp;", "<b> &"},
      {"&unknown;x", "x"},
      {"a & b", "a & b"},
      {"&averyveryverylongname;", "&averyveryverylongname;"},
      {"1 < 2", "1 < 2"},
      {"<", "<"},
      {"&", "&"},
      {"<b>粗</b>体", "粗体"},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlToPlainText(c.html), c.text) << c.html;
}

// Order codes caught by the replaced hook in the two tests below; at namespace scope a lambda
// without captures can fill it.
std::vector<int> g_oneClickCodes;

// The panel's order buttons paint on the screen through their own drawing: the caption in the
// button's colour, raised at rest, sunk while pressed, and the click still orders.
TEST_F(TradePanel, TheOrderButtonsPaintTheirColoursAndPressThroughTheirDrawing) {
  WriteTradeFolder();
  CTradeBar* bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  const auto saved = g_tradeBarHooks.oneClickOrder;
  g_oneClickCodes.clear();
  g_tradeBarHooks.oneClickOrder = [](CTradeBar*, int code) { g_oneClickCodes.push_back(code); };
  bar->SelectTab(TRADE_TAB_ORDERS);
  bar->CheckDlgButton(IDC_TB_ONECLICK, BST_CHECKED);
  // CheckDlgButton changes the box without telling the panel, so the click notification is sent as
  // well. The one-click buttons show only after that.
  bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TB_ONECLICK, BN_CLICKED), 0);
  ASSERT_TRUE(Shown(*bar, IDC_TB_ONECLICK_BUY));
  struct Case {
    CColorButton* button;
    bool (*captionPixel)(QColor);
    int code;
  } cases[] = {
      {&bar->m_btnBuy, [](QColor c) { return c.red() > 160 && c.green() < 90 && c.blue() < 90; }, 1},
      {&bar->m_btnSell, [](QColor c) { return c.blue() > 160 && c.red() < 90 && c.green() < 90; }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    QWidget* w = WidgetOf(c.button);
    ASSERT_NE(w, nullptr);
    // Samples the leftmost and rightmost pixel at half height, clear of the corners, where the
    // edge lines meet. It grabs the widget anew at each call, so the same lambda serves before and
    // after the press.
    const auto edges = [w] {
      const QImage shot = w->grab().toImage();
      return std::make_pair(FromQColor(shot.pixelColor(0, shot.height() / 2)), FromQColor(shot.pixelColor(shot.width() - 1, shot.height() / 2)));
    };
    const QImage rest = w->grab().toImage();
    bool coloured = false;
    for (int y = 0; y < rest.height() && !coloured; ++y) {
      for (int x = 0; x < rest.width() && !coloured; ++x) coloured = c.captionPixel(rest.pixelColor(x, y));
    }
    EXPECT_TRUE(coloured);
    // At rest the left edge is light and the right one dark, which looks raised. While pressed
    // both are dark.
    EXPECT_EQ(edges(), std::make_pair(c.button->m_clrHighlight, c.button->m_clrDarkShadow));
    const QPointF at(4, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    EXPECT_EQ(edges(), std::make_pair(c.button->m_clrDarkShadow, c.button->m_clrDarkShadow));
    // Released at the same point inside the button, so it counts as a click. The set of held
    // buttons is empty, as the event describes the state after the release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    PumpMessages();
    EXPECT_EQ(g_oneClickCodes.back(), c.code);
  }
  g_tradeBarHooks.oneClickOrder = saved;
  // The box ticked above turned on a global mode, which would otherwise change how later tests
  // handle keys.
  g_bOneClick = 0;
}

TEST_F(TradePanel, KeyboardOneClickTakesTheHotKeysAndTheDialogKeys) {
  WriteTradeFolder();
  CTradeBar* bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  g_oneClickCodes.clear();
  const auto saved = g_tradeBarHooks.oneClickOrder;
  g_tradeBarHooks.oneClickOrder = [](CTradeBar*, int code) { g_oneClickCodes.push_back(code); };
  // A key's place in this string picks the code: 7 stands fifth and gives '5', 9 stands sixth and
  // gives '6', while 5 and 8 are absent and pass through. One-click mode and the keyboard option
  // are switched on with it.
  g_strOnekeyHot = "123479";
  g_bOneClick = 1;
  g_abTaBaseCfg[TRADE_OPTION_KEYBOARD_ONECLICK] = 1;
  struct Case {
    WPARAM vk;
    int code;  // 0: the key goes on
  };
  const Case cases[] = {
      {'1', '1'}, {'4', '4'}, {VK_NUMPAD0 + 3, '3'}, {'7', '5'}, {'9', '6'}, {'5', 0}, {'8', 0},
      // The keypad keys of hot keys 5 and 6 sit one and two below their characters.
      {VK_NUMPAD0 + 6, '5'}, {VK_NUMPAD0 + 7, '6'}, {VK_NUMPAD0 + 9, 0},
  };
  for (const Case& c : cases) {
    g_oneClickCodes.clear();
    MSG down{bar->GetSafeHwnd(), WM_KEYDOWN, c.vk, 0, 0, {0, 0}};
    MSG up{bar->GetSafeHwnd(), WM_KEYUP, c.vk, 0, 0, {0, 0}};
    const BOOL tookDown = bar->PreTranslateMessage(&down);
    const BOOL tookUp = bar->PreTranslateMessage(&up);
    EXPECT_EQ(tookDown != FALSE, c.code != 0) << c.vk;
    EXPECT_EQ(tookUp != FALSE, c.code != 0) << c.vk;
    // The key-down and the key-up are both taken, yet the vector must hold a single code, so one
    // key stroke places one order and not two.
    EXPECT_EQ(g_oneClickCodes, c.code != 0 ? std::vector<int>{c.code} : std::vector<int>{}) << c.vk;
  }
  // In the hands edit Tab gives the focus back and is taken; digits are typed.
  MSG tab{bar->m_hLotsEdit, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_TRUE(bar->PreTranslateMessage(&tab));
  MSG digit{bar->m_hLotsEdit, WM_KEYDOWN, '1', 0, 0, {0, 0}};
  EXPECT_FALSE(bar->PreTranslateMessage(&digit));
  // Without one-click only Enter and Esc are taken.
  g_bOneClick = 0;
  MSG enter{bar->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  MSG one{bar->GetSafeHwnd(), WM_KEYDOWN, '1', 0, 0, {0, 0}};
  EXPECT_TRUE(bar->PreTranslateMessage(&enter));
  EXPECT_FALSE(bar->PreTranslateMessage(&one));
  // The option and the hook are process-wide, so they are put back for the tests that follow.
  g_abTaBaseCfg[TRADE_OPTION_KEYBOARD_ONECLICK] = 0;
  g_tradeBarHooks.oneClickOrder = saved;
}

}  // namespace
