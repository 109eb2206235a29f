// The multi-contract analysis in the running frame against the simulated quote server: the
// dialog's checks, the comparison page built from both legs' replies, F5, a period change and
// the stored analyses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "chart/comp_layouts.h"
#include "chart/comp_page_view.h"
#include "chart/comp_tech_tu.h"
#include "chart/kline_page_view.h"
#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "sim/chart_service.h"
#include "frame/arbitrage_analysis_dlg.h"
#include "frame/main_frame.h"
#include "market/report_page_view.h"
#include "pages/page_commands.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wm.h"
#include "res/compare_ids.h"
#include "terminal_fixture.h"

namespace {

// Builds the key of a table record. The index must be the record's own place in its table and fit
// in 16 bits; the fields not set here stay zero, so selector is 0 and no relative month is chosen.
ST_ContractKey KeyOf(const ST_CodeRec& rec, int index) {
  ST_ContractKey key{};
  key.market = rec.market;
  std::memcpy(key.code, rec.code, sizeof key.code);
  key.index = static_cast<int16_t>(index);
  return key;
}

bool SameDay(int32_t a, int32_t b) { return CompareTimes(a, b, PERIOD_DAY) == 0; }

// Opens comparison pages through the real dialog. The tests put two contracts into
// g_multiContracts, the dialog takes them from there, and OK leads to a page whose chart combines
// the replies of both legs. That record is global, so it is cleared before and after each test.
class CompareInFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    RegisterReportPage();
    RegisterChartPages();
    WriteWorkingFolder();
    CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg", "InitColor.cfg", "default.clr", "JyTime.cfg", "NightTrade.cfg"});
    CopyBuiltFiles({"former.idx", "former.con", "former.cfg"});
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 1200, 800), TRUE);
    // More than two of each, because the tests take records 0, 1 and 2 without checking the counts
    // again.
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 2 && g_nQhCodes > 2; }, kWaitMs));
    g_multiContracts = {};
  }
  void TearDown() override {
    CloseMainFrame();
    SetPageViewClass(PAGE_REPORT, nullptr);
    SetPageViewClass(PAGE_KLINE, nullptr);
    SetPageViewClass(PAGE_QH_KLINE, nullptr);
    SetPageViewClass(PAGE_TREND, nullptr);
    SetPageViewClass(PAGE_QH_TICK, nullptr);
    SetPageViewClass(PAGE_QH_COMPARE, nullptr);
    g_multiContracts = {};
    TerminalFixture::TearDown();
  }
  // Null while another kind of page is active, which the tests use as the sign that the analysis
  // is not yet open or already closed.
  CQhTechCompView* Page() { return dynamic_cast<CQhTechCompView*>(frame_->GetActiveView()); }
  // Null once the dialog has closed, so comparing it with an earlier pointer shows whether a
  // refused OK left the same dialog open.
  CArbitrageAnalysisDlg* Dialog() { return dynamic_cast<CArbitrageAnalysisDlg*>(frame_->m_pModeless[MODELESS_MULTI]); }
  CArbitrageAnalysisDlg* OpenDialog() {
    const UINT id = MenuCommandOf(frame_, {"技术分析", "多合约(套利)分析"});
    // EXPECT and not ASSERT, since a GoogleTest ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(id, ID_MULTI_ANALYSIS);
    frame_->SendMessage(WM_COMMAND, id, 0);
    return Dialog();
  }
  bool WasAsked(const char* text) const {
    for (const TerminalFixture::Asked& a : asked_)
      if (a.text == text) return true;
    return false;
  }
  // The analysis of two contracts opened from the dialog in the period of a button; the page once C
  // has bars, else null.
  CQhTechCompView* OpenAnalysis(const ST_ContractKey& a, const ST_ContractKey& b, UINT periodButton = IDC_COMP_PERIOD_DAY) {
    // The contracts must be in the record before the dialog opens, because it shows what the
    // record holds at that moment.
    g_multiContracts.head.keyA = a;
    g_multiContracts.head.keyB = b;
    CArbitrageAnalysisDlg* dlg = OpenDialog();
    if (dlg == nullptr) return nullptr;
    // Checking one button from code does not clear the others, so these are cleared first to leave
    // a single period chosen.
    for (UINT id : {IDC_COMP_PERIOD_MIN1, IDC_COMP_PERIOD_MIN5, IDC_COMP_PERIOD_DAY, IDC_COMP_PERIOD_MONTH})
      dlg->CheckDlgButton(static_cast<int>(id), 0);
    dlg->CheckDlgButton(static_cast<int>(periodButton), 1);
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    if (!PumpMessagesUntil([this] { return Page() != nullptr && Page()->m_pChart != nullptr && Page()->m_pChart->m_nBarCount > 0; }, kWaitMs))
      return nullptr;
    return Page();
  }
  // Every C bar stands on an A and a B bar of its period that the legs' replies brought, and its
  // close is the ratio or spread of theirs.
  void ExpectBarsFromLegs(const CQhTechCompTu& chart) {
    // Stops an empty chart from passing, as the loop below would then check nothing. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_GT(chart.m_nBarCount, 0);
    const ST_CompScale& s = chart.m_scale;
    for (int i = 0; i < chart.m_nBarCount; ++i) {
      const ST_KLine& c = chart.m_pBars[i];
      const ST_KLine* found[2] = {};
      for (int leg = 0; leg < 2; ++leg)
        for (const ST_KLine& bar : chart.m_legs[leg].bars)
          if (CompareTimes(bar.time, c.time, chart.m_nPeriod) == 0) found[leg] = &bar;
      ASSERT_NE(found[0], nullptr) << "bar " << i;
      ASSERT_NE(found[1], nullptr) << "bar " << i;
      // With k 1 and divisor 1000, closes of 1200 and 800 give a ratio of 1500. With kA and kB 1
      // and constant 5 the same closes give a spread of 405. Both are cut toward zero, which
      // matters for a spread below zero: -3.7 becomes -3.
      const double expected = s.ratio ? std::trunc(s.k * s.divisor * found[0]->close / found[1]->close)
                                      : std::trunc(found[0]->close * s.kA - found[1]->close * s.kB + double(s.constant));
      EXPECT_EQ(c.close, static_cast<int32_t>(expected)) << "bar " << i;
      if (i > 0) {
        // Strictly rising times also rule out two C bars with the same time stamp.
        EXPECT_LT(chart.m_pBars[i - 1].time, c.time);
      }
    }
  }

  CMainFrame* frame_ = nullptr;
};

}  // namespace

