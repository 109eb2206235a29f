// A night futures contract's trend in the running frame against the simulated quote server, on a
// Monday morning: its night part is Friday evening's, which the reply holds with prices and volumes,
// and the volume pane is scaled to the volumes, the open interest on its own axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "chart/bar_calendar.h"
#include "chart/kline_page_view.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "frame/main_frame.h"
#include "market/report_page_view.h"
#include "pages/base_page_view.h"
#include "pages/page_commands.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wm.h"
#include "terminal_fixture.h"

namespace {

// The terminal's clock and the simulator's both run from Monday 2026-12-28 10:00:10 in Shanghai.
int64_t g_mondayOffset = 0;
time_t MondayClock() { return static_cast<time_t>(std::time(nullptr) + g_mondayOffset); }

int64_t MondayMorning() {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 28;
  tm.tm_hour = 10;
  tm.tm_sec = 10;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

class NightTrendInFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    const int64_t start = MondayMorning();
    g_mondayOffset = start - std::time(nullptr);
    QuoteServiceOptions options;
    options.marketClock = true;
    options.marketClockOffset = g_mondayOffset;
    options.tradingDate = 20261228;
    options.dataTime = static_cast<int32_t>(start);
    service_.reset();
    service_ = std::make_unique<QuoteService>(*server_, options);
    SetClock(MondayClock);
    RegisterReportPage();
    RegisterChartPages();
    WriteWorkingFolder();
    CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg", "InitColor.cfg", "default.clr", "JyTime.cfg", "NightTrade.cfg"});
    CopyBuiltFiles({"former.idx", "former.con", "DudPanhou.dat"});
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 1200, 800), TRUE);
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nQhCodes > 0; }, kWaitMs));
  }
  void TearDown() override {
    CloseMainFrame();
    SetClock(nullptr);
    SetPageViewClass(PAGE_REPORT, nullptr);
    SetPageViewClass(PAGE_KLINE, nullptr);
    SetPageViewClass(PAGE_QH_KLINE, nullptr);
    SetPageViewClass(PAGE_TREND, nullptr);
    TerminalFixture::TearDown();
  }
  CTechAnalisysPageView* Chart() { return dynamic_cast<CTechAnalisysPageView*>(frame_->GetActiveView()); }
  // Enter on the first copper row of 上期所期货 with the trend chosen: page 96 with its bars.
  CTechAnalisysPageView* OpenCopperTrend() {
    frame_->SendMessage(WM_COMMAND, MenuCommandOf(frame_, {"行情报价", "期货期权", "上期所期货"}), 0);
    auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
    if (report == nullptr) return nullptr;
    report->SendMessage(WM_COMMAND, ID_PERIOD_TREND, 0);
    int row = -1;
    for (size_t i = 0; i < report->m_rows.size() && row < 0; ++i)
      if (std::strncmp(g_pQhContracts[report->m_rows[i].index].instrumentId, "cu", 2) == 0) row = static_cast<int>(i);
    if (row < 0) return nullptr;
    report->SetSelectedRow(row);
    report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    if (!PumpMessagesUntil([this] { return Chart() != nullptr && Chart()->m_pageDesc.type == PAGE_TREND; }, kWaitMs)) return nullptr;
    CTechAnalisysPageView* page = Chart();
    if (!PumpMessagesUntil([&] { return page->m_pChart->m_nBarCount > page->m_pChart->m_pSession->nightLength; }, kWaitMs)) return nullptr;
    return page;
  }
  CMainFrame* frame_ = nullptr;
};

}  // namespace

// Monday's night part is Friday evening's: its minutes show their own prices and volumes, not a flat
// line at the settlement, and the axis holds the night and Monday's morning as one day.
TEST_F(NightTrendInFrame, MondaysNightPartShowsFridayEveningsMinutes) {
  CTechAnalisysPageView* page = OpenCopperTrend();
  ASSERT_NE(page, nullptr);
  CTechTu* chart = page->m_pChart;
  ASSERT_EQ(chart->m_pSession->kind, 'N');
  EXPECT_EQ(chart->m_nDaysLaidOut, 1);
  const int first = chart->m_nFirstShownBar;
  const int night = chart->m_pSession->nightLength;
  ASSERT_GT(chart->m_nBarCount - first, night) << "the morning laid after the night";
  int traded = 0;
  int offNight = 0;
  bool moved = false;
  for (int s = 0; s < night; ++s) {
    const ST_KLine& b = chart->m_pBars[first + s];
    const CivilDate date = CivilFromDay(LocalBarDay(b.time).day);
    if (date.mday != 25 && date.mday != 26) ++offNight;
    if (b.volume > 0) ++traded;
    if (b.close != chart->m_nPriceBase) moved = true;
  }
  EXPECT_EQ(offNight, 0) << "night slots timed off Friday evening";
  EXPECT_GT(traded, night / 2) << "the night's minutes carry their volumes";
  EXPECT_TRUE(moved) << "the night's prices, not the settlement alone";
  const CivilDate morning = CivilFromDay(LocalBarDay(chart->m_pBars[first + night].time).day);
  EXPECT_EQ(morning.mday, 28);
  KeepPagePicture(page, "27-night-trend.png");
}

// The volume pane's sticks fill its height: its scale is the volumes', from 0, while the open
// interest, thousands of times larger, is drawn on a scale of its own.
TEST_F(NightTrendInFrame, TheVolumePaneIsScaledToTheVolumesAndTheOpenInterestApart) {
  CTechAnalisysPageView* page = OpenCopperTrend();
  ASSERT_NE(page, nullptr);
  CTechTu* chart = page->m_pChart;
  ASSERT_GE(chart->m_panes.size(), 2u);
  const CTechGraph* volume = chart->m_panes[1];
  int32_t most = 0;
  int64_t interest = 0;
  for (int i = volume->m_nFirstBar; i < chart->m_nBarCount && i < volume->m_nFirstBar + volume->m_nVisible; ++i) {
    most = std::max(most, chart->m_pBars[i].volume);
    interest = std::max<int64_t>(interest, chart->m_pBars[i].extra);
  }
  ASSERT_GT(most, 0);
  ASSERT_GT(interest, 10 * int64_t{most}) << "open interest far above the minute volumes";
  EXPECT_LE(volume->m_fMin, 0.0f);
  EXPECT_GE(volume->m_fMax, static_cast<float>(most));
  EXPECT_LT(volume->m_fMax, 2.0f * static_cast<float>(most)) << "the pane's scale is the volumes'";
}
