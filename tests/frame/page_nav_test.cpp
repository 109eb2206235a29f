#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "frame/main_frame.h"
#include "frame/page_doc.h"
#include "pages/list_page_state.h"
#include "pages/staged_load_page.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wm.h"
#include "res/resource.h"
#include "terminal_fixture.h"

namespace {

// Any page that shows one contract or a table of one.
class CStandInPage : public CBlankView {
  // MFC's dynamic creation lets the frame build this view from its CRuntimeClass alone, which is
  // what SetUp hands to SetPageViewClass.
  DECLARE_DYNCREATE(CStandInPage)
};
IMPLEMENT_DYNCREATE(CStandInPage, CBlankView)

// The K-line and tick charts: linked pages, and pages that load in stages.
class CStandInChart : public CBlankView, public CStagedLoadPage {
  DECLARE_DYNCREATE(CStandInChart)

 public:
  void RestartLoad() override { s_events.push_back("restart " + std::to_string(m_pageDesc.type)); }
  void RequestData() override { s_events.push_back("request " + std::to_string(m_pageDesc.type)); }
  // One log for the whole class, not one per chart, so a test can check the order of calls across
  // panes. Each entry carries the page type to tell the charts apart.
  static std::vector<std::string> s_events;
};
IMPLEMENT_DYNCREATE(CStandInChart, CBlankView)
std::vector<std::string> CStandInChart::s_events;

// The report and the rankings. A report without rows builds s_nextRows at its initial update, as
// a report builds its list.
class CStandInList : public CBlankView, public CListPageState {
  DECLARE_DYNCREATE(CStandInList)

 public:
  void OnInitialUpdate() override {
    CBlankView::OnInitialUpdate();
    // Rows that were handed over before this point are kept; only an empty report takes
    // s_nextRows. A test that clears s_nextRows can therefore tell restored rows from newly built
    // ones.
    if (m_pageDesc.type == PAGE_REPORT && rows_.empty()) rows_ = s_nextRows;
  }
  // One class stands in for both the report and the rankings, so the page type decides: only the
  // report has rows that can be handed on.
  bool KeepsRowList() const override { return m_pageDesc.type == PAGE_REPORT; }
  void TakeRowList(ST_ListRows* out) override {
    out->rows = std::move(rows_);
    out->sortByte = sort_;
    out->secondList = std::move(second_);
    // A moved-from vector is valid but its content is unspecified, so both lists are cleared
    // explicitly. With the sort byte back at 255, the page is again as it was before it received
    // any rows.
    rows_.clear();
    second_.clear();
    sort_ = 255;
  }
  void GiveRows(std::vector<ST_BlkItem>&& rows) override { rows_ = std::move(rows); }
  void GiveSecondList(std::vector<ST_BlkItem>&& second) override { second_ = std::move(second); }
  void GiveSortByte(uint8_t sort) override { sort_ = sort; }
  int GetTopRow() const override { return top_; }
  void SetTopRow(int row) override { top_ = row; }
  int GetSelectedRow() const override { return selected_; }
  void SetSelectedRow(int row) override { selected_ = row; }
  // A report counts the rows it really holds, while a ranking has none of its own and answers a
  // fixed 20.
  int GetTableRowCount() const override { return KeepsRowList() ? static_cast<int>(rows_.size()) : 20; }

  std::vector<ST_BlkItem> rows_;
  std::vector<ST_BlkItem> second_;
  uint8_t sort_ = 255;
  int top_ = 0;
  int selected_ = 0;
  static std::vector<ST_BlkItem> s_nextRows;
};
IMPLEMENT_DYNCREATE(CStandInList, CBlankView)
std::vector<ST_BlkItem> CStandInList::s_nextRows;

// A page that cannot show what it was given.
class CFailingPage : public CBlankView {
  DECLARE_DYNCREATE(CFailingPage)

