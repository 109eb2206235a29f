// The tab bar in the running frame: tabs from BlkAttr.cfg and back at close, the editor and the
// hot-key editor on popups lent from the menu bar, clicks that run a tab's command, the news line
// a pushed title brings, and the style asked on a first start.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/menu_items.h"
#include "frame/main_frame.h"
#include "market/report_page_view.h"
#include "pages/code_search_dlg.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"
#include "res/tab_bar_ids.h"
#include "terminal_fixture.h"

namespace {

// Drives the tab bar of a running frame with commands, clicks and news titles, then checks the
// tabs, the menu bar and the two settings files. Each test first calls Open, which writes
// BlkAttr.cfg before the frame exists, because the tabs are read from it at the start. Dialogs are
// answered by a callback, which has to be set before the step that opens the dialog. Clicks go by
// the real cursor, so PointAt pins it over a tab and TearDown lets it go.
class TabBarInFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    RegisterReportPage();
    WriteWorkingFolder("VqTab=1\r\n");
    CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg"});
  }
  void TearDown() override {
    // The clip set by PointAt belongs to the whole desktop and would otherwise still hold the
    // cursor after the test.
    ClipCursor(nullptr);
    CloseMainFrame();
    SetPageViewClass(PAGE_REPORT, nullptr);
    TerminalFixture::TearDown();
  }
  // Gives null when the frame or the bar's window is missing, so callers assert on one pointer. It
  // overwrites BlkAttr.cfg, so a test that wants to keep what the last frame wrote has to call
  // OpenDocument itself.
  CMainFrame* Open(const std::string& blkAttr) {
    WriteFile("BlkAttr.cfg", blkAttr);
    CMainFrame* frame = OpenDocument();
    if (frame == nullptr || !IsWindow(frame->m_wndTabBar.GetSafeHwnd())) return nullptr;
    frame->MoveWindow(CRect(0, 0, 1000, 700), TRUE);
    // The condition is never true, so this handles messages for the full 50 ms and lets the new
    // size settle before a test reads tab rectangles.
    PumpMessagesUntil([] { return false; }, 50);
    return frame;
  }
  static CTabCtrl* Tabs(CMainFrame* frame) { return frame->m_wndTabBar.Tabs(); }
  // The cursor held at the middle of a tab, or at its quarter from the left.
  static void PointAt(CMainFrame* frame, int tab, bool leftHalf = false) {
    CRect r;
    Tabs(frame)->GetItemRect(tab, &r);
    // For a tab from x 100 to 180, leftHalf gives 120 and the default gives 140 + 20 = 160, in the
    // right half.
    CPoint p(leftHalf ? r.left + r.Width() / 4 : r.CenterPoint().x + r.Width() / 4, r.CenterPoint().y);
    Tabs(frame)->ClientToScreen(&p);
    // ClipCursor takes screen coordinates and leaves out the right and bottom edges, so adding 1
    // to each leaves exactly one pixel.
    CRect spot(p.x, p.y, p.x + 1, p.y + 1);
    ClipCursor(&spot);
  }
  // Joins the top-level titles in order, so one string comparison shows a popup that is missing or
  // has come back in another place.
  static std::string Bar(CMainFrame* frame) {
    std::string texts;
    for (int i = 0; i < frame->GetMenu()->GetMenuItemCount(); ++i) {
      CString t;
      frame->GetMenu()->GetMenuString(static_cast<UINT>(i), t, MF_BYPOSITION);
      texts += std::string(t) + "|";
    }
    return texts;
  }
};

