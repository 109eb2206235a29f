// The chart extras in the running frame against the simulated quote server: 技术分析 › Tick on a
// stock's day chart opens it, the server's ticks arrive and each pushed trade follows them;
// F10 on either page shows the stock's company information; 查看图表数据 lists the day chart's bars and exports them; a right drag gives 区间统计, a left
// drag zooms; its amount is known over the days of the stock's file and of the server alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "chart/chart_data_dlg.h"
#include "chart/interval_stat_dlg.h"
#include "chart/kline_page_view.h"
#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "chart/tick_chart.h"
#include "chart/tick_page_view.h"
#include "chart/trend_page_view.h"
#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/page_types.h"
#include "frame/main_frame.h"
#include "market/info_dlg.h"
#include "market/report_page_view.h"
#include "platform/ui/answerer.h"
#include "platform/ui/controls.h"
#include "pages/formatters.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/recording_dc.h"
#include "platform/ui/wm.h"
#include "res/chart_ids.h"
#include "sim/chart_service.h"
#include "sim/info_service.h"
#include "terminal_fixture.h"

namespace {

// Each test starts from a 1200 by 800 frame with both code tables loaded, and reaches a chart as a
// user would: menu, report list, first row, Enter. The server and the terminal share one process
// clock and zone, so the zone is switched for the whole test and put back afterwards.
class ChartExtrasInFrame : public TerminalFixture {
 protected:
  // Every push reaches the frame, which asks for no quote subscription of its own here.
  ChartExtrasInFrame() { serviceOptions_.pushUnsubscribed = true; }
  void SetUp() override {
    // The server stamps ticks on the exchange's clock, the terminal on the local one: they agree
    // where the terminal runs, in the exchange's zone.
    const char* zone = std::getenv("TZ");
    // The value is copied into a string because the pointer getenv returned may no longer hold it
    // once setenv has changed the variable.
    savedZone_ = zone != nullptr ? zone : "";
    // An unset TZ and an empty one both leave savedZone_ empty; this flag lets TearDown tell them
    // apart and choose between setenv and unsetenv.
    hadZone_ = zone != nullptr;
    setenv("TZ", "Asia/Shanghai", 1);
    // tzset makes the C library take up the new TZ, and it runs before the base SetUp so that what
    // is started there already works in that zone.
    tzset();
    TerminalFixture::SetUp();
    RegisterReportPage();
    RegisterChartPages();
    // The page classes are registered and the folder is filled before OpenDocument, so the frame
    // finds them when it starts.
    WriteWorkingFolder();
    CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg", "InitColor.cfg", "default.clr", "JyTime.cfg", "NightTrade.cfg"});
    CopyBuiltFiles({"former.idx", "former.con", "DudPanhou.dat"});
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 1200, 800), TRUE);
    // The tests index the code and quote tables right away, so both must have arrived first. A
    // failed assertion here skips the test body, but TearDown still runs.
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, kWaitMs));
  }
  // Undoes SetUp roughly in reverse: the frame goes first, while its page classes are still
  // registered, and the time zone last, after the base fixture has been torn down.
  void TearDown() override {
    CloseMainFrame();
    for (uint16_t type : {PAGE_REPORT, PAGE_KLINE, PAGE_QH_KLINE, PAGE_TREND, PAGE_QH_TICK}) SetPageViewClass(type, nullptr);
    // The period is a global that outlives the frame, so a chart opened by one test would
    // otherwise set the period the next one starts with.
    g_nKPeriod = PERIOD_DAY;
    TerminalFixture::TearDown();
    if (hadZone_) setenv("TZ", savedZone_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // Finds a command by the captions on its menu path, so a test fails if the entry is missing from
  // the loaded menu and not only if its number changes.
  UINT CommandOf(std::initializer_list<const char*> path) { return MenuCommandOf(frame_, path); }
  // Null while another kind of page is active, which is what the waits poll for. The F10 test
  // relies on it accepting the tick page too, so a result that is not null does not prove that the
  // day chart is showing; TickPage() tells the two apart.
  CTechAnalisysPageView* Chart() { return dynamic_cast<CTechAnalisysPageView*>(frame_->GetActiveView()); }
  CQhTickPageView* TickPage() { return dynamic_cast<CQhTickPageView*>(frame_->GetActiveView()); }
  // Does nothing unless SHUOHE_SHOT_DIR is set. An assertion that fails in here leaves only this
  // helper, and the calling test goes on.
  void KeepPicture(CBasePageView* page, const char* name) {
    const char* shots = std::getenv("SHUOHE_SHOT_DIR");
    if (shots == nullptr) return;
    CRect client;
    page->GetClientRect(&client);
    CDC dc;
    CBitmap picture;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(picture.CreateCompatibleBitmap(&dc, client.Width(), client.Height()));
    dc.SelectObject(&picture);
    // A fresh bitmap has no defined content, so the ground is painted black before the panes are
    // drawn over it.
    dc.FillSolidRect(&client, RGB(0, 0, 0));
    page->DrawPanes(&dc, &client);
    EXPECT_TRUE(picture.SaveAsPng((std::string(shots) + "/" + name).c_str()));
  }

  CMainFrame* frame_ = nullptr;
  std::string savedZone_;
  bool hadZone_ = false;
};

}  // namespace