 public:
  void OnInitialUpdate() override {
    CBlankView::OnInitialUpdate();
    m_bPageFailed = 1;
  }
};
IMPLEMENT_DYNCREATE(CFailingPage, CBlankView)

constexpr uint16_t kFailingType = PAGE_SHSZ_TREND;
// In the cases below a stock's market byte has the low bit set, while the bare MKT_SH or MKT_SZ
// goes with an index. The pair of market and code matters: "000001" with kSzStock is a stock,
// "000010" with MKT_SH an index.
constexpr uint8_t kShStock = MKT_SH | 1;
constexpr uint8_t kSzStock = MKT_SZ | 1;

// Starts from FreshPageDesc and sets only type, param, market and code. At most sizeof code bytes
// are copied and no terminator is added, so an empty code leaves the field as FreshPageDesc made
// it.
ST_PageDesc Desc(uint16_t type, uint8_t market, const char* code, int32_t param = 0) {
  ST_PageDesc d = FreshPageDesc();
  d.type = type;
  d.param = param;
  d.key.market = market;
  std::memcpy(d.key.code, code, std::min(std::strlen(code), sizeof d.key.code));
  return d;
}

// Copies exactly sizeof r.code bytes, so the literal must be at least that long. This is why a
// blank code is written as six spaces and not as "".
ST_BlkItem Row(uint8_t market, const char* code, int16_t index) {
  ST_BlkItem r{};
  r.market = market;
  std::memcpy(r.code, code, sizeof r.code);
  r.index = index;
  return r;
}

// A six-character code fills the array and leaves no room for a terminator, so the length is given
// explicitly.
std::string CodeOf(const ST_ContractKey& key) { return std::string(key.code, sizeof key.code); }

// Mouse messages carry x in the low word and y in the high word. The casts cut each to 16 bits so
// that one cannot spill into the other.
LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

class PageNav : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    for (uint16_t t : kPageTypes) SetPageViewClass(t, RUNTIME_CLASS(CStandInPage));
    for (uint16_t t : kChartTypes) SetPageViewClass(t, RUNTIME_CLASS(CStandInChart));
    SetPageViewClass(PAGE_REPORT, RUNTIME_CLASS(CStandInList));
    SetPageViewClass(PAGE_RANKING, RUNTIME_CLASS(CStandInList));
    SetPageViewClass(kFailingType, RUNTIME_CLASS(CFailingPage));
    CStandInList::s_nextRows.clear();
    CStandInChart::s_events.clear();
    WriteWorkingFolder();
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    // A fixed size gives AddPane a known width to halve, even when a test splits several times.
    frame_->MoveWindow(CRect(0, 0, 800, 600), TRUE);
    // The tables arrive while messages are pumped. Tests use &g_pQhCodes[0] and FindZqCodeRec
    // straight away, so both counts must be above zero first.
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, kWaitMs));
  }
  void TearDown() override {
    // The frame goes first, while its page types still have their classes; only then are the
    // registrations taken back.
    CloseMainFrame();
    for (uint16_t t : kPageTypes) SetPageViewClass(t, nullptr);
    for (uint16_t t : kChartTypes) SetPageViewClass(t, nullptr);
    for (uint16_t t : {PAGE_REPORT, PAGE_RANKING, kFailingType}) SetPageViewClass(t, nullptr);
    // These globals outlive the fixture, so a test that turned linkage on or left a pick behind
    // would change the next one.
    g_bLinkPages = 0;
    g_nCodeInputMode = 0;
    g_pSelectedCode = nullptr;
    g_nKPeriod = 0;
    TerminalFixture::TearDown();
  }
  // Null when the active view is not a CBasePageView. History and AddPane use the result
  // unchecked, so they need a page to be active.
  CBasePageView* Active() const { return dynamic_cast<CBasePageView*>(frame_->GetActiveView()); }
  CStandInList* ActiveList() const { return dynamic_cast<CStandInList*>(frame_->GetActiveView()); }
  // Goes through the page's current pane, so while a pane is maximized this yields the root's
  // history. The pointer should be fetched again after a step that may move the page.
  ST_PvInfo* History() const { return Active()->m_pSplitPane->GetPvInfo(); }
  // Takes the descriptor by value because GoToPage may rewrite the one it is given, for example
  // changing its type to suit the contract. Tests that expect another result than 1 call GoToPage
  // themselves.
  void Show(ST_PageDesc page) { ASSERT_EQ(frame_->GoToPage(&page), 1) << +page.type; }
  // Sent to the frame and not to the page, with the same lParam as the key rows of the switching
  // table. SendMessage returns after the key is handled, so results can be checked at once.
  void Key(UINT vk) { frame_->SendMessage(WM_KEYDOWN, vk, static_cast<LPARAM>(0xFFFF0000u)); }
  // Drags the active leaf's right edge inwards: a new pane beside it, active, with a blank page.
  void AddPane() {
    // The drag starts one pixel inside the right edge at mid-height and ends half the width
    // further left: in a client area 800 wide, from x = 799 to x = 399. The leaf is fetched before
    // the drag because afterwards the active page belongs to the new pane.
    CNestSplitWnd* leaf = Active()->m_pSplitPane;
    CRect r;
    leaf->GetClientRect(&r);
    leaf->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(r.right - 1, r.Height() / 2));
    leaf->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(r.right - 1 - r.Width() / 2, r.Height() / 2));
    leaf->SendMessage(WM_LBUTTONUP, 0, At(r.right - 1 - r.Width() / 2, r.Height() / 2));
  }

  static constexpr uint16_t kPageTypes[] = {16, 17, 20, 21, 22, 23, 29, 33, 34, 35, 36, 39, 48, 49,
                                            PAGE_DADAN, PAGE_TREND, PAGE_DEALS, PAGE_PRICE_VOL, PAGE_INDEX_KLINE};
  static constexpr uint16_t kChartTypes[] = {PAGE_KLINE, PAGE_QH_KLINE, PAGE_QH_TICK};
  CMainFrame* frame_ = nullptr;
};

}  // namespace

