// The intraday trends in the running frame against the simulated quote server: the small trend
// beside a stock's day chart (today's from the chart's first reply, a chosen day's by Enter,
// 历史小分时图 and a double click), Enter without a cursor going to the trend page and back, the
// trend page's day axis, and a chart reply lost on the way asked for again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chart/kline_page_view.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "frame/main_frame.h"
#include "market/report_page_view.h"
#include "market/right_zoushi_obj.h"
#include "market/trend_panes.h"
#include "pages/base_page_view.h"
#include "platform/ui/menu.h"
#include "platform/ui/recording_dc.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wm.h"
#include "sim/chart_fault.h"
#include "terminal_fixture.h"

// The context menus of pages, built in code.
BOOL BuildContextMenu(UINT menuId, CMenu* menu);

namespace {

class TrendsInFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    RegisterReportPage();
    RegisterChartPages();
    WriteWorkingFolder();
    CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg", "InitColor.cfg", "default.clr", "JyTime.cfg", "NightTrade.cfg"});
    CopyBuiltFiles({"former.idx", "former.con", "DudPanhou.dat"});
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 1200, 800), TRUE);
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, kWaitMs));
  }
  void TearDown() override {
    SetClock(nullptr);
    CloseMainFrame();
    SetPageViewClass(PAGE_REPORT, nullptr);
    SetPageViewClass(PAGE_KLINE, nullptr);
    SetPageViewClass(PAGE_QH_KLINE, nullptr);
    SetPageViewClass(PAGE_TREND, nullptr);
    TerminalFixture::TearDown();
  }
  UINT CommandOf(std::initializer_list<const char*> path) { return MenuCommandOf(frame_, path); }
  CTechAnalisysPageView* Chart() { return dynamic_cast<CTechAnalisysPageView*>(frame_->GetActiveView()); }
  static CRightZoushiObj* SmallTrendOf(CBasePageView* page) {
    for (CDrawObj* pane : page->m_panes)
      if (auto* trend = dynamic_cast<CRightZoushiObj*>(pane)) return trend;
    return nullptr;
  }
  // 日线 on the 上证A股 report and Enter on its first row: the day chart with its bars and today's
  // small trend in.
  CTechAnalisysPageView* OpenDayChart() {
    frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
    auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
    if (report == nullptr) return nullptr;
    report->SendMessage(WM_COMMAND, 32989, 0);  // 日线
    report->SetSelectedRow(0);
    report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    if (!PumpMessagesUntil([this] { return Chart() != nullptr; }, kWaitMs)) return nullptr;
    CTechAnalisysPageView* page = Chart();
    CRightZoushiObj* trend = SmallTrendOf(page);
    if (trend == nullptr || !PumpMessagesUntil([&] { return page->m_pChart->m_nBarCount > 10 && trend->m_bHaveData; }, kWaitMs))
      return nullptr;
    return page;
  }

  CMainFrame* frame_ = nullptr;
};

}  // namespace

// Enter with the cursor on a day bar, 历史小分时图 and a double click on a bar each ask for that day's
// trend, which the small trend shows under its date while the chart's own request stays the view's.
TEST_F(TrendsInFrame, EnterOnADayBarShowsThatDayInTheSmallTrendAsDo33097AndADoubleClick) {
  CTechAnalisysPageView* page = OpenDayChart();
  ASSERT_NE(page, nullptr);
  CTechTu* chart = page->m_pChart;
  CRightZoushiObj* trend = SmallTrendOf(page);
  const int32_t today = trend->m_nShownDate;
  EXPECT_GT(trend->m_pPrice->m_rcPlot.Width(), 0) << "laid out in the side column";
  const int16_t barTag = page->m_nReqTag;

  const int bar = chart->m_nBarCount - 5;
  chart->SetCursor(bar, page, -1);
  page->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return trend->m_nShownDate == chart->BarDateCode(bar); }, kWaitMs));
  EXPECT_EQ(service_->Requests(0x0F00), 1);
  EXPECT_NE(trend->m_nShownDate, today);
  EXPECT_EQ(trend->m_series.m_nCount, 240) << "the day's minutes on the stock's axis";
  EXPECT_EQ(page->m_nReqTag, barTag) << "the chart's request keeps its tag";
  EXPECT_EQ(Chart(), page) << "Enter on a bar stays on the page";

  CMenu menu;
  ASSERT_TRUE(BuildContextMenu(120, &menu));
  CString text;
  ASSERT_TRUE(menu.GetMenuString(33097, text, MF_BYCOMMAND));
  EXPECT_EQ(text, "历史小分时图");
  const int other = chart->m_nBarCount - 8;
  chart->SetCursor(other, page, -1);
  page->SendMessage(WM_COMMAND, 33097, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return trend->m_nShownDate == chart->BarDateCode(other); }, kWaitMs));
  EXPECT_EQ(service_->Requests(0x0F00), 2);

  const int third = chart->m_nBarCount - 3;
  const CTechGraph* price = chart->m_panes[0];
  const int x = price->GetBarX(third);
  ASSERT_GT(x, 0);
  const LPARAM at = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>((price->m_rcPlot.top + price->m_rcPlot.bottom) / 2));
  page->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  page->SendMessage(WM_LBUTTONUP, 0, at);
  page->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  ASSERT_TRUE(PumpMessagesUntil([&] { return trend->m_nShownDate == chart->BarDateCode(third); }, kWaitMs));
  EXPECT_EQ(chart->m_nCursor, third);
}