TEST_F(TabBarInFrame, TabsComeFromTheFileTheOptionHidesThemAndTheyAreWrittenAtClose) {
  CMainFrame* frame = Open("[System]\r\nTab=0\r\n[VqTab]\r\n17=上证A股\r\n0=\r\n");
  ASSERT_NE(frame, nullptr);
  CTabCtrl* tabs = Tabs(frame);
  ASSERT_EQ(tabs->GetItemCount(), 2);
  // The key of a [VqTab] line becomes the tab's data and the value its text: 17 with its name,
  // then 0 for the empty tab.
  EXPECT_EQ(tabs->GetItemText(0), "上证A股");
  EXPECT_EQ(tabs->GetItemData(0), 17);
  EXPECT_EQ(tabs->GetItemData(1), 0);
  EXPECT_TRUE(frame->m_wndTabBar.IsBarVisible());
  frame->SendMessage(WM_COMMAND, ID_TAB_BAR_TOGGLE, 0);
  EXPECT_FALSE(frame->m_wndTabBar.IsBarVisible());
  // The option started as VqTab=1 and is already 0 in the file here, while the frame is still
  // open.
  EXPECT_NE(ReadFile("viDadevi.cfg").find("VqTab=0"), std::string::npos);

  // 追加 and 删除 on the tab under a right click.
  frame->m_nTabHit = 0;
  // Deleting one tab and appending another brings the count back to 2, so the count alone proves
  // little. That key 17 is gone from the file shows which tab went.
  frame->SendMessage(WM_COMMAND, ID_TAB_DELETE, 0);
  frame->SendMessage(WM_COMMAND, ID_TAB_APPEND, 0);
  EXPECT_EQ(tabs->GetItemCount(), 2);
  CloseMainFrame();
  const std::string file = ReadFile("BlkAttr.cfg");
  EXPECT_EQ(file.find("17="), std::string::npos) << file;
  EXPECT_NE(file.find("[VqTab]"), std::string::npos) << file;

  // Without any tab in the file there is one empty tab.
  ASSERT_NE(Open("[System]\r\nTab=0\r\n"), nullptr);
  // The local frame pointer still names the closed frame, so the new one is reached through the
  // global.
  EXPECT_EQ(Tabs(g_pMainFrame)->GetItemCount(), 1);
  EXPECT_EQ(Tabs(g_pMainFrame)->GetItemData(0), 0);
}

TEST_F(TabBarInFrame, AnEmptyTabOpensTheEditorOnLentPopupsAndTheBoundTabRunsItsCommand) {
  CMainFrame* frame = Open("[System]\r\nTab=0\r\n");
  ASSERT_NE(frame, nullptr);
  const std::string bar = Bar(frame);
  const UINT report = MenuCommandOf(frame, {"行情报价", "沪深分类股", "上证A股"});
  ASSERT_GE(report, 33900u);
  std::string lentBar, ownBar;
  int checked = 0;
  // Runs while the editor is open, the only time the lent popups are missing from the frame's bar
  // and present on the dialog's. It holds checked by reference, so the later edits reuse it with
  // the box ticked.
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kDialog || r.dialog->m_nIDTemplate != IDD_TAB_ITEM) return IDCANCEL;
    lentBar = Bar(frame);
    CMenu* own = r.dialog->GetMenu();
    for (int i = 0; i < 3; ++i) {
      CString t;
      own->GetMenuString(static_cast<UINT>(i), t, MF_BYPOSITION);
      ownBar += std::string(t) + "|";
    }
    // Sends the command a pick from the lent popup would send, which binds the tab to that report.
    r.dialog->SendMessage(WM_COMMAND, report, 0);
    r.dialog->SetDlgItemText(static_cast<int>(IDC_TAB_ITEM_NAME), "沪A");
    r.dialog->CheckDlgButton(static_cast<int>(IDC_TAB_ITEM_POPUP), checked);
    return IDOK;
  });
  PointAt(frame, 0);
  // The click takes its tab from the cursor position. A tab with data 0 opens the editor, while a
  // bound one runs its command, as the second click shows.
  frame->OnTabClick();
  // Checked after the first editing only, since the callback appends to ownBar each time the
  // dialog opens.
  EXPECT_EQ(ownBar, "财经信息|行情报价|沪深排行|");
  EXPECT_EQ(lentBar.find("行情报价"), std::string::npos) << lentBar;
  EXPECT_EQ(Bar(frame), bar) << "the popups are back where they stood";
  CTabCtrl* tabs = Tabs(frame);
  ASSERT_EQ(tabs->GetItemCount(), 2) << "the last tab got a binding: an empty one follows";
  EXPECT_EQ(tabs->GetItemText(0), "沪A");
  const int binding = static_cast<int>(tabs->GetItemData(0));
  // The tab's data is a menu key and not the command number, so it is mapped back before
  // comparing.
  EXPECT_EQ(MenuKeyToCommand(binding), static_cast<int>(report));

  // The bound tab opens its page.
  PointAt(frame, 0);
  frame->OnTabClick();
  ASSERT_TRUE(PumpMessagesUntil([&] { return dynamic_cast<CReportPageView*>(frame->GetActiveView()) != nullptr; }, kWaitMs));

  // The popup choice marks the name once, however often the tab is edited.
  checked = 1;
  // The second round edits a tab that already carries the mark, where a careless append would give
  // two.
  for (int round = 0; round < 2; ++round) {
    frame->m_nTabHit = 0;
    frame->SendMessage(WM_COMMAND, ID_TAB_EDIT, 0);
  }
  EXPECT_EQ(tabs->GetItemText(0), "沪A▲");
  EXPECT_NE(tabs->GetItemData(0) & MENU_KEY_FLAG, 0);
  EXPECT_EQ(Bar(frame), bar);
}