// Runs from the report to the day chart to the tick page, then checks four things in turn: the
// ticks the server had, the ticks added by pushes, where titles and lines are drawn, and which
// menu entries are grey.
TEST_F(ChartExtrasInFrame, TickOnADayChartOpensTheTickPageWhichFollowsPushes) {
  frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
  auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
  ASSERT_NE(report, nullptr);
  report->SendMessage(WM_COMMAND, 32989, 0);  // 日线
  report->SetSelectedRow(0);
  // The row is copied because it is still compared and used as an index after another page has
  // taken the report's place.
  const ST_BlkItem row = report->m_rows[0];
  report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr; }, kWaitMs));
  // Trades of the row's stock before the tick page asks.
  const auto followed = service_->FollowedStocks();
  // The push loop further down waits for trades of this very stock, so it must be among those the
  // server trades.
  ASSERT_NE(std::find(followed.begin(), followed.end(), static_cast<int>(row.index)), followed.end())
      << "the first row is a stock every push trades";
  // Six pushes give the server trades of the day to answer with; the wait for at least six ticks
  // below counts on them.
  for (int i = 0; i < 6; ++i) service_->PushOnce();

  const UINT tick = CommandOf({"技术分析", "Tick"});
  ASSERT_EQ(tick, 32977u);
  frame_->SendMessage(WM_COMMAND, tick, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return TickPage() != nullptr; }, kWaitMs));
  CQhTickPageView* page = TickPage();
  EXPECT_EQ(page->m_pageDesc.type, PAGE_QH_TICK);
  // Only the seven leading bytes, which identify the instrument in both structures, are compared;
  // the rest of the row is left out.
  EXPECT_EQ(std::memcmp(&page->m_key, &row, 7), 0);
  CQhTickTu* chart = page->TickChart();
  ASSERT_NE(chart, nullptr);
  std::vector<std::string> names;
  for (CTechGraph* pane : chart->m_panes) names.emplace_back(pane->FirstIndicator()->m_szName);
  EXPECT_EQ(names, (std::vector<std::string>{"TICK", "VOLTICK", "MACD"}));
  // The count must be exactly one: a page that asked twice before it was polled would let this
  // wait run out.
  ASSERT_TRUE(PumpMessagesUntil([this] { return service_->Requests(0x09D3) == 1; }, kWaitMs));
  ASSERT_TRUE(PumpMessagesUntil([&] { return chart->m_nBarCount >= 6; }, kWaitMs)) << "the server's ticks";
  const int served = chart->m_nBarCount;
  // The quote counts volume in single shares and a tick in units of attr. With attr 100, a quote
  // volume of 12345 becomes a tick volume of 123, the remainder being dropped. The lower bound of
  // 1 avoids a division by zero when attr is 0.
  const int32_t unit = std::max(int32_t{g_pZqCodes[row.index].attr}, 1);
  EXPECT_EQ(chart->m_pTicks[served - 1].dayVolume, g_pZqHq[row.index].Word(HQ_WORD_VOLUME) / unit);

  // Each trade of the stock that reaches the page becomes a tick; a push need not trade it.
  for (int i = 0; i < 40 && chart->m_nBarCount < served + 4; ++i) {
    // The volume before the push is kept so that the wait below can see whether this push traded
    // the stock.
    const int32_t volume = g_pZqHq[row.index].Word(HQ_WORD_VOLUME);
    service_->PushOnce();
    // The result is ignored on purpose: after a push without a trade of this stock the wait just
    // runs out after two seconds and the loop tries again.
    PumpMessagesUntil([&] { return g_pZqHq[row.index].Word(HQ_WORD_VOLUME) != volume; }, 2000);
    // The quote and the chart are updated separately, so the chart gets time to catch up. Without
    // a new trade the condition holds at once.
    ASSERT_TRUE(PumpMessagesUntil([&] { return chart->m_pTicks[chart->m_nBarCount - 1].dayVolume ==
                                               g_pZqHq[row.index].Word(HQ_WORD_VOLUME) / unit; }, kWaitMs))
        << "the newest trade is the last tick";
  }
  EXPECT_GE(chart->m_nBarCount, served + 4);
  // No messages are pumped between here and the last use of this reference, so no push can add a
  // tick to the array meanwhile.
  const ST_TickRec& last = chart->m_pTicks[chart->m_nBarCount - 1];
  EXPECT_EQ(last.last, g_pZqHq[row.index].Word(HQ_WORD_LAST));
  EXPECT_EQ(last.dayVolume, g_pZqHq[row.index].Word(HQ_WORD_VOLUME) / unit);
  // The day's volume must rise strictly from tick to tick, which rules out a trade entered twice
  // and a pushed tick placed before the served ones.
  for (int i = 1; i < chart->m_nBarCount; ++i) ASSERT_LT(chart->m_pTicks[i - 1].dayVolume, chart->m_pTicks[i].dayVolume) << i;
  KeepPicture(page, "32-tick.png");

  // Every pane's title and lines stand in that pane: the tick volume's name and the last trade's
  // volume head the middle pane.
  CRect client;
  page->GetClientRect(&client);
  // This DC keeps the drawing calls with their text and coordinates instead of pixels, so
  // positions can be checked directly.
  CRecordingDC dc;
  page->DrawPanes(&dc, &client);
  // Gives the index of the pane a point lies in, or -1. PtInRect leaves out the right and bottom
  // edges, so a point on the border of two adjoining panes counts for one of them only.
  auto paneOf = [&](const CPoint& p) {
    for (size_t i = 0; i < chart->m_panes.size(); ++i)
      if (chart->m_panes[i]->m_position.PtInRect(p)) return static_cast<int>(i);
    return -1;
  };
  std::vector<int> titled(chart->m_panes.size(), 0);
  for (const DrawRecord& r : dc.Find(DrawOp::kText)) {
    const std::string text(r.text);
    for (size_t i = 0; i < names.size(); ++i) {
      if (text == names[i]) {
        EXPECT_EQ(paneOf(r.rect.TopLeft()), static_cast<int>(i)) << text;
      }
    }
    if (text == "VOLUME:" + std::to_string(last.volume)) titled[1] = paneOf(r.rect.TopLeft()) == 1;
  }
  EXPECT_TRUE(titled[1]) << "the tick volume's title";
  // The lines are held to the plot rectangle, which is a separate rectangle from the m_position
  // used to find the pane.
  const CRect& macd = chart->m_panes[2]->m_rcPlot;
  for (const DrawRecord& r : dc.Find(DrawOp::kPolyline)) {
    // A line is assigned to the pane of its first point, and then all of its points must stay in
    // the plot. The edges count as inside, because an extreme value may be drawn right on them.
    if (paneOf(r.points.front()) != 2) continue;
    for (const CPoint& q : r.points) ASSERT_TRUE(q.y >= macd.top && q.y <= macd.bottom && q.x >= macd.left && q.x <= macd.right) << q.x << "," << q.y;
  }

  // Ticks have no open, high and low: the bar styles are grey on the tick page's menu.
  std::vector<UINT> states;
  // The answerer stands in for the user at modal windows. It reads the grey flags while the popup
  // menu exists, and its 0 means that no entry was picked.
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kPopupMenu) return IDCANCEL;
    for (UINT id : {33029u, 33078u, 33079u, 33011u}) states.push_back(r.menu->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED);
    return 0;
  });
  const CRect& plot = chart->m_panes[0]->m_rcPlot;
  const LPARAM at = MAKELPARAM((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2);
  // Press and release fall on the same point, which asks for the menu; with a move in between it
  // would be the drag for interval statistics.
  page->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, at);
  page->SendMessage(WM_RBUTTONUP, 0, at);
  SetAnswerer(nullptr);
  EXPECT_EQ(states, (std::vector<UINT>{MF_GRAYED, MF_GRAYED, MF_GRAYED, 0})) << "宝塔线, 蜡烛线, 美国线 grey; KDJ acts";
}