// One dialog goes through three refusals, a missing contract, an intraday period with a relative
// month and a constant that is no number, before an OK it accepts. Every refusal must leave the
// same dialog open.
TEST_F(CompareInFrame, TheDialogRefusesAMissingContractAndARelativeIntradayAnalysis) {
  // Only A is set; B stays empty from SetUp, and that is what the first OK is refused for.
  g_multiContracts.head.keyA = KeyOf(g_pZqCodes[0], 0);
  CArbitrageAnalysisDlg* dlg = OpenDialog();
  ASSERT_NE(dlg, nullptr);
  dlg->SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WasAsked("合约代码输入有误"));
  ASSERT_EQ(Dialog(), dlg) << "the dialog stays open";

  // A listed futures contract may take a relative month; with one an intraday period is refused.
  int listed = -1;
  for (int i = 0; i < g_nQhCodes && listed < 0; ++i)
    if (g_pQhContracts[i].varietyFlags & QH_VF_LISTED) listed = i;
  ASSERT_GE(listed, 0);
  g_multiContracts.head.keyA = KeyOf(g_pQhCodes[listed], listed);
  // B is any other futures contract: record 1 when the listed one is record 0, otherwise record 0.
  g_multiContracts.head.keyB = KeyOf(g_pQhCodes[listed == 0 ? 1 : 0], listed == 0 ? 1 : 0);
  // The record was changed behind the open dialog, so its controls have to be filled again before
  // OK reads them.
  dlg->ShowRecord();
  auto* relativeA = dynamic_cast<CComboBox*>(dlg->GetDlgItem(IDC_COMP_RELATIVE_FIRST));
  ASSERT_NE(relativeA, nullptr);
  relativeA->SetCurSel(1);
  dlg->CheckDlgButton(IDC_COMP_PERIOD_DAY, 0);
  dlg->CheckDlgButton(IDC_COMP_PERIOD_MIN5, 1);
  dlg->SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WasAsked("相对合约连续图 周期只能选日、月、周!"));
  EXPECT_EQ(Dialog(), dlg);
  // KeyOf left selector at 0, so the 1 comes from the combo box: the refused OK has already taken
  // it into the record.
  EXPECT_EQ(g_multiContracts.head.keyA.selector, 1);

  dlg->SetDlgItemText(IDC_COMP_K1, "x2");
  dlg->CheckDlgButton(IDC_COMP_PERIOD_MIN5, 0);
  // DAY + 1 is the week button. The period is now acceptable with a relative month, so the next
  // refusal can only be due to the constant "x2".
  dlg->CheckDlgButton(IDC_COMP_PERIOD_DAY + 1, 1);
  dlg->SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_EQ(Dialog(), dlg) << "a constant that is no number keeps the dialog open";
  dlg->SetDlgItemText(IDC_COMP_K1, "2");
  dlg->SendMessage(WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Page() != nullptr; }, kWaitMs)) << "周 is accepted";
  EXPECT_EQ(Page()->m_block.head.period, PERIOD_WEEK);
  EXPECT_FLOAT_EQ(Page()->m_block.head.k1, 2.0f);
  EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(CompareInFrame, AStockPairsRatioComesFromBothRepliesAndF5MakesItASpread) {
  CQhTechCompView* page = OpenAnalysis(KeyOf(g_pZqCodes[0], 0), KeyOf(g_pZqCodes[1], 1));
  ASSERT_NE(page, nullptr);
  CQhTechCompTu& chart = *page->m_pChart;
  EXPECT_EQ(page->m_pageDesc.type, PAGE_QH_COMPARE);
  EXPECT_EQ(chart.m_legs[0].seq & 1, 0) << "leg A asks under an even sequence";
  EXPECT_EQ(chart.m_legs[1].seq & 1, 1) << "leg B under an odd one";
  EXPECT_TRUE(chart.m_scale.ratio);
  ExpectBarsFromLegs(chart);
  EXPECT_NE(chart.m_strTitle.Find("套利分析 虚拟合约C为比价"), -1);
  // The legs' bar arrays run parallel to C's: index i means the same day in all three.
  for (int i = 0; i < chart.m_nBarCount; ++i) {
    EXPECT_TRUE(SameDay(chart.m_pLegBars[0][i].time, chart.m_pBars[i].time));
    EXPECT_TRUE(SameDay(chart.m_pLegBars[1][i].time, chart.m_pBars[i].time));
  }

  page->SendMessage(WM_KEYDOWN, VK_F5, 0);
  // Nothing is pumped after F5, so the spread must be computed from the bars the legs already
  // hold.
  EXPECT_FALSE(chart.m_scale.ratio);
  EXPECT_EQ(page->m_block.head.ratio, 0);
  ExpectBarsFromLegs(chart);
  EXPECT_NE(chart.m_strTitle.Find("差价"), -1);

  // 5分钟: both legs are asked again and C is made of five-minute bars.
  page->SendMessage(WM_COMMAND, ID_PERIOD_FIRST + PERIOD_MIN5, 0);
  EXPECT_EQ(chart.m_nPeriod, PERIOD_MIN5);
  ASSERT_TRUE(PumpMessagesUntil([&] { return chart.m_nBarCount > 0; }, kWaitMs));
  // The helper pairs bars by the chart's current period, so the legs are now matched by
  // five-minute bars and no longer by days.
  ExpectBarsFromLegs(chart);
}

