// A stock's day chart in the running frame against the simulated quote server, with the ex-rights
// store the simulator writes: its ex-rights and information marks with their tips, the information
// list from a tip, and 价格复权 changing the prices the chart draws and giving them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chart/kline_page_view.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/code_tables.h"
#include "frame/main_frame.h"
#include "market/info_dlg.h"
#include "market/report_page_view.h"
#include "platform/afx/bytes.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/recording_dc.h"
#include "res/resource.h"
#include "sim/stock_events.h"
#include "terminal_fixture.h"

namespace {

class StockExtrasInFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    RegisterReportPage();
    RegisterChartPages();
    WriteWorkingFolder();
    WriteFile("viDadevi.cfg", ReadFile("viDadevi.cfg") + "[抬头]\n股票=7 42 3 8 43 9 4 5 6 10\n");
    CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg", "InitColor.cfg", "default.clr", "JyTime.cfg"});
    CopyBuiltFiles({"former.idx", "former.con", "former.cfg", "DudPanhou.dat"});
    ASSERT_TRUE(WriteSimExRightsStores(service_->Market(), serviceOptions_.seed, dir_ + "data/Info/"));
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 1200, 800), TRUE);
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0; }, kWaitMs));
  }
  void TearDown() override {
    CloseMainFrame();
    SetPageViewClass(PAGE_REPORT, nullptr);
    SetPageViewClass(PAGE_KLINE, nullptr);
    SetPageViewClass(PAGE_QH_KLINE, nullptr);
    SetPageViewClass(PAGE_TREND, nullptr);
    SetPageViewClass(PAGE_QH_TICK, nullptr);
    TerminalFixture::TearDown();
  }
  CTechAnalisysPageView* Chart() { return dynamic_cast<CTechAnalisysPageView*>(frame_->GetActiveView()); }

  // A Shanghai A share whose shares event of this year lies in a day chart's first screen.
  int StockWithARecentEvent(int32_t* date) {
    const CSimMarket& m = service_->Market();
    for (size_t i = 0; i < m.Stocks().size(); ++i) {
      if ((m.Stocks()[i].market >> 4) != 1) continue;
      for (const SimExRightsEvent& e : SimStockExRights(m, serviceOptions_.seed, static_cast<int>(i))) {
        if (e.bonus + e.transfer > 0 && e.date >= 20260601 && e.date <= 20261031) {
          *date = e.date;
          return static_cast<int>(i);
        }
      }
    }
    return -1;
  }
  // 日线 on the 上证A股 report, Enter on its first row, then the stock typed in as the page's contract.
  CTechAnalisysPageView* OpenDayChartOf(int stock) {
    frame_->SendMessage(WM_COMMAND, MenuCommandOf(frame_, {"行情报价", "沪深分类股", "上证A股"}), 0);
    auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
    if (report == nullptr) return nullptr;
    report->SendMessage(WM_COMMAND, 32989, 0);
    report->SetSelectedRow(0);
    report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    if (!PumpMessagesUntil([this] { return Chart() != nullptr && Chart()->m_pChart->m_nBarCount > 0; }, kWaitMs)) return nullptr;
    ST_ContractKey key{};
    std::memcpy(&key, &g_pZqCodes[stock], 7);
    key.index = static_cast<int16_t>(stock);
    Chart()->SetContract(&key);
    return Chart();
  }
  std::vector<DrawRecord> Icons(CTechAnalisysPageView* page, UINT id) {
    CRecordingDC dc;
    CRect client;
    page->GetClientRect(&client);
    page->DrawPanes(&dc, &client);
    std::vector<DrawRecord> icons;
    for (const DrawRecord& r : dc.Find(DrawOp::kIcon))
      if (r.format == id) icons.push_back(r);
    return icons;
  }

  CMainFrame* frame_ = nullptr;
};

}  // namespace