// Opens the viewer over a loaded day chart and does all the checking of the dialog from inside the
// answerer, since its list exists only while it is open.
TEST_F(ChartExtrasInFrame, TheChartDataViewerListsTheDayBarsAndExportsTheNewest) {
  frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
  auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
  ASSERT_NE(report, nullptr);
  report->SendMessage(WM_COMMAND, 32989, 0);  // 日线
  report->SetSelectedRow(0);
  report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr; }, kWaitMs));
  CTechAnalisysPageView* page = Chart();
  // More than 100 bars are needed, or the export of 100 lines checked below would not show that it
  // is cut to the newest ones.
  ASSERT_TRUE(PumpMessagesUntil([&] { return page->m_pChart->m_nBarCount > 100; }, kWaitMs)) << "the server's bars";
  const int bars = page->m_pChart->m_nBarCount;
  const UINT view = CommandOf({"技术分析", "查看图表数据"});
  ASSERT_EQ(view, 35322u);
  const std::string file = dir_ + "export.txt";
  int rows = -1, columns = -1;
  std::string proposed;
  // This is entered twice, one call inside the other: first for the viewer, whose save command
  // then brings the file dialog back here before the first call has returned.
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kSaveFile) {
      // The proposed name is read before it is overwritten with the path the export should go to.
      proposed = static_cast<const char*>(*r.fileName);
      *r.fileName = file.c_str();
      return IDOK;
    }
    auto* dlg = r.kind == AnswerKind::kDialog ? dynamic_cast<CChartDataDlg*>(r.dialog) : nullptr;
    if (dlg == nullptr) return IDCANCEL;
    rows = dlg->List()->GetItemCount();
    columns = dlg->List()->GetColumnCount();
    // SendMessage returns only after the command has been handled, so the export is over before
    // IDCANCEL closes the viewer.
    dlg->SendMessage(WM_COMMAND, 35359, 0);  // 保存
    return IDCANCEL;
  });
  frame_->SendMessage(WM_COMMAND, view, 0);
  SetAnswerer(nullptr);
  EXPECT_EQ(rows, bars);
  EXPECT_EQ(columns, 6) << "a stock day chart";
  EXPECT_NE(proposed.find("sh_"), std::string::npos);
  EXPECT_EQ(proposed.substr(proposed.size() - 4), ".txt");
  const std::string text = ReadFile("export.txt");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100);
  // The chart must let go of its viewer when the dialog closes, or it would keep a pointer to a
  // window that has gone.
  EXPECT_EQ(page->m_pChart->m_pDataViewer, nullptr);
}

