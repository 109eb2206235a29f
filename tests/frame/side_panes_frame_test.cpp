// The chart pages' side column and value box in the running frame against the simulated quote
// server: Enter on a stock row opens the trend with the column filled from the quote, the value box
// follows the cursor, and the K-line page adds the small trend that 35004 exchanges for the trades.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chart/kline_page_view.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "chart/trend_page_view.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/display_names.h"
#include "core/frame_settings.h"
#include "frame/main_frame.h"
#include "market/report_page_view.h"
#include "market/right_zoushi_obj.h"
#include "pages/cursor_info_table.h"
#include "pages/header_tables.h"
#include "pages/page_commands.h"
#include "pages/page_layout.h"
#include "pages/panel_widths.h"
#include "pages/quote_panel_table.h"
#include "pages/tick_list_table.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wm.h"
#include "sim/market_hours.h"
#include "sim/market_packets.h"
#include "terminal_fixture.h"

// After the chart headers: Qt's keywords would rename their members.
#include <QImage>

#include "platform/ui/wnd_p.h"

namespace {

std::string Cell(const CDrawTable* t, int col, int row) {
  CString s;
  t->GetCellText(col, row, &s);
  return static_cast<const char*>(s);
}

template <class T>
T* SidePane(CTechAnalisysPageView* page) {
  for (CDrawObj* side : page->m_sidePanes)
    if (auto* p = dynamic_cast<T*>(side)) return p;
  return nullptr;
}

// The value rows' texts of the box, top to bottom.
std::vector<std::string> BoxValues(const CCursorInfoTable* box) {
  std::vector<std::string> out;
  for (int i = 0; i < box->m_rows.GetSize(); ++i) {
    if (static_cast<const ST_TableLine*>(box->m_rows[i])->title[0] != '\0') continue;
    out.push_back(Cell(box, 0, i));
  }
  return out;
}

class SidePanesInFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    // The market at 10:00 of its last trading day, so that today has trades for the side column.
    const time_t now = std::time(nullptr);
    const int64_t start = MarketClockStart(600, now) + 10;
    QuoteServiceOptions options;
    options.marketClock = true;
    options.marketClockOffset = start - now;
    options.tradingDate = TradingDateAt(start);
    options.dataTime = static_cast<int32_t>(start);
    service_.reset();
    service_ = std::make_unique<QuoteService>(*server_, options);
    RegisterReportPage();
    RegisterChartPages();
    WriteWorkingFolder();
    WriteFile("viDadevi.cfg", ReadFile("viDadevi.cfg") + "[抬头]\n股票=7 42 3 8 43 9 4 5 6 10\n[标题行情]\n行情=7 42 43 8\nRightHq=7 42 43\n");
    CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg", "InitColor.cfg", "default.clr", "JyTime.cfg", "NightTrade.cfg"});
    CopyBuiltFiles({"former.idx", "former.con", "DudPanhou.dat"});
  }
  void TearDown() override {
    CloseMainFrame();
    SetPageViewClass(PAGE_REPORT, nullptr);
    SetPageViewClass(PAGE_KLINE, nullptr);
    SetPageViewClass(PAGE_QH_KLINE, nullptr);
    SetPageViewClass(PAGE_TREND, nullptr);
    g_bSmallPaneTicks = false;
    TerminalFixture::TearDown();
  }
  void OpenFrame() {
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 1200, 800), TRUE);
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, kWaitMs));
  }
  CTechAnalisysPageView* Chart() { return dynamic_cast<CTechAnalisysPageView*>(frame_->GetActiveView()); }
  // Enter on the first row of 上证A股 with the trend chosen: page 96 with its bars.
  CTechAnalisysPageView* OpenTrend() {
    frame_->SendMessage(WM_COMMAND, MenuCommandOf(frame_, {"行情报价", "沪深分类股", "上证A股"}), 0);
    auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
    if (report == nullptr) return nullptr;
    report->SendMessage(WM_COMMAND, ID_PERIOD_TREND, 0);
    report->SetSelectedRow(0);
    report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    if (!PumpMessagesUntil([this] { return Chart() != nullptr && Chart()->m_pageDesc.type == PAGE_TREND; }, kWaitMs)) return nullptr;
    CTechAnalisysPageView* page = Chart();
    if (!PumpMessagesUntil([&] { return page->m_pChart->m_nBarCount > 0; }, kWaitMs)) return nullptr;
    return page;
  }
  CMainFrame* frame_ = nullptr;
};

}  // namespace