TEST_F(TabBarInFrame, TheHotKeyEditorWritesTheKeyAndTheWizardOffersIt) {
  CMainFrame* frame = Open("[System]\r\nTab=0\r\n");
  ASSERT_NE(frame, nullptr);
  const UINT report = MenuCommandOf(frame, {"行情报价", "沪深分类股", "上证A股"});
  std::string caption;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kDialog || r.dialog->m_nIDTemplate != IDD_TAB_ITEM) return IDCANCEL;
    CString text;
    r.dialog->GetWindowText(text);
    caption = static_cast<const char*>(text);
    r.dialog->SendMessage(WM_COMMAND, report, 0);
    r.dialog->SetDlgItemText(static_cast<int>(IDC_TAB_ITEM_HOT_KEY), "7788");
    r.dialog->SetDlgItemText(static_cast<int>(IDC_TAB_ITEM_NAME), "上A");
    return IDOK;
  });
  frame->SendMessage(WM_COMMAND, ID_HOT_KEY_EDIT, 0);
  EXPECT_EQ(caption, "快捷键设置");
  // Where the command has no menu key, CommandToMenuKey gives 0 and the line is expected under the
  // command number itself.
  const int key = CommandToMenuKey(static_cast<int>(report));
  EXPECT_NE(ReadFile("BlkAttr.cfg").find(std::to_string(key != 0 ? key : static_cast<int>(report)) + "=7788 上A"), std::string::npos)
      << ReadFile("BlkAttr.cfg");
  const int row = g_codeSearchRows.FindKey(WIZKEY_COMMAND_BASE + static_cast<int32_t>(report));
  ASSERT_GE(row, 0);
  EXPECT_STREQ(g_codeSearchRows.Row(row).text[0], "7788");
  EXPECT_STREQ(g_codeSearchRows.Row(row).text[2], "上A");
}

TEST_F(TabBarInFrame, APushedTitleTakesTheBarOnlyWhileTheCursorLeavesItAlone) {
  CMainFrame* frame = Open("[System]\r\nTab=0\r\n");
  ASSERT_NE(frame, nullptr);
  CTabDialogBar& bar = frame->m_wndTabBar;
  CRect window;
  bar.GetWindowRect(&window);
  // Screen points 200 pixels below the bar and just inside its top left part. Cursor and clock are
  // both passed to StepNewsLine, so the test needs no real waiting or mouse movement.
  const CPoint outside(window.left + 10, window.bottom + 200), inside(window.left + 100, window.top + 5);
  bar.SetNewsTitle(77, "沪市公告 今日停牌", 1000);
  bar.StepNewsLine(1001, inside);
  EXPECT_FALSE(bar.m_bInfoMode) << "the cursor is on the bar";
  bar.StepNewsLine(1005, outside);
  EXPECT_FALSE(bar.m_bInfoMode) << "within 8 s of the last move over the bar";
  // The cursor was last over the bar at 1001, so 1005 is 4 s later and too early, while 1009 is
  // exactly 8 s and enough.
  bar.StepNewsLine(1009, outside);
  ASSERT_TRUE(bar.m_bInfoMode);
  CString line;
  bar.GetDlgItemText(static_cast<int>(IDC_TAB_BAR_NEWS_LINE), line);
  EXPECT_EQ(line, "沪市公告 今日停牌");
  EXPECT_FALSE(bar.Tabs()->IsWindowVisible());
  // A move right of the line's start brings the tabs back; the title is not shown again.
  bar.StepNewsLine(1010, inside);
  EXPECT_FALSE(bar.m_bInfoMode);
  bar.StepNewsLine(1030, outside);
  EXPECT_TRUE(bar.m_bInfoMode);
  EXPECT_EQ(bar.m_nShownVersion, bar.m_nTextVersion);
  // A newer title is offered for 300 s only.
  bar.ShowTabs();
  bar.SetNewsTitle(78, "深市公告", 2000);
  // The title is exactly 300 s old here, which already counts as too late. The cursor left the bar
  // long ago, so only the age holds the line back.
  bar.StepNewsLine(2300, outside);
  EXPECT_FALSE(bar.m_bInfoMode);
  EXPECT_EQ(bar.m_cNewsMode, 0);
}