// Makes the same movement over the same bars with either button, so the difference in outcome
// comes from the button alone.
TEST_F(ChartExtrasInFrame, ARightDragOnTheDayChartGivesIntervalStatisticsAndALeftDragZooms) {
  frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
  auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
  ASSERT_NE(report, nullptr);
  report->SendMessage(WM_COMMAND, 32989, 0);  // 日线
  report->SetSelectedRow(0);
  report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr; }, kWaitMs));
  CTechAnalisysPageView* page = Chart();
  ASSERT_TRUE(PumpMessagesUntil([&] { return page->m_pChart->m_nBarCount > 100; }, kWaitMs)) << "the server's bars";
  CTechTu* chart = page->m_pChart;
  CTechGraph* price = chart->m_panes[0];
  const int first = chart->FirstVisibleBar();
  const int y = (price->m_position.top + price->m_position.bottom) / 2;
  // Both ends count, so bars first + 5 to first + 24 are 24 - 5 + 1 = 20 bars, the count the
  // dialog must show.
  const int x1 = price->GetBarX(first + 5), x2 = price->GetBarX(first + 24);
  std::string count, high;
  // The texts are copied out while the dialog is open, as its controls cannot be read afterwards.
  SetAnswerer([&](const AnswerRequest& r) {
    auto* dlg = r.kind == AnswerKind::kDialog ? dynamic_cast<CIntervalStatDlg*>(r.dialog) : nullptr;
    if (dlg == nullptr) return IDCANCEL;
    CString text;
    dlg->GetDlgItemText(IDC_INTERVAL_COUNT, text);
    count = static_cast<const char*>(text);
    dlg->GetDlgItemText(IDC_INTERVAL_HIGH, text);
    high = static_cast<const char*>(text);
    return IDCANCEL;  // 返回
  });
  page->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x1, y));
  page->SendMessage(WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(x2, y));
  page->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(x2, y));
  EXPECT_EQ(count, "20");
  int32_t highest = 0;
  // The expected high is worked out from the bars themselves over the same inclusive range, then
  // formatted with the chart's own divisor and decimals so that the texts can be compared.
  for (int i = first + 5; i <= first + 24; ++i) highest = std::max(highest, chart->m_pBars[i].high);
  char expected[32];
  FormatValue(highest, chart->m_nPriceDivisor, chart->m_nDecimals, expected, sizeof expected);
  EXPECT_EQ(high, expected);
  EXPECT_EQ(chart->FirstVisibleBar(), first) << "返回 leaves the chart as it was";

  // The answerer is still in place, so after this a dialog opened by the left drag would fill
  // count again and be noticed.
  count.clear();
  page->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x1, y));
  page->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x2, y));
  page->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x2, y));
  SetAnswerer(nullptr);
  EXPECT_TRUE(count.empty()) << "no dialog on a left drag";
  // The bar where the drag began becomes the first visible one. At the right end the check leaves
  // one bar of room: the drag ended on first + 24, and first + 23 is enough.
  EXPECT_EQ(chart->FirstVisibleBar(), first + 5);
  EXPECT_GE(chart->LastVisibleBar(), first + 23);
}