TEST_F(SidePanesInFrame, EnterOnAStockRowOpensTheTrendWithItsSideColumnAndTheValueBoxFollowsTheCursor) {
  OpenFrame();
  frame_->SendMessage(WM_COMMAND, MenuCommandOf(frame_, {"行情报价", "沪深分类股", "上证A股"}), 0);
  auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
  ASSERT_NE(report, nullptr);
  report->SendMessage(WM_COMMAND, ID_PERIOD_TREND, 0);
  report->SetSelectedRow(0);
  const ST_BlkItem row = report->m_rows[0];
  report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr; }, kWaitMs));
  CTechAnalisysPageView* page = Chart();
  ASSERT_EQ(page->m_pageDesc.type, PAGE_TREND);
  ASSERT_TRUE(PumpMessagesUntil([&] { return page->m_pChart->m_nBarCount > 0; }, kWaitMs));

  // The header names the contract, the panel holds the stock's 38 rows filled from its quote, the
  // trades of the first reply fill the list below; no small trend on the trend page.
  auto* title = SidePane<CContractTitleTable>(page);
  auto* panel = SidePane<CQuotePanelTable>(page);
  auto* ticks = SidePane<CTickListTable>(page);
  ASSERT_NE(title, nullptr);
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(ticks, nullptr);
  EXPECT_EQ(SidePane<CRightZoushiObj>(page), nullptr);
  ST_ContractKey key = page->m_key;
  GetSecurityDisplayName(FindCodeRec(&key, true));
  char name[CELL_NAME_CHARS + 1];
  CopyTrimRight(name, g_szSecName, CELL_NAME_CHARS);
  EXPECT_EQ(Cell(title, 0, 0), name);
  EXPECT_EQ(Cell(title, 1, 0), std::string(row.code, 6));
  EXPECT_EQ(panel->m_nRowsUsed, 38);
  int lastRow = -1;
  for (int i = 0; i < panel->m_rows.GetSize(); ++i)
    if (static_cast<const ST_TableLine*>(panel->m_rows[i])->fieldId == 7) lastRow = i;
  ASSERT_GE(lastRow, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return Cell(panel, 0, lastRow).size() > 2; }, kWaitMs)) << "the last price from the quote";
  const int32_t last = g_pZqHq[key.index].Word(HQ_WORD_LAST);
  char price[32];
  std::snprintf(price, sizeof price, "%d.%02d", last / 100, last % 100);
  EXPECT_NE(Cell(panel, 0, lastRow).find(price), std::string::npos) << Cell(panel, 0, lastRow) << " against " << price;
  ASSERT_TRUE(PumpMessagesUntil([&] { return ticks->m_nRowsUsed > 0; }, kWaitMs)) << "the first reply's trades";
  EXPECT_LE(ticks->m_nRowsUsed, 10);
  CRect side;
  page->GetLayoutCellRect(1, 0, &side);
  EXPECT_GT(side.Width(), 50);
  EXPECT_EQ(title->m_position.left, side.left);
  EXPECT_EQ(panel->m_position.top, title->m_position.bottom) << "the panel under the header";
  EXPECT_EQ(ticks->m_position.top, panel->m_position.bottom) << "the trades under the panel";
  EXPECT_LE(ticks->m_position.bottom, side.bottom);

  // The value box shows the cursor's minute and follows it; Esc hides it.
  CCursorInfoTable* box = page->m_pChart->m_pDataBox;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->m_nKind, CURSOR_ROWS_INDEX_TREND);
  EXPECT_FALSE(box->IsVisible());
  page->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  ASSERT_GE(page->m_pChart->m_nCursor, 0);
  EXPECT_TRUE(box->IsVisible());
  auto codeOf = [&](int bar) {
    char code[16];
    std::snprintf(code, sizeof code, "%08d", CTimeToIntDate(CTime(page->m_pChart->m_pBars[bar].time), true));
    return std::string(code);
  };
  const int at = page->m_pChart->m_nCursor;
  EXPECT_EQ(BoxValues(box)[0], codeOf(at));
  EXPECT_NE(BoxValues(box)[1], "") << "the price";
  KeepPagePicture(page, "27-trend-side.png");
  page->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  ASSERT_EQ(page->m_pChart->m_nCursor, at + 1);
  EXPECT_EQ(BoxValues(box)[0], codeOf(at + 1));
  page->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(box->IsVisible());

  // Hiding the side column shows the quote strip above the panes, with the contract's name first.
  CQuoteStripTable* strip = page->m_pChart->m_pTitleBox;
  ASSERT_NE(strip, nullptr);
  EXPECT_FALSE(strip->IsShown());
  page->SendMessage(WM_COMMAND, ID_TOGGLE_SIDE_PANEL, 0);
  EXPECT_TRUE(strip->IsShown());
  EXPECT_NE(Cell(strip, 0, 0).find(name), std::string::npos) << Cell(strip, 0, 0);
  EXPECT_EQ(strip->m_nCols, 1 + 4) << "the name and the first set of [标题行情]";
  KeepPagePicture(page, "27-trend-strip.png");
  page->SendMessage(WM_COMMAND, ID_TOGGLE_SIDE_PANEL, 0);
  EXPECT_FALSE(strip->IsShown());

  // F5: the K-line page adds the small trend; 35004 gives its place to the trades and back.
  frame_->SendMessage(WM_KEYDOWN, VK_F5, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr && Chart()->m_pageDesc.type == PAGE_KLINE; }, kWaitMs));
  page = Chart();
  auto* small = SidePane<CRightZoushiObj>(page);
  ticks = SidePane<CTickListTable>(page);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(ticks, nullptr);
  EXPECT_EQ(page->m_pChart->m_pDataBox->m_nKind, CURSOR_ROWS_KLINE);
  EXPECT_GT(small->m_position.Height(), 0);
  EXPECT_TRUE(ticks->m_rcLayout.IsRectEmpty()) << "not drawn";
  page->SendMessage(WM_COMMAND, ID_SWITCH_SMALL_PANE, 0);
  EXPECT_EQ(small->m_position.Height(), 0);
  EXPECT_GT(ticks->m_rcLayout.Height(), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return page->m_pChart->m_nBarCount > 0; }, kWaitMs));
  page->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_TRUE(page->m_pChart->m_pDataBox->IsVisible());
  const std::vector<std::string> day = BoxValues(page->m_pChart->m_pDataBox);
  ASSERT_EQ(day.size(), 10u) << "a stock's day bar: its amount and turnover too";
  EXPECT_EQ(day[0].size(), 8u) << "YYYYMMDD";
  KeepPagePicture(page, "27-kline-side.png");
  page->SendMessage(WM_COMMAND, ID_SWITCH_SMALL_PANE, 0);
  EXPECT_GT(small->m_position.Height(), 0);
}

