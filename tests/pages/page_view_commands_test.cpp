/*
 * Sends keys, wheel turns and menu commands to page views and checks where each ends up: in a
 * pane, in the page itself, in the focused window or in the frame. MakePage builds a page of the
 * class a test asks for, and SentToFrame reads back what the frame received. Further tests cover
 * page fonts, which are registered per pane with a scheme font to fall back on, and the number of
 * rows that fit a page. The commands write to globals and to the shared font table, so the fixture
 * saves and restores these around each test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/messages.h"
#include "core/sys_control.h"
#include "page_view_fixture.h"
#include "pages/page_commands.h"
#include "platform/ui/answerer.h"
#include "platform/ui/message_pump.h"

namespace {

// The function keys have consecutive codes, so F1 + 9 is F10.
constexpr UINT kVkF10 = VK_F1 + 9;

class PageViewCommands : public PageViewTest {
 protected:
  void SetUp() override {
    PageViewTest::SetUp();
    savedPeriod_ = g_nKPeriod;
    savedLink_ = g_bLinkPages;
    // Only the first entry is saved, as it is the only one these tests write.
    savedFlex_ = g_wPeriodFlex[0];
    savedExtra_ = g_nExtraRowSpacing;
    savedMax_ = g_nMaxRowsPerPage;
    // Pane fonts live in a global table. Without clearing it, a font left under a pane number
    // would be found before the scheme's font.
    g_sysControl.RemovePaneFonts();
    LOGFONT lf{};
    // A negative height asks GDI for a character height instead of a cell height. The font step
    // tests count from this -12.
    lf.lfHeight = -12;
    pageFont_ = new CFont;
    pageFont_->CreateFontIndirect(&lf);
    g_sysControl.SetFont(DEFAULT_PAGE_FONT, pageFont_);
  }
  void TearDown() override {
    PageViewTest::TearDown();
    g_sysControl.RemovePaneFonts();
    g_nKPeriod = savedPeriod_;
    g_bLinkPages = savedLink_;
    g_wPeriodFlex[0] = savedFlex_;
    g_nExtraRowSpacing = savedExtra_;
    g_nMaxRowsPerPage = savedMax_;
  }
  // The page sits in pane `number` of the frame's tree.
  void PutInPane(uint16_t number) {
    // Static because the hook lambda captures nothing and can reach only static storage. The
    // number is therefore shared, and a later call changes it for every page.
    static uint16_t paneNumber;
    paneNumber = number;
    g_pageViewHooks.paneNumber = [](const CNestSplitWnd*) { return paneNumber; };
    // The address serves merely as a non-null pane pointer. No CNestSplitWnd lies behind it, so it
    // must not be dereferenced; the hook ignores its argument for that reason.
    page_->m_pSplitPane = reinterpret_cast<CNestSplitWnd*>(&paneNumber);
  }
  // Asks the page to update one menu item and returns the check mark it set. A result of -1, here
  // or in enabled, means the page never called that setter.
  int Check(UINT id, int* enabled = nullptr) {
    struct Probe : CCmdUI {
      int checked = -1;
      int enabled = -1;
      void SetCheck(int n) override { checked = n; }
      void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    } probe;
    probe.m_nID = id;
    EXPECT_TRUE(page_->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe));
    if (enabled != nullptr) *enabled = probe.enabled;
    return probe.checked;
  }

  CFont* pageFont_ = nullptr;  // scheme font 18, owned by the table
  int savedPeriod_ = 0, savedLink_ = 0, savedExtra_ = 0, savedMax_ = 0;
  uint16_t savedFlex_ = 0;
};

}  // namespace

TEST_F(PageViewCommands, AKeyNoPaneUsesGoesToTheFrameMarkedAsAPagesKey) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  CProbePane* a = AddProbe("a", CRect(0, 0, 1, 1));
  CProbePane* b = AddProbe("b", CRect(0, 0, 1, 1));
  page_->SendMessage(WM_KEYDOWN, VK_NEXT, 3);
  // A probe pane records a key as code * 100 + repeat count, so VK_NEXT (34) with repeat 3 becomes
  // 3403. Both panes see it, as neither uses it.
  EXPECT_EQ(a->m_keys, std::vector<int>{VK_NEXT * 100 + 3});
  EXPECT_EQ(b->m_keys, std::vector<int>{VK_NEXT * 100 + 3});
  auto keys = SentToFrame(WM_KEYDOWN);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].wParam, VK_NEXT);
  // The frame gets the mark in place of the repeat count 3 that came with the key.
  EXPECT_EQ(keys[0].lParam, PAGE_KEY_MARK);

  a->m_bTakesKeys = TRUE;
  page_->SendMessage(WM_KEYDOWN, VK_HOME, 1);
  EXPECT_EQ(b->m_keys.size(), 1u) << "the first pane that uses a key ends its way";
  EXPECT_EQ(SentToFrame(WM_KEYDOWN).size(), 1u);

  // Pane a still takes keys at this point, yet the character goes on to the frame.
  page_->SendMessage(WM_CHAR, '6', 1);
  auto chars = SentToFrame(WM_CHAR);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('6'));
  EXPECT_EQ(chars[0].lParam, PAGE_KEY_MARK);
}

TEST_F(PageViewCommands, DeleteRemovesTheGrabbedDrawingInsteadOfReachingTheFrame) {
  // Static for the captureless hook below, and reset by hand because it would otherwise keep its
  // value if the test is repeated.
  static int deleted;
  deleted = 0;
  g_pagePaneHooks.deleteSelectedDrawing = [](CBasePageView*) { ++deleted; };
  MakePage(RUNTIME_CLASS(CPlainPageView));
  page_->SendMessage(WM_KEYDOWN, VK_DELETE, 1);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(SentToFrame(WM_KEYDOWN).size(), 1u) << "no drawing grabbed";
  CDrawObj drawing;
  // The global points at a local object, so it is cleared again right after the key, before the
  // object can go out of scope.
  g_pSelectedDrawing = &drawing;
  page_->SendMessage(WM_KEYDOWN, VK_DELETE, 1);
  g_pSelectedDrawing = nullptr;
  EXPECT_EQ(deleted, 1);
  // Still the one message from the first Delete, so the second never reached the frame.
  EXPECT_EQ(SentToFrame(WM_KEYDOWN).size(), 1u);
}

TEST_F(PageViewCommands, OnlyF10OfTheSystemKeysIsOfferedAndPassedOn) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  CProbePane* pane = AddProbe("a", CRect(0, 0, 1, 1));
  page_->SendMessage(WM_SYSKEYDOWN, 'X', 1);
  EXPECT_TRUE(pane->m_keys.empty());
  EXPECT_TRUE(SentToFrame(WM_KEYDOWN).empty());
  page_->SendMessage(WM_SYSKEYDOWN, kVkF10, 1);
  EXPECT_EQ(pane->m_keys, std::vector<int>{static_cast<int>(kVkF10) * 100 + 1});
  // F10 arrives as a system key but is passed on as an ordinary WM_KEYDOWN.
  auto keys = SentToFrame(WM_KEYDOWN);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].wParam, kVkF10);
}

TEST_F(PageViewCommands, TheWheelBecomesArrowKeysOfTheView) {
  // One arrow step stands for 120 units, and the fraction is dropped: 119 gives none, 240 gives
  // two. The repeat count stops at 5, so neither the 10 steps of -1200 nor the 273 of 32767 go
  // through in full.
  struct Case {
    short delta;
    int key;  // vk * 100 + repeat, 0 none
  } cases[] = {{119, 0},          {-119, 0},         {120, VK_UP * 100 + 1}, {240, VK_UP * 100 + 2},
               {-120, VK_DOWN * 100 + 1}, {-1200, VK_DOWN * 100 + 5}, {32767, VK_UP * 100 + 5}};
  MakePage(RUNTIME_CLASS(CPlainPageView));
  CProbePane* pane = AddProbe("a", CRect(0, 0, 1, 1));
  // The pane uses the keys, so they end there and its list holds all that the wheel produced.
  pane->m_bTakesKeys = TRUE;
  for (const Case& c : cases) {
    pane->m_keys.clear();
    page_->WheelToKeys(0, c.delta, 10, 10);
    // The result is read only after the queue has run, since the keys need not have arrived when
    // WheelToKeys returns.
    PumpMessages();
    EXPECT_EQ(pane->m_keys, c.key == 0 ? std::vector<int>{} : std::vector<int>{c.key}) << "delta " << c.delta;
  }
  pane->m_keys.clear();
  // The delta travels in the high word as an unsigned 16-bit value. It has to be read back as
  // signed, or -240 would turn into a large upward step.
  page_->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 0);
  PumpMessages();
  EXPECT_EQ(pane->m_keys, std::vector<int>{VK_DOWN * 100 + 2});
}

TEST_F(PageViewCommands, NavigationCommandsAreKeysOfTheFrameOrOfTheFocusedWindow) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  // Going back is an Escape key for the frame, unlike the navigation commands below, which go to
  // the window with the focus.
  Command(ID_PAGE_BACK);
  auto keys = SentToFrame(WM_KEYDOWN);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].wParam, VK_ESCAPE);

  CRecordingWnd focused;
  ASSERT_TRUE(focused.CreateEx(0, nullptr, "focused", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
  focused.SetFocus();
  PumpMessages();
  ASSERT_EQ(CWnd::GetFocus(), &focused);
  // Listed in the order of the command ids, because the loop sends those one after another; F1 + 4
  // is F5 and F1 + 7 is F8.
  const UINT expected[] = {VK_PRIOR, VK_NEXT, VK_HOME, VK_END, VK_F1 + 4, VK_F1 + 7, kVkF10};
  for (UINT id = ID_PAGE_NAV_FIRST; id <= ID_PAGE_NAV_LAST; ++id) Command(id);
  ASSERT_EQ(focused.m_sent.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(focused.m_sent[i].wParam, expected[i]) << i;
  EXPECT_EQ(SentToFrame(WM_KEYDOWN).size(), 1u) << "not to the frame";
  focused.DestroyWindow();
}

TEST_F(PageViewCommands, ARelativeContractThatOpensIsShownByTheFrame) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  Command(ID_RELATIVE_FIRST + 2);
  // The selector handed to the page counts from 1, so the third command gives 3 and the last gives
  // 8. The page is asked even when nothing opens, but only a success sends Return to the frame.
  EXPECT_EQ(page_->m_selectors, std::vector<BYTE>{3});
  EXPECT_TRUE(SentToFrame(WM_KEYDOWN).empty());
  page_->m_bOpens = TRUE;
  Command(ID_RELATIVE_LAST);
  EXPECT_EQ(page_->m_selectors, (std::vector<BYTE>{3, 8}));
  auto keys = SentToFrame(WM_KEYDOWN);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].wParam, VK_RETURN);
}

TEST_F(PageViewCommands, ThePeriodCommandSwitchesThePageOrTellsIt) {
  // The code fills its six characters without a terminator, and the shorter futures code is padded
  // with blanks.
  const ST_ContractKey index{0x10, {'0', 'A', '0', '0', '0', '1'}, -1, 0};
  const ST_ContractKey futures{0x80, {'c', 'u', '0', '6', ' ', ' '}, -1, 0};
  enum Outcome { kNothing, kSwitch, kPeriod };
  // The outcome depends on page class, contract and period together. ID_PERIOD_FIRST switches a
  // CTechAnalisysPageView for the futures contract but does nothing for the index, while
  // ID_PERIOD_TREND switches it for the index too. For FIRST + 12 that class is told the period,
  // whereas CQhTickPageView and CLeadPageView are switched.
  struct Case {
    CRuntimeClass* pageClass;
    const ST_ContractKey* key;
    UINT id;
    Outcome outcome;
  } cases[] = {
      {RUNTIME_CLASS(CPlainPageView), &futures, ID_PERIOD_FIRST, kNothing},
      {RUNTIME_CLASS(CPlainPageView), &futures, ID_PERIOD_FIRST + 12, kNothing},
      {RUNTIME_CLASS(CTechAnalisysPageView), &index, ID_PERIOD_FIRST, kNothing},
      {RUNTIME_CLASS(CTechAnalisysPageView), &futures, ID_PERIOD_FIRST, kSwitch},
      {RUNTIME_CLASS(CTechAnalisysPageView), &index, ID_PERIOD_TREND, kSwitch},
      {RUNTIME_CLASS(CQhTechCompView), &futures, ID_PERIOD_FIRST, kNothing},
      {RUNTIME_CLASS(CQhTechCompView), &futures, ID_PERIOD_TREND, kNothing},
      {RUNTIME_CLASS(CTechAnalisysPageView), &futures, ID_PERIOD_FIRST + 12, kPeriod},
      {RUNTIME_CLASS(CBigTechAnalisysPageView), &index, ID_PERIOD_LAST, kPeriod},
      {RUNTIME_CLASS(CQhTechCompView), &futures, ID_PERIOD_FIRST + 5, kPeriod},
      {RUNTIME_CLASS(CQhTickPageView), &futures, ID_PERIOD_FIRST + 12, kSwitch},
      {RUNTIME_CLASS(CLeadPageView), &index, ID_PERIOD_FIRST + 12, kSwitch},
  };
  for (const Case& c : cases) {
    // The frame outlives the pages of the single cases, so its record is emptied to keep one
    // case's switch out of the next.
    frame_->m_sent.clear();
    MakePage(c.pageClass);
    page_->m_pContract = c.key;
    Command(c.id);
    const int period = static_cast<int>(c.id - ID_PERIOD_FIRST);
    // The global period changes in every case, even where the page neither switches nor is told.
    EXPECT_EQ(g_nKPeriod, period);
    auto switches = SentToFrame(UM_SWITCH_PAGE_KIND);
    const std::string what = std::string(c.pageClass->m_lpszClassName) + " " + std::to_string(c.id);
    EXPECT_EQ(switches.size(), c.outcome == kSwitch ? 1u : 0u) << what;
    if (!switches.empty()) {
      EXPECT_EQ(switches[0].lParam, static_cast<LPARAM>(c.id)) << what;
    }
    EXPECT_EQ(page_->m_periods, c.outcome == kPeriod ? std::vector<int>{period} : std::vector<int>{}) << what;
    page_->DestroyWindow();
    page_ = nullptr;
  }
}

TEST_F(PageViewCommands, TheCustomMinutePeriodGoesIntoTheDescriptorAndItsItemIsChecked) {
  g_wPeriodFlex[0] = 7;
  MakePage(RUNTIME_CLASS(CTechAnalisysPageView));
  // The custom minutes go into the high word and the low word stays: 0x12345 has 1 above 0x2345,
  // and 7 minutes make it 0x72345.
  page_->m_pageDesc.param = 0x12345;
  Command(ID_PERIOD_FIRST + PERIOD_CUSTOM_MINUTES);
  const int32_t param = page_->m_pageDesc.param;  // by value: the descriptor is packed
  EXPECT_EQ(param, (7 << 16) | 0x2345);
  EXPECT_EQ(page_->m_periods, std::vector<int>{PERIOD_CUSTOM_MINUTES});
  EXPECT_EQ(Check(ID_PERIOD_FIRST + PERIOD_CUSTOM_MINUTES), 1);
  EXPECT_EQ(Check(ID_PERIOD_FIRST), 0);
}

TEST_F(PageViewCommands, ChartCommandsGoToTheFirstIndicatorPaneOfAChartPage) {
  // The hooks capture nothing, so what they record has to be static, and it is cleared below
  // before use.
  static std::vector<std::pair<CDrawObj*, UINT>> commands;
  static std::vector<std::pair<CDrawObj*, int>> adjusts;
  static int mode;
  commands.clear();
  adjusts.clear();
  mode = 2;
  g_pagePaneHooks.chartCommand = [](CDrawObj* chart, UINT id, CBasePageView*) { commands.push_back({chart, id}); };
  g_pagePaneHooks.setPriceAdjust = [](CDrawObj* chart, int m, CBasePageView*) { adjusts.push_back({chart, m}); };
  g_pagePaneHooks.priceAdjustMode = [](const CDrawObj*) { return mode; };
  g_pagePaneHooks.indicatorOverlayOn = [] { return TRUE; };

  MakePage(RUNTIME_CLASS(CPlainPageView));
  // The pane is of the right kind, so it is the page class alone that stops the command.
  AddProbe("chart", CRect(0, 0, 1, 1))->m_byKind = PANE_KIND_INDICATORS;
  Command(ID_INDICATOR_FIRST);
  EXPECT_TRUE(commands.empty()) << "not a chart page";
  page_->DestroyWindow();

  MakePage(RUNTIME_CLASS(CQhTickPageView));
  // A pane of another kind in front, to show that the search passes over it instead of taking the
  // first pane.
  AddProbe("title", CRect(0, 0, 1, 1));
  CProbePane* second = AddProbe("second", CRect(0, 0, 1, 1));
  second->m_byKind = PANE_KIND_INDICATORS;
  CProbePane* flagged = AddProbe("flagged", CRect(0, 0, 1, 1));
  // 0x05 contains the 0x04 bit, so this pane, and not the one before it, receives the price
  // adjustment commands.
  flagged->m_byKind = 0x05;
  Command(ID_INDICATOR_LAST);
  Command(ID_INDICATOR_MORE_FIRST);
  EXPECT_EQ(commands, (std::vector<std::pair<CDrawObj*, UINT>>{{second, ID_INDICATOR_LAST}, {second, ID_INDICATOR_MORE_FIRST}}));
  EXPECT_EQ(Check(ID_INDICATOR_OVERLAY), 1);

  // The four items do not simply count up: the last one stands for mode 4, and no item sends 3.
  const int modes[] = {0, 1, 2, 4};
  for (UINT id = ID_PRICE_ADJUST_NONE; id <= ID_PRICE_ADJUST_LAST; ++id) Command(id);
  ASSERT_EQ(adjusts.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(adjusts[i].first, flagged) << "price adjustment needs the 0x04 bit";
    EXPECT_EQ(adjusts[i].second, modes[i]);
  }
  // A chart that adjusts no prices (mode -1) greys the items.
  struct Mode {
    int mode;
    UINT checked;
    int enabled;
  } checks[] = {{1, ID_PRICE_ADJUST_NONE + 1, 1}, {2, ID_PRICE_ADJUST_NONE + 2, 1}, {4, ID_PRICE_ADJUST_LAST, 1},
                {3, ID_PRICE_ADJUST_NONE, 1}, {-1, ID_PRICE_ADJUST_NONE, 0}};
  // Mode 3 belongs to no item, so the first is checked as the fallback and the items stay enabled.
  // Mode -1 checks the first as well but greys all four.
  for (const Mode& m : checks) {
    mode = m.mode;
    for (UINT id = ID_PRICE_ADJUST_NONE; id <= ID_PRICE_ADJUST_LAST; ++id) {
      int enabled = -1;
      EXPECT_EQ(Check(id, &enabled), id == m.checked ? 1 : 0) << "mode " << m.mode << " item " << id;
      EXPECT_EQ(enabled, m.enabled) << "mode " << m.mode << " item " << id;
    }
  }
}

TEST_F(PageViewCommands, LinkageTogglesThePagesOwnBitOnlyWhileTheOptionIsOn) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  // With the option off the command leaves the page's bit alone, and the item is unchecked
  // although the bit is clear.
  g_bLinkPages = 0;
  Command(ID_PAGE_LINK);
  EXPECT_EQ(page_->m_pageDesc.flags & PAGE_FLAG_NO_LINK, 0);
  EXPECT_EQ(Check(ID_PAGE_LINK), 0);
  g_bLinkPages = 1;
  // The bit has a negative sense: clear means linked, so the item starts out checked and the first
  // command sets the bit and removes the check.
  EXPECT_EQ(Check(ID_PAGE_LINK), 1);
  Command(ID_PAGE_LINK);
  EXPECT_EQ(page_->m_pageDesc.flags & PAGE_FLAG_NO_LINK, PAGE_FLAG_NO_LINK);
  EXPECT_EQ(Check(ID_PAGE_LINK), 0);
  Command(ID_PAGE_LINK);
  EXPECT_EQ(page_->m_pageDesc.flags & PAGE_FLAG_NO_LINK, 0);
}

TEST_F(PageViewCommands, ThePageFontIsThePanesOwnElseTheSchemes) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  EXPECT_EQ(page_->GetPageFont(), pageFont_);
  PutInPane(21);
  EXPECT_EQ(page_->PageFontKey(), PANE_FONT_BASE + 21);
  // Being in a pane is not enough: nothing is registered under its key yet, so the scheme's font
  // still applies.
  EXPECT_EQ(page_->GetPageFont(), pageFont_);
  auto* own = new CFont;
  LOGFONT lf{};
  lf.lfHeight = -20;
  own->CreateFontIndirect(&lf);
  g_sysControl.SetFont(PANE_FONT_BASE + 21, own);
  EXPECT_EQ(page_->GetPageFont(), own);
}

TEST_F(PageViewCommands, FontSizeStepsStayWithinTheirRangeAndOnlyListAndNewsPagesTakeThem) {
  // A step works on the size without its sign and stores it negative, so both 12 and -12 grow to
  // -13. Heights run from 9 to 41: -40 may still reach -41 and -10 may reach -9, but no further.
  // The chart page refuses even a middle size.
  struct Case {
    uint16_t type;
    LONG height;  // of the pane's font before the step
    UINT id;
    LONG after;   // 0: refused
  } cases[] = {
      {PAGE_REPORT, -12, ID_FONT_BIGGER, -13},  {PAGE_REPORT, 12, ID_FONT_BIGGER, -13},
      {PAGE_REPORT, -40, ID_FONT_BIGGER, -41},  {PAGE_REPORT, -41, ID_FONT_BIGGER, 0},
      {PAGE_REPORT, -10, ID_FONT_SMALLER, -9},  {PAGE_REPORT, -9, ID_FONT_SMALLER, 0},
      {PAGE_RANKING, -12, ID_FONT_SMALLER, -11}, {PAGE_NEWS, -12, ID_FONT_BIGGER, -13},
      {PAGE_KLINE, -12, ID_FONT_BIGGER, 0},
  };
  for (const Case& c : cases) {
    MakePage(RUNTIME_CLASS(CPlainPageView), c.type);
    CDrawTable* table = AddTableFirst();
    PutInPane(30);
    auto* own = new CFont;
    LOGFONT lf{};
    lf.lfHeight = c.height;
    own->CreateFontIndirect(&lf);
    g_sysControl.SetFont(PANE_FONT_BASE + 30, own);
    Command(c.id);
    const std::string what = "type " + std::to_string(c.type) + " height " + std::to_string(c.height);
    // The font keeps its address while its height changes, so pointers to it that are already held
    // remain good.
    ASSERT_EQ(g_sysControl.GetFont(PANE_FONT_BASE + 30), own) << "re-made in place: " << what;
    EXPECT_EQ(own->m_logFont.lfHeight, c.after != 0 ? c.after : c.height) << what;
    // Two ways to learn of the change: report and ranking pages hand the font to their table,
    // while the news page is told through its font callback. A refused step does neither.
    const bool list = c.type != PAGE_NEWS && c.after != 0;
    EXPECT_EQ(table->m_hFont, list ? own : nullptr) << what;
    EXPECT_EQ(page_->m_fontsChanged, c.type == PAGE_NEWS ? std::vector<CFont*>{own} : std::vector<CFont*>{}) << what;
    page_->DestroyWindow();
    page_ = nullptr;
    g_sysControl.RemovePaneFonts();
  }
}

TEST_F(PageViewCommands, AStepFromTheSchemesFontRegistersTheFontUnderThePaneAndRefitsTheTable) {
  MakePage(RUNTIME_CLASS(CPlainPageView), PAGE_REPORT);
  CDrawTable* table = AddTableFirst();
  PutInPane(40);
  Command(ID_FONT_BIGGER);
  // The page started without a font of its own, so the step makes a new one at -13 and registers
  // it under pane 40; changing the shared scheme font would have altered other pages too.
  CFont* own = g_sysControl.GetFont(PANE_FONT_BASE + 40);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, pageFont_);
  EXPECT_EQ(own->m_logFont.lfHeight, -13);
  EXPECT_EQ(pageFont_->m_logFont.lfHeight, -12) << "the scheme's font stays";
  EXPECT_EQ(table->m_hFont, own);
  EXPECT_GT(static_cast<const ST_TableLine*>(table->m_rows[0])->size, 0) << "measured in the new font";
  CRect client;
  page_->GetClientRect(&client);
  // The table has to be fitted again after the step, with rows for at least what the page can show
  // and two cells to a row.
  EXPECT_GE(table->m_nRowsPerGroup, page_->CalcRowsPerPage(0, 0, client.right, client.bottom));
  EXPECT_EQ(table->m_cells.GetSize(), table->m_nRowsPerGroup * 2) << "cells for every row shown";
  EXPECT_EQ(table->m_rcLayout, client);
}

TEST_F(PageViewCommands, TheFontDialogStartsFromThePageFontAndGivesTheChoiceToThePage) {
  LOGFONT offered{};
  // Answers in place of the dialog: it notes the font offered, picks -22 and cancels any other
  // kind of request.
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kFont) return IDCANCEL;
    offered = *r.logFont;
    r.logFont->lfHeight = -22;
    return IDOK;
  });
  MakePage(RUNTIME_CLASS(CPlainPageView), PAGE_KLINE);
  PutInPane(50);
  Command(ID_PAGE_FONT);
  EXPECT_EQ(offered.lfHeight, -12);
  CFont* own = g_sysControl.GetFont(PANE_FONT_BASE + 50);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->m_logFont.lfHeight, -22);
  // This page type refuses the size steps, yet it accepts a font from the dialog and is told of
  // it.
  EXPECT_EQ(page_->m_fontsChanged, std::vector<CFont*>{own});
  page_->DestroyWindow();

  // The font is registered under the pane number and not the page, so a second page in pane 50
  // finds the one the first page left, and the table gets that same object.
  MakePage(RUNTIME_CLASS(CPlainPageView), PAGE_REPORT);
  CDrawTable* table = AddTableFirst();
  PutInPane(50);
  // Earlier layouts are counted as well, so the check is for one more than before the command.
  const int layouts = page_->m_layouts;
  Command(ID_PAGE_FONT);
  EXPECT_EQ(table->m_hFont, own);
  EXPECT_EQ(page_->m_layouts, layouts + 1) << "a list page lays its table out again";
  EXPECT_TRUE(page_->m_fontsChanged.empty());
  // The answerer refers to a local variable of this test and must not stay installed after it.
  SetAnswerer(nullptr);
}

TEST_F(PageViewCommands, CalcRowsPerPageFloorsEveryShortPageAtOneRow) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  CDC measure;
  measure.CreateCompatibleDC(nullptr);
  measure.SelectObject(pageFont_);
  TEXTMETRIC tm{};
  measure.GetTextMetrics(&tm);
  // One row's height in the page font, measured here so that the cases hold for whatever font the
  // system supplies.
  const int h = tm.tmHeight + tm.tmExternalLeading;
  ASSERT_GT(h, 0);
  // One row height is always set aside: 11 heights give 10 rows, and one pixel less gives 10 - 1 =
  // 9. The result is held between 1 and the maximum, so 100 heights give 33 or 25, and empty or
  // inverted pages give 1. INT_MIN to INT_MAX spans more than an int can hold, so the height must
  // be computed in a wider type to reach 33.
  struct Case {
    int top, bottom, extra, max, rows;
  } cases[] = {
      {0, 11 * h, 0, 33, 10},       {100, 100 + 11 * h - 1, 0, 33, 9},
      {0, 11 * (h + 3), 3, 33, 10}, {0, 100 * h, 0, 33, 33},
      {0, 100 * h, 0, 25, 25},      {0, 2 * h - 1, 0, 33, 1},
      {0, h, 0, 33, 1},             {0, 0, 0, 33, 1},
      {50, 10, 0, 33, 1},           {0, -5 * h, 0, 33, 1},
      {INT_MIN, INT_MAX, 0, 33, 33},
  };
  for (const Case& c : cases) {
    g_nExtraRowSpacing = c.extra;
    g_nMaxRowsPerPage = c.max;
    EXPECT_EQ(page_->CalcRowsPerPage(0, c.top, 100, c.bottom), c.rows) << c.top << ".." << c.bottom;
  }
}