// Runs the same steps on the day chart and then on the tick page opened from it, with one
// information dialog, owned by the frame, serving both.
TEST_F(ChartExtrasInFrame, F10OnAStocksDayAndTickChartsShowsItsCompanyInformation) {
  frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
  auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
  ASSERT_NE(report, nullptr);
  report->SendMessage(WM_COMMAND, 32989, 0);  // 日线
  report->SetSelectedRow(0);
  const ST_BlkItem row = report->m_rows[0];
  report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr; }, kWaitMs));
  CInfoDlg* info = frame_->InfoDlg();
  ASSERT_NE(info, nullptr);
  // The key is zeroed first, so the bytes behind the seven copied ones are defined when the dialog
  // compares it.
  ST_WireKey wire{};
  std::memcpy(&wire, &row, 7);

  struct Case {
    const char* page;
    UINT open;  // the command that opens the page, 0 for the day chart already shown
    int asked;  // company requests after its F10
  };
  // The server's request count is never reset in between, so the expected numbers add up: 1 after
  // the day chart's F10, 2 after the tick chart's.
  for (const Case& c : {Case{"day chart", 0, 1}, Case{"tick chart", 32977, 2}}) {
    SCOPED_TRACE(c.page);
    if (c.open != 0) {
      frame_->SendMessage(WM_COMMAND, c.open, 0);
      ASSERT_TRUE(PumpMessagesUntil([this] { return TickPage() != nullptr; }, kWaitMs));
    }
    CTechAnalisysPageView* page = Chart();
    ASSERT_NE(page, nullptr);
    // Cancelling hides the dialog and keeps the object, so the visibility seen after F10 is due to
    // that key press and not left over from the previous case.
    info->SendMessage(WM_COMMAND, IDCANCEL, 0);
    ASSERT_FALSE(info->IsWindowVisible());
    page->SendMessage(WM_KEYDOWN, VK_F10, 0);
    EXPECT_TRUE(info->IsWindowVisible());
    ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(0x0B10) == c.asked; }, kWaitMs));
    ASSERT_TRUE(PumpMessagesUntil([&] { return info->m_items.size() == kSimF10Items; }, kWaitMs));
    EXPECT_EQ(info->m_byKind, INFO_KIND_COMPANY);
    EXPECT_TRUE(info->ShowsCompanyInfoOf(wire));
    // The dialog must belong to the page that asked last, so the second pass also shows that the
    // owner moves from the day chart to the tick page.
    EXPECT_EQ(info->m_pOwner, page);
    EXPECT_EQ(frame_->GetActiveView(), page) << "the chart stays";
  }
}