// A descriptor is shown with the page type its contract needs.
TEST_F(PageNav, TheTypeIsFixedToTheContract) {
  struct Case {
    const char* name;
    ST_PageDesc in;
    uint16_t type;
    int32_t param;
  };
  // The contract decides the type, and the parameter normally travels along: page 21 with a stock
  // becomes PAGE_TREND and keeps 7. Page 16 with a futures contract also becomes PAGE_TREND, but
  // its 7 is replaced by 48. The two main indexes have trend pages of their own, 20 for Shanghai
  // and 33 for Shenzhen.
  const Case cases[] = {
      {"K-line of a stock", Desc(PAGE_KLINE, kShStock, "600000", 12), PAGE_KLINE, 12},
      {"K-line of a futures contract", Desc(PAGE_KLINE, MKT_SHFE, "117001", 12), PAGE_QH_KLINE, 12},
      {"K-line of a stock index", Desc(PAGE_KLINE, MKT_SH, "000010", 12), PAGE_INDEX_KLINE, 12},
      {"index K-line of a stock", Desc(PAGE_INDEX_KLINE, kSzStock, "000001", 3), PAGE_KLINE, 3},
      {"trend of the Shanghai main index", Desc(PAGE_TREND, MKT_SH, "0A0001", 48), 20, 48},
      {"trend of the Shenzhen main index", Desc(PAGE_TREND, MKT_SZ, "399001", 48), 33, 48},
      {"index page of a futures contract", Desc(16, MKT_DCE, "282001", 7), PAGE_TREND, 48},
      {"index page of a stock", Desc(21, kShStock, "600000", 7), PAGE_TREND, 7},
      {"main-index page of another index", Desc(21, MKT_SH, "000010"), 39, 0},
      {"main-index page of the main index", Desc(21, MKT_SH, "0A0001"), 21, 0},
      {"index deals stay", Desc(48, kShStock, "600000"), 48, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // GoToPage writes into its argument, so it gets a copy; c.in stays intact for comparing the
    // contract afterwards.
    ST_PageDesc in = c.in;
    ASSERT_EQ(frame_->GoToPage(&in), 1);
    // The unary plus turns the field into a plain int value, so the assertion compares and prints
    // a number instead of binding to the field itself.
    EXPECT_EQ(+Active()->m_pageDesc.type, c.type);
    EXPECT_EQ(+Active()->m_pageDesc.param, c.param);
    EXPECT_EQ(CodeOf(Active()->m_pageDesc.key), CodeOf(c.in.key));
    EXPECT_EQ(+in.type, c.type) << "the caller's descriptor is fixed too";
  }
}

TEST_F(PageNav, TheKeyCountRestartsOnlyWhenTheContractChanges) {
  Show(Desc(PAGE_KLINE, kShStock, "600000"));
  g_nPageKeyCount = 5;
  Show(Desc(PAGE_TREND, kShStock, "600000"));
  EXPECT_EQ(g_nPageKeyCount, 5);
  Show(Desc(PAGE_TREND, kShStock, "600001"));
  EXPECT_EQ(g_nPageKeyCount, 0);
  // Now the contract stays 600001 throughout, but a PAGE_DEALS page lies between the two views of
  // it. Returning from there counts as a change, so 5 falls to 0.
  g_nPageKeyCount = 5;
  Show(Desc(PAGE_DEALS, kShStock, "600001"));
  Show(Desc(PAGE_TREND, kShStock, "600001"));
  EXPECT_EQ(g_nPageKeyCount, 0) << "the page before shows no single contract";
}

// Each row: the page shown, what the user does, and the page then shown (no type: nothing changes).
TEST_F(PageNav, TheSwitchingRulesGoFromPageToPage) {
  struct Case {
    const char* name;
    ST_PageDesc from;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::optional<uint16_t> type;
    int32_t param = 0;
    const char* code = nullptr;  // the contract of the new page, when it changes
  };
  const LPARAM passed = static_cast<LPARAM>(0xFFFF0000u);
  // Ranking pages share one type and differ in the parameter, counted from '@' = 0x140: 'C' gives
  // 0x143 and 'J' gives 0x14A.
  const auto rank = [](char letter) { return 0x140 + (letter - '@'); };
  // End and Home step through groups that wrap: End on ranking J leads to @, and Home on @ back to
  // J. Parameters with distinct bytes show what survives a switch. F5 on a future's trend turns
  // 0x01020304 into 0x0102000C, keeping the upper word; on an index page the same value becomes
  // 0x0100030C, losing the second-highest byte. The trend kind turns 0x00030412 into 0x00000430,
  // keeping only the 04 and setting the low byte to 48.
  const Case cases[] = {
      {"End on 23", Desc(23, MKT_SH, "0A0001"), WM_KEYDOWN, VK_END, passed, 20},
      {"End on 21", Desc(21, MKT_SH, "0A0001"), WM_KEYDOWN, VK_END, passed, 22},
      {"Home on 20", Desc(20, MKT_SH, "0A0001"), WM_KEYDOWN, VK_HOME, passed, std::nullopt},
      {"Home on 22", Desc(22, MKT_SH, "0A0001"), WM_KEYDOWN, VK_HOME, passed, 21},
      {"End on 36", Desc(36, MKT_SZ, "399001"), WM_KEYDOWN, VK_END, passed, 33},
      {"Home on 33", Desc(33, MKT_SZ, "399001"), WM_KEYDOWN, VK_HOME, passed, std::nullopt},
      {"End outside the group", Desc(16, MKT_SH, "0A0001"), WM_KEYDOWN, VK_END, passed, std::nullopt},
      {"End on ranking J", Desc(PAGE_RANKING, 0, "", rank('J')), WM_KEYDOWN, VK_END, passed, PAGE_RANKING, rank('@')},
      {"Home on ranking @", Desc(PAGE_RANKING, 0, "", rank('@')), WM_KEYDOWN, VK_HOME, passed, PAGE_RANKING, rank('J')},
      {"End on ranking C", Desc(PAGE_RANKING, 0, "", rank('C')), WM_KEYDOWN, VK_END, passed, PAGE_RANKING, rank('H')},
      {"Home on ranking H", Desc(PAGE_RANKING, 0, "", rank('H')), WM_KEYDOWN, VK_HOME, passed, PAGE_RANKING, rank('C')},
      {"End on ranking A", Desc(PAGE_RANKING, 0, "", rank('A')), WM_KEYDOWN, VK_END, passed, PAGE_RANKING, rank('B')},
      {"F1 on 611", Desc(PAGE_INDEX_KLINE, MKT_SH, "000010", 12), WM_KEYDOWN, VK_F1, passed, 48, 12},
      {"F2 on 611", Desc(PAGE_INDEX_KLINE, MKT_SH, "000010", 12), WM_KEYDOWN, VK_F2, passed, std::nullopt},
      {"F1 on 20", Desc(20, MKT_SH, "0A0001", 48), WM_KEYDOWN, VK_F1, passed, 48, 48},
      {"F2 on 20", Desc(20, MKT_SH, "0A0001", 48), WM_KEYDOWN, VK_F2, passed, 49, 48},
      {"F1 on 48", Desc(48, MKT_SH, "0A0001"), WM_KEYDOWN, VK_F1, passed, std::nullopt},
      {"F2 on 48", Desc(48, MKT_SH, "0A0001"), WM_KEYDOWN, VK_F2, passed, 49},
      {"F1 on 99", Desc(PAGE_KLINE, kShStock, "600000", 12), WM_KEYDOWN, VK_F1, passed, PAGE_DEALS, 12},
      {"F2 on 97", Desc(PAGE_DEALS, kShStock, "600000"), WM_KEYDOWN, VK_F2, passed, PAGE_PRICE_VOL},
      {"F1 on 98", Desc(PAGE_PRICE_VOL, kShStock, "600000"), WM_KEYDOWN, VK_F1, passed, PAGE_DEALS},
      {"F5 on 99", Desc(PAGE_KLINE, kShStock, "600000", 12), WM_KEYDOWN, VK_F5, passed, PAGE_TREND, 48},
      {"F5 on a stock's trend", Desc(PAGE_TREND, kShStock, "600000", 0x0102), WM_KEYDOWN, VK_F5, passed, PAGE_KLINE, 12},
      {"F5 on a future's trend", Desc(PAGE_TREND, MKT_SHFE, "117001", 0x01020304), WM_KEYDOWN, VK_F5, passed,
       PAGE_QH_KLINE, 0x0102000C},
      {"F5 on a future's K-line", Desc(PAGE_QH_KLINE, MKT_SHFE, "117001", 0x0C), WM_KEYDOWN, VK_F5, passed,
       PAGE_TREND, 48},
      {"F5 on a relative K-line", Desc(PAGE_QH_KLINE, MKT_SHFE, "117001", 0x020C), WM_KEYDOWN, VK_F5, passed,
       std::nullopt},
      {"F5 on the tick chart", Desc(PAGE_QH_TICK, MKT_SHFE, "117001", 48), WM_KEYDOWN, VK_F5, passed, PAGE_QH_KLINE,
       12},
      {"F5 on an index page", Desc(21, MKT_SH, "0A0001", 0x01020304), WM_KEYDOWN, VK_F5, passed, PAGE_INDEX_KLINE,
       0x0100030C},
      {"F5 on an index K-line", Desc(PAGE_INDEX_KLINE, MKT_SZ, "399001", 12), WM_KEYDOWN, VK_F5, passed, 33, 48},
      {"F7 on 20", Desc(20, MKT_SH, "0A0001", 48), WM_KEYDOWN, VK_F7, passed, 33, 48, "399001"},
      {"F7 on a trend", Desc(PAGE_TREND, kShStock, "600000"), WM_KEYDOWN, VK_F7, passed, std::nullopt},
      {"trend kind of a K-line", Desc(PAGE_KLINE, kShStock, "600000", 0x00030412), UM_SWITCH_PAGE_KIND, 0,
       ID_PAGE_KIND_TREND, PAGE_TREND, 0x00000430},
      {"trend kind of an index K-line", Desc(PAGE_INDEX_KLINE, MKT_SZ, "399001", 0x0412), UM_SWITCH_PAGE_KIND, 0,
       ID_PAGE_KIND_TREND, 33, 48},
      {"tick kind of a trend", Desc(PAGE_TREND, MKT_SHFE, "117001", 48), UM_SWITCH_PAGE_KIND, 0, ID_PAGE_KIND_TICK,
       PAGE_QH_TICK, 48},
      {"tick kind of an index", Desc(20, MKT_SH, "0A0001", 48), UM_SWITCH_PAGE_KIND, 0, ID_PAGE_KIND_TICK,
       std::nullopt},
      {"period of a future's trend", Desc(PAGE_TREND, MKT_SHFE, "117001", 48), UM_SWITCH_PAGE_KIND, 0, 20,
       PAGE_QH_KLINE, 67},
      {"period of an index page", Desc(20, MKT_SH, "0A0001", 48), UM_SWITCH_PAGE_KIND, 0, 20, PAGE_INDEX_KLINE, 67},
      {"big-order detail", Desc(PAGE_KLINE, kShStock, "600000", 12), WM_COMMAND, ID_BIG_ORDER_DETAIL, 0, PAGE_DADAN,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show(c.from);
    // As when the page was reached through m_curPage: the rules keep what they do not set.
    frame_->m_curPage = Active()->m_pageDesc;
    // Taken after Show, so a different handle afterwards can only come from the message under
    // test. A switch replaces the view window even if the type stays the same, as between two
    // rankings.
    const HWND before = Active()->GetSafeHwnd();
    frame_->SendMessage(c.message, c.wParam, c.lParam);
    if (!c.type.has_value()) {
      EXPECT_EQ(Active()->GetSafeHwnd(), before) << "nothing is shown";
      continue;
    }
    EXPECT_NE(Active()->GetSafeHwnd(), before);
    EXPECT_EQ(+Active()->m_pageDesc.type, *c.type);
    EXPECT_EQ(+Active()->m_pageDesc.param, c.param);
    // Without a code in the row the contract must be the one the page started with; F7 is the rule
    // here that moves to another one.
    EXPECT_EQ(CodeOf(Active()->m_pageDesc.key), c.code != nullptr ? std::string(c.code) : CodeOf(c.from.key));
  }
}

// The report's rows go with the user to a contract page, PgUp and PgDn walk them there, and Esc
// gives them back with the report's sort column, top row and selection.
TEST_F(PageNav, TheReportsRowsGoToTheContractPageAndComeBack) {
  // Each row has its own index, so the steps below can check that a switch takes the index from
  // the row as well as the code.
  CStandInList::s_nextRows = {Row(kShStock, "600000", 20), Row(kShStock, "600001", 21), Row(kSzStock, "000001", 30)};
  Show(Desc(PAGE_REPORT, kShStock, "", 0x100));
  CStandInList* report = ActiveList();
  ASSERT_NE(report, nullptr);
  report->sort_ = 5;
  report->top_ = 1;
  report->selected_ = 2;
  report->second_ = {Row(MKT_SH, "      ", 0)};

  Show(Desc(PAGE_KLINE, kShStock, "600001", 12));
  ST_PvInfo* info = History();
  ASSERT_EQ(info->m_nCntPvInfo, 1);
  EXPECT_EQ(+info->history[0].type, PAGE_REPORT);
  EXPECT_EQ(info->saved.rows.size(), 3U);
  EXPECT_EQ(info->saved.sortByte, 5);
  EXPECT_EQ(info->saved.secondList.size(), 1U);
  EXPECT_EQ(info->curRow, 1) << "the row of the contract shown";
  EXPECT_EQ(info->topRow, 1);
  EXPECT_EQ(info->selectedRow, 2);

  struct Step {
    UINT vk;
    const char* code;
    int16_t index;
  };
  // The walk starts at row 1 and wraps at both ends: PgDn goes to row 2, then to row 0; PgUp goes
  // back to row 2, then to row 1.
  const Step steps[] = {{VK_NEXT, "000001", 30}, {VK_NEXT, "600000", 20}, {VK_PRIOR, "000001", 30},
                        {VK_PRIOR, "600001", 21}};
  for (const Step& s : steps) {
    // Cleared before each key, so the 1 checked below was set by this key and not by the one
    // before.
    g_bKeepPagePeriod = 0;
    Key(s.vk);
    EXPECT_EQ(CodeOf(Active()->m_pageDesc.key), s.code);
    EXPECT_EQ(+Active()->m_pageDesc.key.index, s.index);
    EXPECT_EQ(+Active()->m_pageDesc.type, PAGE_KLINE);
    EXPECT_EQ(+Active()->m_pageDesc.param, 12);
    EXPECT_EQ(g_bKeepPagePeriod, 1);
  }
  EXPECT_EQ(History()->m_nCntPvInfo, 1) << "contract pages are not remembered";

  // With nothing left to build from, the three rows found after Esc can only be those kept in the
  // history.
  CStandInList::s_nextRows.clear();
  Key(VK_ESCAPE);
  report = ActiveList();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(+report->m_pageDesc.type, PAGE_REPORT);
  EXPECT_EQ(+report->m_pageDesc.param, 0x100);
  ASSERT_EQ(report->rows_.size(), 3U);
  EXPECT_EQ(std::string(report->rows_[2].code, 6), "000001");
  EXPECT_EQ(report->sort_, 5);
  EXPECT_EQ(report->top_, 1);
  EXPECT_EQ(report->selected_, 2);
  EXPECT_EQ(report->second_.size(), 1U);
  EXPECT_EQ(History()->m_nCntPvInfo, 0);
  EXPECT_TRUE(History()->saved.rows.empty());
  EXPECT_EQ(frame_->m_bGoingBack, 0);

  // The rows leave the report a second time, which shows that giving them back left it able to
  // hand them over again.
  Show(Desc(PAGE_KLINE, kShStock, "600001", 12));
  EXPECT_EQ(History()->saved.rows.size(), 3U);
  Show(Desc(PAGE_DEALS, kShStock, "600001"));
  EXPECT_TRUE(History()->saved.rows.empty()) << "a page of no contract after a contract page drops the rows";
}

// A current row outside the list must not be used as an index. With two rows and curRow 7, PgDn
// lands on row 0 and PgUp on the last row, 1.
TEST_F(PageNav, ACurrentRowPastAShorterListWrapsOnPgDnAndPgUp) {
  CStandInList::s_nextRows = {Row(kShStock, "600000", 20), Row(kShStock, "600001", 21)};
  Show(Desc(PAGE_REPORT, kShStock, ""));
  History()->curRow = 7;  // kept from a longer list: no row of this list matches the contract
  Show(Desc(PAGE_KLINE, kShStock, "600099", 12));
  ASSERT_EQ(History()->curRow, 7);
  Key(VK_NEXT);
  EXPECT_EQ(CodeOf(Active()->m_pageDesc.key), "600000");
  // PgDn has moved on to a valid row, so the value is set again to let PgUp start from outside the
  // list too.
  History()->curRow = 7;
  Key(VK_PRIOR);
  EXPECT_EQ(CodeOf(Active()->m_pageDesc.key), "600001");
}

TEST_F(PageNav, AContractPageNothingCanShowLeavesTheReportItsRows) {
  CStandInList::s_nextRows = {Row(kShStock, "600000", 20), Row(kShStock, "600001", 21)};
  Show(Desc(PAGE_REPORT, kShStock, ""));
  CStandInList* report = ActiveList();
  report->sort_ = 3;
  // No view class is registered for type 18, so the switch fails with 0. TakeRowList would have
  // emptied the report and set its sort byte to 255; two rows and a 3 show that the failed switch
  // left it intact.
  ST_PageDesc noClass = Desc(18, MKT_SH, "0A0001");
  EXPECT_EQ(frame_->GoToPage(&noClass), 0);
  EXPECT_EQ(ActiveList(), report);
  EXPECT_EQ(report->rows_.size(), 2U);
  EXPECT_EQ(report->sort_, 3);
  EXPECT_TRUE(History()->saved.rows.empty());
  EXPECT_EQ(History()->m_nCntPvInfo, 0);
}

// Twelve reports in one pane: ten are remembered, the newest replaced by the eleventh; Esc goes
// back through them and once they are used up does nothing.
TEST_F(PageNav, TheHistoryKeepsTenPagesAndEscWalksBackThroughThem) {
  // Each report is remembered when the next one replaces it, so the twelve produce eleven entries,
  // 1 to 11. Entry 10 fills the tenth place and 11 then overwrites it.
  for (int i = 1; i <= 12; ++i) Show(Desc(PAGE_REPORT, kShStock, "", i));
  EXPECT_EQ(History()->m_nCntPvInfo, MAX_CNT_PV_INFO);
  // Page 12 is on show and never stored, and 10 was overwritten, so Esc leads from 12 to 11 and
  // then straight to 9.
  const int32_t expected[] = {11, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  for (int32_t param : expected) {
    Key(VK_ESCAPE);
    EXPECT_EQ(+Active()->m_pageDesc.param, param);
  }
  const HWND last = Active()->GetSafeHwnd();
  Key(VK_ESCAPE);
  EXPECT_EQ(Active()->GetSafeHwnd(), last);
  EXPECT_EQ(frame_->PopPageHistory(History()), nullptr);

  Show(Desc(PAGE_REPORT, kShStock, "", 20));
  Show(Desc(PAGE_REPORT, kShStock, "", 21));
  // Sets the wizard's input directly, as if two characters had been typed, so that the next Esc
  // has text to clear.
  frame_->m_nCodeLen = 2;
  std::strcpy(frame_->m_szCodeInput, "60");
  Key(VK_ESCAPE);
  EXPECT_EQ(+Active()->m_pageDesc.param, 21) << "Esc first clears the wizard's typed text";
  EXPECT_EQ(frame_->m_nCodeLen, 0);
  EXPECT_EQ(frame_->m_szCodeInput[0], 0);
  Key(VK_ESCAPE);
  EXPECT_EQ(+Active()->m_pageDesc.param, 20);
}

TEST_F(PageNav, APageThatCannotShowItsDescriptorLeavesABlankPage) {
  Show(Desc(PAGE_TREND, kShStock, "600000"));
  ST_PageDesc failing = Desc(kFailingType, 0, "");
  // The call still returns 1, since a page was put up, even though it is the blank one and not the
  // type asked for. The return value alone does not tell the two apart.
  EXPECT_EQ(frame_->GoToPage(&failing), 1);
  EXPECT_EQ(typeid(*frame_->GetActiveView()), typeid(CBlankView));
  EXPECT_EQ(+Active()->m_pageDesc.type, PAGE_BLANK);
  EXPECT_EQ(+frame_->m_curPage.type, PAGE_BLANK);
  // Pages are numbered from 0, so nothing at index 1 means that the failed view is not left behind
  // beside the blank one.
  EXPECT_EQ(frame_->GetPageView(1), nullptr);
}

TEST_F(PageNav, EnterOpensTheWizardsPickOnThePageItsModeAndPeriodAsk) {
  const ST_CodeRec* stock = FindZqCodeRec("600000", kShStock, ZQ_MATCH_CODE);
  const ST_CodeRec* index = GetIndexCodeRec(33);
  ASSERT_NE(stock, nullptr);
  ASSERT_NE(index, nullptr);
  // The first futures record is enough, as SetUp has waited for g_nQhCodes to be above zero. The
  // expected code is read from the record, not written out.
  const ST_CodeRec* future = &g_pQhCodes[0];
  struct Case {
    const char* name;
    ST_PageDesc from;
    const ST_CodeRec* pick;
    int mode;
    int period;
    std::optional<uint16_t> type;
    int32_t param = 0;
    uint8_t selector = 0;
  };
  // Four distinct bytes show which parts of the parameter survive. The relative contract in mode 6
  // gives 0x0A0B030C: the upper word is kept, the next byte becomes 3 and the low byte 0x0C.
  const ST_PageDesc report = Desc(PAGE_REPORT, kShStock, "", 0x0A0B0C0D);
  ST_PageDesc blank = FreshPageDesc();
  blank.type = PAGE_BLANK;
  // From a report the period picks the page: 0 the tick chart, 1 a trend page, 4 or 5 a K-line
  // page. A pane already showing a K-line keeps its type and its 12 when a stock is picked, and an
  // empty pane opens a report whatever the pick. Mode 0 switches nothing.
  const Case cases[] = {
      {"a stock on an empty pane", blank, stock, 1, 3, PAGE_REPORT, 0x8500},
      {"a relative contract on an empty pane", blank, future, 5, 3, PAGE_REPORT, 0x8500, 3},
      {"a stock on a K-line", Desc(PAGE_KLINE, kSzStock, "000002", 12), stock, 1, 3, PAGE_KLINE, 12},
      {"a stock at tick period", report, stock, 1, 0, PAGE_QH_TICK, 0},
      {"a stock at trend period", report, stock, 1, 1, PAGE_TREND, 0x30},
      {"a stock at a K-line period", report, stock, 1, 4, PAGE_KLINE, 0},
      {"an index at trend period", report, index, 1, 1, 34, 0},
      {"an index at a K-line period", report, index, 1, 4, PAGE_INDEX_KLINE, 4},
      {"a future at trend period", report, future, 2, 1, PAGE_TREND, 48},
      {"a future at tick period", report, future, 2, 0, PAGE_QH_TICK, 48},
      {"a future at a K-line period", report, future, 2, 5, PAGE_QH_KLINE, 0},
      {"a relative contract", report, future, 6, 5, PAGE_QH_KLINE, 0x0A0B030C},
      {"a relative contract from a chart", Desc(PAGE_KLINE, kSzStock, "000002", 12), future, 105, 5, PAGE_QH_KLINE,
       0x0000020C},
      {"mode 0 on a report", report, stock, 0, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show(c.from);
    const HWND before = Active()->GetSafeHwnd();
    g_pSelectedCode = c.pick;
    g_nCodeInputMode = c.mode;
    g_nKPeriod = c.period;
    // The wizard counts as holding a full code; Enter must reset this length and the mode in each
    // case, even when no page is switched.
    frame_->m_nCodeLen = 6;
    Key(VK_RETURN);
    EXPECT_EQ(g_nCodeInputMode, 0);
    EXPECT_EQ(frame_->m_nCodeLen, 0);
    if (!c.type.has_value()) {
      EXPECT_EQ(Active()->GetSafeHwnd(), before);
      continue;
    }
    ASSERT_NE(Active()->GetSafeHwnd(), before);
    const ST_PageDesc& shown = Active()->m_pageDesc;
    EXPECT_EQ(+shown.type, *c.type);
    EXPECT_EQ(+shown.param, c.param);
    EXPECT_EQ(shown.key.market, c.pick->market);
    EXPECT_EQ(CodeOf(shown.key), std::string(c.pick->code, 6));
    EXPECT_EQ(shown.key.selector, c.selector);
  }
}

// A pick on the report with linkage on: every chart that follows linkage shows the picked stock,
// and the report stays the active page.
TEST_F(PageNav, LinkageShowsThePickInEveryLinkedChart) {
  const ST_CodeRec* stock = FindZqCodeRec("600000", kShStock, ZQ_MATCH_CODE);
  ASSERT_NE(stock, nullptr);
  // The panes are filled one by one, as AddPane makes the new pane active and Show fills the
  // active one. They end up as a linked chart, a chart with flags set, a trend page and the
  // report.
  Show(Desc(PAGE_KLINE, kSzStock, "000002", 0x0205));
  AddPane();
  ST_PageDesc unlinked = Desc(PAGE_QH_KLINE, MKT_SHFE, "117001", 12);
  // Set before the page is shown, so that this chart keeps 117001 while the other one takes the
  // pick.
  unlinked.flags = 1;
  Show(unlinked);
  AddPane();
  Show(Desc(PAGE_TREND, kSzStock, "000002"));
  AddPane();
  Show(Desc(PAGE_REPORT, kShStock, "", 0x100));
  const HWND report = Active()->GetSafeHwnd();
  ASSERT_NE(frame_->GetPageView(3), nullptr);

  g_bLinkPages = 1;
  g_pSelectedCode = stock;
  g_nCodeInputMode = 1;
  g_nKPeriod = 4;
  Key(VK_RETURN);
  EXPECT_EQ(Active()->GetSafeHwnd(), report);
  EXPECT_EQ(+Active()->m_pageDesc.type, PAGE_REPORT);
  std::vector<std::string> shown;
  // GetPageView returns null past the last page, which ends the loop. The report is skipped
  // because it was checked above.
  for (int i = 0; CWnd* wnd = frame_->GetPageView(i); ++i) {
    auto* page = dynamic_cast<CBasePageView*>(wnd);
    if (page->GetSafeHwnd() == report) continue;
    shown.push_back(std::to_string(page->m_pageDesc.type) + " " + CodeOf(page->m_pageDesc.key));
  }
  // Sorting makes the result independent of pane order. It compares text, so "32867" comes before
  // "96". PAGE_TREND is 96 and keeps 000002, while PAGE_KLINE is 99 and moves to 600000.
  std::sort(shown.begin(), shown.end());
  const std::vector<std::string> expected = {"32867 117001", "96 000002", "99 600000"};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(g_bKeepPagePeriod, 1);
}

TEST_F(PageNav, AfterTheFuturesDataEveryPageAsksAgainAndChartsLoadFromTheStart) {
  Show(Desc(PAGE_KLINE, kShStock, "600000", 12));
  AddPane();
  Show(Desc(PAGE_QH_TICK, MKT_SHFE, "117001"));
  // Showing the two pages may already have logged calls; only those caused by the message should
  // count.
  CStandInChart::s_events.clear();
  frame_->SendMessage(UM_ACTION, ACT_QH_INIT_DONE, 0);
  // Each chart is restarted before it asks for data, and one page is finished before the next
  // begins.
  const std::vector<std::string> expected = {"restart 99", "request 99", "restart 32864", "request 32864"};
  EXPECT_EQ(CStandInChart::s_events, expected);
}

TEST_F(PageNav, ReleasingEveryPaneSendsTheTwelveByteForm) {
  frame_->SendReleaseAllPanes();
  // The request reaches the test service only while messages are pumped, so the test waits for it
  // to be recorded before looking at its content.
  ASSERT_TRUE(PumpMessagesUntil([this] { return !service_->ReleasedPanes().empty(); }, kWaitMs));
  EXPECT_EQ(service_->RefusedReleases(), 0);
  ASSERT_EQ(service_->ReleasedPanes().size(), 1U);
  EXPECT_EQ(service_->ReleasedPanes()[0].code, RELEASE_ALL_PANES);
  EXPECT_TRUE(service_->ReleasedPanes()[0].panes.empty());
}

// While a pane is maximized the root holds its history and number, and pages go on being
// remembered there; restoring gives both back to the leaf.
TEST_F(PageNav, AMaximizedPaneKeepsItsHistoryInTheRoot) {
  AddPane();
  CNestSplitWnd* leaf = Active()->m_pSplitPane;
  Show(Desc(PAGE_REPORT, kShStock, "", 1));
  Show(Desc(PAGE_REPORT, kShStock, "", 2));
  // The pointer is held on to so that the checks below can show the same history object moving
  // from leaf to root and back, not a copy of it.
  ST_PvInfo* info = leaf->GetPvInfo();
  ASSERT_EQ(info->m_nCntPvInfo, 1);

  frame_->SendMessage(WM_COMMAND, ID_MAXIMIZE_PANE);
  ASSERT_TRUE(g_bPaneMaximized);
  CNestSplitWnd* root = frame_->m_pRootSplit;
  EXPECT_EQ(root->GetPvInfo(), info);
  EXPECT_EQ(leaf->GetPvInfo(), nullptr);
  EXPECT_EQ(Active()->m_pSplitPane, root);
  // While the page itself sits in the root, the placeholder takes its position in the leaf, so the
  // leaf still has a page pointing to it.
  auto* placeholder = dynamic_cast<CBasePageView*>(frame_->m_pMaxPlaceholder);
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->m_pSplitPane, leaf);
  // Shown while maximized: report 2 joins report 1 in the history, making two entries, and the new
  // view becomes a child of the root.
  Show(Desc(PAGE_REPORT, kShStock, "", 3));
  EXPECT_EQ(info->m_nCntPvInfo, 2);
  EXPECT_EQ(Active()->GetParent(), root);

  frame_->SendMessage(WM_COMMAND, ID_MAXIMIZE_PANE);
  ASSERT_FALSE(g_bPaneMaximized);
  EXPECT_EQ(leaf->GetPvInfo(), info);
  EXPECT_EQ(root->GetPvInfo(), nullptr);
  EXPECT_EQ(Active()->m_pSplitPane, leaf);
  EXPECT_EQ(Active()->GetParent(), leaf);
  EXPECT_EQ(+Active()->m_pageDesc.param, 3);
  // Report 2 was remembered while the pane was maximized, so reaching it from the restored leaf
  // shows that the entry came back with the history.
  Key(VK_ESCAPE);
  EXPECT_EQ(+Active()->m_pageDesc.param, 2);
}