TEST_F(TabBarInFrame, AFirstStartAsksTheStyleAndTakesTheTabsOfThatStyle) {
  std::string asked;
  // Set before Open, because the style question comes while the frame is being opened.
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kDialog && r.dialog->m_nIDTemplate == IDD_STYLE) {
      asked = "style";
      r.dialog->CheckRadioButton(static_cast<int>(IDC_STYLE_FUTURES_TABS), static_cast<int>(IDC_STYLE_SECURITIES_TABS),
                                 static_cast<int>(IDC_STYLE_SECURITIES_TABS));
    }
    return IDOK;
  });
  CMainFrame* frame = Open("");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(asked, "style");
  CTabCtrl* tabs = Tabs(frame);
  ASSERT_EQ(tabs->GetItemCount(), 7) << "six of [TabZq] and an empty last one";
  EXPECT_EQ(tabs->GetItemText(0), "沪深Ａ股");
  EXPECT_EQ(tabs->GetItemData(6), 0);
  EXPECT_NE(ReadFile("BlkAttr.cfg").find("Tab=1"), std::string::npos);
  // The next start asks nothing.
  CloseMainFrame();
  asked.clear();
  // OpenDocument and not Open, which would overwrite the BlkAttr.cfg whose saved choice this start
  // has to find.
  frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(asked.empty());

  // 证券或期货风格 asks again on what was chosen: OK alone keeps the securities tabs, and the window
  // style, which only a first start uses, stands greyed.
  std::vector<int> shown;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kDialog || r.dialog->m_nIDTemplate != IDD_STYLE) return IDCANCEL;
    // Each button gives one number in the order listed: futures 1 (enabled, not chosen),
    // securities 11 (enabled, chosen), one window 0 (grey, not chosen), split windows 10 (grey,
    // chosen).
    for (UINT id : {IDC_STYLE_FUTURES_TABS, IDC_STYLE_SECURITIES_TABS, IDC_STYLE_ONE_WINDOW, IDC_STYLE_SPLIT_WINDOWS})
      shown.push_back(static_cast<int>(r.dialog->IsDlgButtonChecked(static_cast<int>(id))) * 10 +
                      r.dialog->GetDlgItem(static_cast<int>(id))->IsWindowEnabled());
    return IDOK;
  });
  frame->SendMessage(WM_COMMAND, ID_STYLE_CHOICE, 0);
  SetAnswerer(nullptr);
  EXPECT_EQ(shown, (std::vector<int>{1, 11, 0, 10})) << "checked x 10 + enabled: securities; split windows, grey";
  // Fetched again because the earlier pointer belonged to the tab control of the first frame, now
  // closed.
  tabs = Tabs(frame);
  ASSERT_EQ(tabs->GetItemCount(), 7);
  EXPECT_EQ(tabs->GetItemText(0), "沪深Ａ股");
  EXPECT_NE(ReadFile("BlkAttr.cfg").find("Tab=1"), std::string::npos);
}

}  // namespace