// With no cursor Enter is F5 and Esc by turns: the day chart's goes to the trend page, whose next
// Enter leaves it for the list the chart was opened from.
TEST_F(TrendsInFrame, EnterWithoutACursorAlternatesTheTrendPageAndBack) {
  CTechAnalisysPageView* page = OpenDayChart();
  ASSERT_NE(page, nullptr);
  ASSERT_LT(page->m_pChart->m_nCursor, 0);
  page->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr && Chart()->m_pageDesc.type == PAGE_TREND; }, kWaitMs));
  EXPECT_EQ(g_nPageKeyCount, 1);
  Chart()->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return dynamic_cast<CReportPageView*>(frame_->GetActiveView()) != nullptr; }, kWaitMs));
  EXPECT_EQ(g_nPageKeyCount, 0);
  EXPECT_EQ(service_->Requests(0x0F00), 0);
}

// The trend of three days writes each day's date at its first mark, the session's marks between and
// the close at the end of the last day.
TEST_F(TrendsInFrame, TheTrendPageLabelsEachDayAtItsSessionMarks) {
  CTechAnalisysPageView* page = OpenDayChart();
  ASSERT_NE(page, nullptr);
  page->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr && Chart()->m_pageDesc.type == PAGE_TREND; }, kWaitMs));
  CTechAnalisysPageView* trendPage = Chart();
  CTechTu* chart = trendPage->m_pChart;
  ASSERT_TRUE(PumpMessagesUntil([&] { return chart->m_nBarCount > 0; }, kWaitMs));
  trendPage->SendMessage(WM_COMMAND, 35344, 0);  // 最近3日
  ASSERT_TRUE(PumpMessagesUntil([&] { return chart->m_nDaysLaidOut == 3; }, kWaitMs));
  EXPECT_EQ(chart->m_panes[0]->m_nVisible, 3 * chart->SlotsPerDay()) << "the panes show the three days the reply brought";
  CRect client;
  trendPage->GetClientRect(&client);
  CRecordingDC dc;
  trendPage->DrawPanes(&dc, &client);
  std::vector<std::string> labels;
  for (const DrawRecord& r : dc.Find(DrawOp::kText))
    if (r.rect.top >= chart->m_rcTimeAxis.top && r.rect.top < chart->m_rcTimeAxis.bottom) labels.emplace_back(static_cast<const char*>(r.text));
  const int perDay = chart->SlotsPerDay();
  std::vector<std::string> dates;
  for (int d = 0; d < 3; ++d) {
    const int bar = chart->m_nFirstShownBar + d * perDay;
    ASSERT_LT(bar, chart->m_nBarCount);
    const int32_t code = chart->BarDateCode(bar);
    char text[8];
    std::snprintf(text, sizeof text, "%02d/%02d", code / 100 % 100, code % 100);
    dates.emplace_back(text);
  }
  std::string all;
  for (const std::string& l : labels) all += l + "|";
  SCOPED_TRACE(all);
  ASSERT_GE(labels.size(), 4u);
  EXPECT_EQ(labels.front(), dates[0]);
  EXPECT_NE(std::find(labels.begin(), labels.end(), dates[1]), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), dates[2]), labels.end());
  EXPECT_EQ(labels.back(), "15:00") << "the last day's close at the end";
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "15:00"), 1);
}

namespace {

int64_t g_clockShift = 0;
time_t ShiftedClock() { return time(nullptr) + g_clockShift; }

}  // namespace

// A first reply cut short is refused and the request stays out: ten seconds on, the page's tick
// sends it again under a new sequence, and the chart fills.
TEST_F(TrendsInFrame, ABarReplyLostOnTheWayIsAskedAgainAfterTenSeconds) {
  g_clockShift = 0;
  SetClock(ShiftedClock);
  service_->SetChartFault(SimChartFault::kCut);
  frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
  auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
  ASSERT_NE(report, nullptr);
  report->SendMessage(WM_COMMAND, 32989, 0);  // 日线
  report->SetSelectedRow(0);
  report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr && service_->Requests(0x0993) == 1; }, kWaitMs));
  CTechAnalisysPageView* page = Chart();
  PumpMessagesUntil([] { return false; }, 1500);
  EXPECT_EQ(page->m_pChart->m_nBarCount, 0) << "the cut reply is refused";
  EXPECT_EQ(page->m_bAwaiting, 1);
  EXPECT_EQ(service_->Requests(0x0993), 1) << "not before ten seconds";
  const int16_t lost = page->m_nReqTag;
  g_clockShift = CHART_REASK_SECONDS;
  ASSERT_TRUE(PumpMessagesUntil([&] { return page->m_pChart->m_nBarCount > 0; }, kWaitMs));
  EXPECT_EQ(service_->Requests(0x0993), 2) << "the same first request again";
  EXPECT_NE(page->m_nReqTag, lost);
  EXPECT_EQ(page->m_bAwaiting, 0);
}