TEST_F(StockExtrasInFrame, ADayChartShowsItsMarksAndTipsAndPriceAdjustmentChangesItsPrices) {
  int32_t eventDate = 0;
  const int stock = StockWithARecentEvent(&eventDate);
  ASSERT_GE(stock, 0);
  CTechAnalisysPageView* page = OpenDayChartOf(stock);
  ASSERT_NE(page, nullptr);
  CTechTu* chart = page->m_pChart;
  ASSERT_NE(chart, nullptr);
  EXPECT_FALSE(chart->m_exRights.empty()) << "read from the store at the contract's installation";
  ASSERT_TRUE(PumpMessagesUntil([&] { return chart->m_nBarCount > 0 && !chart->m_infoItems.empty(); }, kWaitMs))
      << "the bars and the information index the chart asked for";
  page->UpdateWindow();
  const std::vector<uint8_t> first = service_->LastInfoIndexRequest();
  ASSERT_EQ(first.size(), 26u);
  EXPECT_EQ(LoadLE<int32_t>(first.data() + 19), 0) << "no local index: the whole one asked";

  // The marks: the event's bar at the bottom of the main pane, items at its top.
  CTechGraph* pane = chart->m_panes[0];
  int eventBar = -1;
  for (int b = pane->m_nFirstBar; b < pane->m_nFirstBar + pane->m_nVisible; ++b)
    if (chart->BarDateCode(b) == eventDate) eventBar = b;
  ASSERT_GE(eventBar, 0) << "the event lies in the first screen";
  const std::vector<DrawRecord> exMarks = Icons(page, IDI_EXRIGHTS_MARK);
  const auto atEvent = std::find_if(exMarks.begin(), exMarks.end(), [&](const DrawRecord& r) {
    return r.rect.left == pane->GetBarX(eventBar) - 3 && r.rect.top == pane->m_rcPlot.bottom - 10;
  });
  EXPECT_NE(atEvent, exMarks.end());
  const std::vector<DrawRecord> infoMarks = Icons(page, IDI_INFO_MARK);
  ASSERT_FALSE(infoMarks.empty());

  // The tips: hovering the middle of the event's mark at the bottom, then of an item's at the top.
  CHintPopup& popup = frame_->m_hintPopup;
  page->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pane->GetBarX(eventBar) + 5, pane->m_rcPlot.bottom - 4));
  ASSERT_TRUE(popup.m_bShown);
  EXPECT_EQ(popup.m_nOwnerValue, CHART_TIP_EXRIGHTS);
  CString caption;
  popup.GetWindowText(caption);
  char expected[32];
  std::snprintf(expected, sizeof expected, "除权除息:%04d-%02d-%02d ", eventDate / 10000, eventDate / 100 % 100, eventDate % 100);
  EXPECT_STREQ(caption, expected);
  const CPoint item(infoMarks.front().rect.left + 8, pane->m_rcPlot.top + 4);
  page->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(item.x, item.y));
  ASSERT_TRUE(popup.m_bShown);
  EXPECT_EQ(popup.m_nOwnerValue, CHART_TIP_INFO_ITEM);
  const auto* shown = static_cast<const ST_InfoItem*>(popup.m_pOwnerTag);
  ASSERT_NE(shown, nullptr);
  page->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(item.x, (pane->m_rcPlot.top + pane->m_rcPlot.bottom) / 2));
  EXPECT_FALSE(popup.m_bShown) << "off the strips the tip goes";

  // A double click on an item's tip lists the stock's items with that one chosen.
  page->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(item.x, item.y));
  ASSERT_TRUE(popup.m_bShown);
  const ST_InfoItem chosen = *static_cast<const ST_InfoItem*>(popup.m_pOwnerTag);
  page->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(item.x, item.y));
  CInfoDlg* info = frame_->m_pInfoDlg.get();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->m_byKind, INFO_KIND_HISTORY_LIST);
  EXPECT_EQ(info->m_items.size(), chart->m_infoItems.size());
  ASSERT_NE(info->List(), nullptr);
  const int line = info->List()->GetCurSel();
  ASSERT_GE(line, 0) << "the tip's item chosen";
  const ST_InfoItem& listed = info->m_items[static_cast<size_t>(info->List()->GetItemData(line))];
  EXPECT_EQ(listed.date, chosen.date);
  EXPECT_EQ(listed.time, chosen.time);
  EXPECT_FALSE(popup.m_bShown);

  // 价格复权: 向前 lowers the bars before the event, the newest stays; 还原 gives them back bit for bit.
  const std::vector<ST_KLine> raw(chart->m_pBars, chart->m_pBars + chart->m_nBarCount);
  const UINT forward = MenuCommandOf(frame_, {"技术分析", "价格复权", "向前"});
  const UINT none = MenuCommandOf(frame_, {"技术分析", "价格复权", "还原"});
  ASSERT_NE(forward, 0u);
  frame_->SendMessage(WM_COMMAND, forward, 0);
  EXPECT_EQ(chart->m_byAdjust, 1);
  ASSERT_EQ(chart->m_nBarCount, static_cast<int>(raw.size()));
  EXPECT_LT(chart->m_pBars[eventBar - 1].close, raw[static_cast<size_t>(eventBar - 1)].close * 0.9);
  EXPECT_EQ(chart->m_pBars[chart->m_nBarCount - 1].close, raw.back().close);
  EXPECT_LT(pane->m_pBars[eventBar - 1].close, raw[static_cast<size_t>(eventBar - 1)].close) << "the pane draws the adjusted bars";
  frame_->SendMessage(WM_COMMAND, none, 0);
  EXPECT_EQ(chart->m_byAdjust, 0);
  ASSERT_EQ(chart->m_nBarCount, static_cast<int>(raw.size()));
  EXPECT_EQ(std::memcmp(chart->m_pBars, raw.data(), raw.size() * sizeof(ST_KLine)), 0);
  KeepPagePicture(page, "stock-extras-day-chart.png");

  // Another stock and back: the index comes again from its file, and its request names the newest item.
  const int32_t latestDate = chart->m_nInfoLatestDate, latestTime = chart->m_nInfoLatestTime;
  ST_ContractKey other{}, key{};
  std::memcpy(&other, &g_pZqCodes[stock + 1], 7);
  std::memcpy(&key, &g_pZqCodes[stock], 7);
  other.index = static_cast<int16_t>(stock + 1);
  key.index = static_cast<int16_t>(stock);
  page->SetContract(&other);
  page->SetContract(&key);

  EXPECT_EQ(chart->m_nInfoLatestDate, latestDate);
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(0x0B20) >= 4; }, kWaitMs));
  const std::vector<uint8_t> again = service_->LastInfoIndexRequest();
  ASSERT_EQ(again.size(), 26u);
  EXPECT_EQ(std::memcmp(again.data() + 12, &key, 7), 0);
  EXPECT_EQ(LoadLE<int32_t>(again.data() + 19), latestDate);
  EXPECT_EQ(LoadLE<int16_t>(again.data() + 23), latestTime / 100);
}