// Combines days read from disk with days from the server in one chart, then compares the dialog's
// amount with a sum over the chart's bars.
TEST_F(ChartExtrasInFrame, IntervalStatisticsOverAStocksDaysFromItsFileShowTheirAmount) {
  // The file's days end a week before now (7 * 86400 seconds), which leaves the latest days for
  // the server to supply.
  const int32_t lastDate = CTimeToIntDate(CTime(CurrentTime() - 7 * 86400), false);
  ASSERT_GT(WriteSimHistoryFiles(service_->Market(), serviceOptions_.seed, dir_ + "data", lastDate), 2);
  // The data folder came after the frame looked for it at its start.
  g_bLocalHis |= LOCAL_HIS_ZQ;
  frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
  auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
  ASSERT_NE(report, nullptr);
  report->SendMessage(WM_COMMAND, 32989, 0);  // 日线
  report->SetSelectedRow(0);
  report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr; }, kWaitMs));
  CTechAnalisysPageView* page = Chart();
  CTechTu* chart = page->m_pChart;
  // Both conditions are needed: the state tells that the request is finished, and the bar count
  // that the long history of the file is in the chart.
  ASSERT_TRUE(PumpMessagesUntil([&] { return page->m_nReqState == REQ_STATE_DONE && chart->m_nBarCount > 1000; }, kWaitMs))
      << "the file's days and the server's last ones";
  CTechGraph* price = chart->m_panes[0];
  // Today's bar may not have traded yet, and then has no amount.
  const int last = chart->LastVisibleBar() - 1, first = last - 19;
  // The drag has to start on a bar that is on screen, as its x position is where the mouse goes
  // down.
  ASSERT_GT(first, chart->FirstVisibleBar());
  const int y = (price->m_position.top + price->m_position.bottom) / 2;
  std::string amount;
  SetAnswerer([&](const AnswerRequest& r) {
    auto* dlg = r.kind == AnswerKind::kDialog ? dynamic_cast<CIntervalStatDlg*>(r.dialog) : nullptr;
    if (dlg == nullptr) return IDCANCEL;
    CString text;
    dlg->GetDlgItemText(IDC_INTERVAL_AMOUNT, text);
    amount = static_cast<const char*>(text);
    return IDCANCEL;
  });
  page->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(price->GetBarX(first), y));
  page->SendMessage(WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(price->GetBarX(last), y));
  page->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(price->GetBarX(last), y));
  SetAnswerer(nullptr);
  double sum = 0;
  for (int i = first; i <= last; ++i) {
    // Each day is checked by itself, because a single day without an amount would go unnoticed in
    // the sum.
    ASSERT_GT(chart->m_pBars[i].extra, 0) << i;
    sum += chart->m_pBars[i].extra;
  }
  char expected[48];
  // The bars hold the amount in units of ten thousand: a sum of 250 is passed on as 2500000.
  // Adding in double also keeps the total clear of the 32-bit range.
  FormatAmount(sum * 10000, 0, expected, sizeof expected, FALSE);
  EXPECT_EQ(amount, expected);
}