TEST_F(SidePanesInFrame, TheCompactSideModeHeadsTheColumnWithTheRightHqStrip) {
  OpenFrame();
  const int saved = g_bySidePanelMode;
  g_bySidePanelMode = SIDE_PANEL_MODE_COMPACT;
  frame_->SendMessage(WM_COMMAND, MenuCommandOf(frame_, {"行情报价", "沪深分类股", "上证A股"}), 0);
  auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
  ASSERT_NE(report, nullptr);
  report->SendMessage(WM_COMMAND, ID_PERIOD_TREND, 0);
  report->SetSelectedRow(0);
  report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr; }, kWaitMs));
  CTechAnalisysPageView* page = Chart();
  ASSERT_FALSE(page->m_sidePanes.empty());
  auto* strip = dynamic_cast<CQuoteStripTable*>(page->m_sidePanes[0]);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->m_nCols, 3) << "RightHq: 7 42 43";
  EXPECT_TRUE(strip->IsShown());
  EXPECT_EQ(SidePane<CQuotePanelTable>(page)->m_nRowsUsed, 4) << "the compact panel";
  ASSERT_TRUE(PumpMessagesUntil([&] { return Cell(strip, 0, 0).size() > 2; }, kWaitMs)) << "the last price";
  g_bySidePanelMode = saved;
}