TEST_F(CompareInFrame, FuturesOfTwoExchangesPairByTheirDays) {
  int a = -1, b = -1;
  // Takes the first contract that is not option-like as A, then the first later one whose market
  // has another session offset as B. The loop ends when B is found, and b stays -1 if there is
  // none.
  for (int i = 0; i < g_nQhCodes && b < 0; ++i) {
    if (g_pQhContracts[i].kindFlags & QH_KIND_OPTION_LIKE) continue;
    if (a < 0) {
      a = i;
    } else if (QhMarketOffset(g_pQhCodes[i].market) != QhMarketOffset(g_pQhCodes[a].market)) {
      b = i;
    }
  }
  ASSERT_GE(b, 0) << "the simulator lists exchanges with different session offsets";
  CQhTechCompView* page = OpenAnalysis(KeyOf(g_pQhCodes[a], a), KeyOf(g_pQhCodes[b], b));
  ASSERT_NE(page, nullptr);
  ExpectBarsFromLegs(*page->m_pChart);
}

TEST_F(CompareInFrame, AClosedAnalysisIsStoredFoundAgainAndDeleted) {
  const ST_ContractKey a = KeyOf(g_pZqCodes[0], 0), b = KeyOf(g_pZqCodes[2], 2);
  ASSERT_NE(OpenAnalysis(a, b), nullptr);
  ASSERT_EQ(CompLayoutCount(), 0);
  // Going to a report page closes the analysis page, and that closing is what stores the layout.
  frame_->SendMessage(WM_COMMAND, MenuCommandOf(frame_, {"行情报价", "沪深分类股", "上证A股"}), 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Page() == nullptr; }, kWaitMs));
  ASSERT_EQ(CompLayoutCount(), 1) << "the page's layout went into the stored analyses";

  // Clearing the whole record leaves only the two keys set below, so the dialog has to find the
  // stored analysis by its contracts.
  g_multiContracts = {};
  g_multiContracts.head.keyA = a;
  g_multiContracts.head.keyB = b;
  CArbitrageAnalysisDlg* dlg = OpenDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->m_nFound, 0);
  auto* list = dynamic_cast<CListCtrl*>(dlg->GetDlgItem(IDC_COMP_LIST));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(list->GetItemText(0, 1), CString(g_pZqCodes[0].name, static_cast<int>(strnlen(g_pZqCodes[0].name, 8))));

  // Another record on the screen: a click on the stored row brings its analysis back.
  g_multiContracts.head.keyA = {};
  g_multiContracts.head.ratio = 0;
  // Wipes the result of the first search, so the 0 expected below can only come from the click.
  dlg->m_nFound = -1;
  // The notification sent below is made by hand and selects nothing itself, so the row is selected
  // first.
  list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  NMHDR click{};
  click.hwndFrom = list->GetSafeHwnd();
  click.idFrom = IDC_COMP_LIST;
  click.code = NM_CLICK;
  dlg->SendMessage(WM_NOTIFY, IDC_COMP_LIST, reinterpret_cast<LPARAM>(&click));
  EXPECT_EQ(dlg->m_nFound, 0);
  EXPECT_EQ(std::memcmp(g_multiContracts.head.keyA.code, a.code, sizeof a.code), 0);
  // The record's ratio was set to 0 above, so this 1 was read back from the stored analysis.
  EXPECT_EQ(g_multiContracts.head.ratio, 1);

  dlg->SendMessage(WM_COMMAND, IDC_COMP_DELETE, 0);
  EXPECT_EQ(CompLayoutCount(), 0);
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(g_multiContracts.head.keyA.market, 0) << "the record's contracts are cleared";
}