TEST_F(SidePanesInFrame, TheSideColumnWidthOfAFuturesContractIsRememberedInFormWid) {
  g_panelWidths = {ST_PanelWidth{ST_ContractKey{'1', {}, 0, 0}, 280}};
  g_bPanelWidthsChanged = true;
  ASSERT_TRUE(SavePanelWidths(dir_ + "FormWid.dat"));
  g_panelWidths.clear();
  OpenFrame();
  ASSERT_EQ(g_panelWidths.size(), 1u) << "read at start-up";
  EXPECT_EQ(int{g_panelWidths[0].width}, 280);
  g_panelWidths[0].width = 333;
  g_bPanelWidthsChanged = true;
  CloseMainFrame();
  frame_ = nullptr;
  ASSERT_TRUE(LoadPanelWidths(dir_ + "FormWid.dat"));
  ASSERT_EQ(g_panelWidths.size(), 1u);
  EXPECT_EQ(int{g_panelWidths[0].width}, 333) << "written at exit";
  g_panelWidths.clear();
}

// A push into the trend's last minute repaints only the pieces it changed (each pane's titles and last
// slot, the value box on that minute); what they show is what a whole repaint shows, pixel for pixel.
TEST_F(SidePanesInFrame, APushRepaintsTheTrendsPiecesWithTheSamePixelsAsAWholeRepaint) {
  OpenFrame();
  CTechAnalisysPageView* page = OpenTrend();
  ASSERT_NE(page, nullptr);
  CTechTu* chart = page->m_pChart;
  ST_ContractKey key = page->m_key;
  ASSERT_NE(FindCodeRec(&key, true), nullptr);
  ST_ZqHq& quote = g_pZqHq[key.index];
  const int32_t price = quote.Word(HQ_WORD_LAST);
  const QImage& surface = page->m_pImpl->surface->image;
  auto push = [&](int32_t last) {
    quote.stamp = static_cast<int16_t>(quote.stamp + 1);
    quote.marks = HQ_MARK_CHANGED;
    quote.SetWord(HQ_WORD_LAST, last);
    quote.SetWord(HQ_WORD_VOLUME, quote.Word(HQ_WORD_VOLUME) + 1);
    chart->Refresh(page);
  };
  // The quote's minute becomes the live one.
  push(price);
  // A step that stays inside the day's range, which would otherwise widen the scales of every pane.
  const int32_t inside = price + 1 < quote.Word(HQ_WORD_HIGH) ? 1 : -1;
  struct Case {
    const char* name;
    bool cursor;
    int32_t step;  // the pushed price against the last
  } cases[] = {{"no cursor", false, inside}, {"the cursor on the last minute", true, 0}, {"the price moving again", true, inside}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.cursor && chart->m_nCursor < 0) {
      page->SendMessage(WM_KEYDOWN, VK_INSERT, 0);
      chart->SetCursor(chart->m_nBarCount - 1, page, chart->m_nCursorY);
      ASSERT_TRUE(chart->m_pDataBox->IsVisible());
    }
    page->Invalidate(FALSE);
    page->UpdateWindow();
    // The quote as a push leaves it, inside the minute and the day's range, handed to the chart alone
    // so that only its own pieces are invalid.
    const int count = chart->m_nBarCount;
    const ST_KLine before = chart->m_pBars[count - 1];
    push(price + c.step);
    ASSERT_EQ(chart->m_nBarCount, count) << "the same minute";
    ASSERT_NE(std::memcmp(&before, &chart->m_pBars[count - 1], sizeof before), 0) << "the push moved the minute";
    const PaintRegion invalid = page->m_pImpl->invalid;
    EXPECT_GT(invalid.RectCount(), 1);
    EXPECT_NE(NextPaintPiece(invalid), invalid.BoundingRect()) << "painted piece by piece";
    page->UpdateWindow();
    const QImage pieces = surface.copy();
    page->Invalidate(FALSE);
    page->UpdateWindow();
    EXPECT_TRUE(pieces == surface) << "the repaint in pieces left pixels a whole repaint paints otherwise";
  }
}