TEST_F(CompareInFrame, LegsWithLocalDayFilesAskOnlyForTheDaysTheFilesLack) {
  const CSimMarket market = service_->Market();
  const time_t weekAgo = CurrentTime() - 7 * 86400;
  const int32_t lastDate = CTimeToIntDate(CTime(weekAgo), false);
  // The files are made from the same market and seed as the simulated server, so their days and
  // the served days belong to one history. They end a week ago, which leaves a gap for the
  // requests to fill.
  ASSERT_GT(WriteSimHistoryFiles(market, serviceOptions_.seed, dir_ + "data", lastDate), 2);
  // The data folder came after the frame looked for it at its start.
  g_bLocalHis |= LOCAL_HIS_ZQ;
  CQhTechCompView* page = OpenAnalysis(KeyOf(g_pZqCodes[0], 0), KeyOf(g_pZqCodes[1], 1));
  ASSERT_NE(page, nullptr);
  CQhTechCompTu& chart = *page->m_pChart;
  // OpenAnalysis returns as soon as C has bars, which the files alone may provide. The request
  // counts are looked at only after both legs have finished.
  ASSERT_TRUE(PumpMessagesUntil([&] { return chart.m_legs[0].state == REQ_STATE_DONE && chart.m_legs[1].state == REQ_STATE_DONE; }, kWaitMs));
  for (int leg = 0; leg < 2; ++leg) {
    EXPECT_TRUE(chart.m_legs[leg].HasLongHis(PERIOD_DAY)) << leg;
    // The count is negative here, so its negation is the number of days asked for. A gap of seven
    // calendar days must give at least 1 and fewer than 20.
    EXPECT_GT(-page->m_req[leg].count, 0) << "the days after the file's last were asked for";
    EXPECT_LT(-page->m_req[leg].count, 20) << "and no more";
    EXPECT_GT(chart.m_legs[leg].longHis.Count(), 1000) << "the file's days are held";
  }
  // So few days were requested that more than 1000 bars can only come from joining the file's days
  // of both legs.
  EXPECT_GT(chart.m_nBarCount, 1000) << "C reaches back through the files";
  ExpectBarsFromLegs(chart);
}