// The cursor follows the mouse into the day's slots past the last minute with data: the value box
// shows that slot's time and marks every value empty; on a minute it shows its price and average.
TEST_F(SidePanesInFrame, TheValueBoxPastTheLastMinuteShowsTheSlotsTimeAndNoValues) {
  OpenFrame();
  CTechAnalisysPageView* page = OpenTrend();
  ASSERT_NE(page, nullptr);
  CTechTu* chart = page->m_pChart;
  CCursorInfoTable* box = chart->m_pDataBox;
  CTechGraph* pane = chart->m_panes[0];
  const int last = chart->m_nBarCount - 1;
  const int y = pane->m_rcPlot.CenterPoint().y;
  ASSERT_GT(chart->LastCursorBar(), last + 10) << "a day at 10:00 has empty slots";
  const auto slotX = [&](int bar) { return pane->GetBarX(bar) + 1; };
  constexpr int kHitHandles = 33;  // the page's hit kind for a button press

  ASSERT_EQ(chart->HitTest(slotX(last), y, page, kHitHandles), 1);
  ASSERT_EQ(chart->m_nCursor, last);
  std::vector<std::string> values = BoxValues(box);
  ASSERT_GE(values.size(), 5u);
  const double price = std::atof(values[1].c_str() + values[1].find_first_of("0123456789"));
  const double average = std::atof(values[4].c_str() + values[4].find_first_of("0123456789"));
  EXPECT_GT(price, 1);
  EXPECT_NEAR(average, price, price * 0.2) << "the average in the price's units: " << values[4];

  struct Case {
    int after;  // slots past the last minute
  } cases[] = {{1}, {10}, {chart->LastCursorBar() - last}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    const int bar = last + c.after;
    ASSERT_EQ(chart->HitTest(slotX(bar), y, page, kHitHandles), 1);
    ASSERT_EQ(chart->m_nCursor, bar);
    EXPECT_TRUE(box->IsVisible());
    values = BoxValues(box);
    char code[16];
    std::snprintf(code, sizeof code, "%08d", CTimeToIntDate(CTime(chart->CursorBarTime(bar)), true));
    EXPECT_EQ(values[0], code);
    for (size_t i = 1; i < values.size(); ++i) EXPECT_EQ(values[i], " －") << "row " << i;
  }
  // The slot times run on from the last minute a minute a slot, to the session's end.
  const CTime lastMinute(chart->m_pBars[last].time);
  EXPECT_EQ(chart->CursorBarTime(last + 1) - chart->m_pBars[last].time, 60);
  const CTime close(chart->CursorBarTime(chart->LastCursorBar()));
  EXPECT_GE(close.GetHour() * 60 + close.GetMinute(), 14 * 60 + 55);
  EXPECT_LE(close.GetHour() * 60 + close.GetMinute(), 15 * 60);
  EXPECT_EQ(close.GetDay(), lastMinute.GetDay());
  // Left from a hidden cursor, a quarter screen before the day, keeps to the days shown.
  page->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(box->IsVisible());
  ASSERT_GT(chart->m_nFirstShownBar, 0) << "older minutes held before the day";
  page->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(chart->m_nCursor, chart->m_nFirstShownBar);
  page->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(chart->m_nCursor, chart->m_nFirstShownBar);
}
