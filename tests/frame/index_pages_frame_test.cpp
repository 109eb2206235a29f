// The index pages in the running frame against the simulated quote server: every 沪深大盘 entry
// and F3/F4 open their page, which fills with the day so far and follows the pushes.
#include <gtest/gtest.h>

#include <QShortcut>
#include <QWidget>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "chart/kline_page_view.h"
#include "core/code_tables.h"
#include "core/page_types.h"
#include "core/period_codes.h"
#include "core/quote_store.h"
#include "frame/main_frame.h"
#include "market/big_main_index_page.h"
#include "market/dapan_zoushi_obj.h"
#include "market/index_pages.h"
#include "market/index_panes.h"
#include "market/index_zoushi_obj.h"
#include "market/market_box_table.h"
#include "market/trend_panes.h"
#include "market/report_page_view.h"
#include "pages/page_desc.h"
#include "market/report_hooks.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wm.h"
#include "platform/ui/wnd_p.h"
#include "res/index_page_ids.h"
#include "kline_probe.h"
#include "terminal_fixture.h"

namespace {

class IndexPagesInFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    serviceOptions_.pushUnsubscribed = true;
    // A push carries a random share of the market's stocks: at the default share an index may first
    // come after some hundred pushes, more than a loaded run makes before its deadline. A share this
    // large brings every index within a few.
    serviceOptions_.pushStocks = 1000;
    TerminalFixture::SetUp();
    RegisterReportPage();
    RegisterChartPages();
    RegisterMarketPages();
    WriteWorkingFolder();
    CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg", "InitColor.cfg", "default.clr", "JyTime.cfg", "NightTrade.cfg"});
    // The formula store and the charts' default layout, for 大盘技术分析.
    CopyBuiltFiles({"former.idx", "former.con", "former.cfg", "DudPanhou.dat"});
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 1200, 800), TRUE);
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0; }, kWaitMs));
  }
  void TearDown() override {
    CloseMainFrame();
    for (uint16_t t = 16; t <= 39; ++t) SetPageViewClass(t, nullptr);
    SetPageViewClass(PAGE_SHSZ_TREND, nullptr);
    SetPageViewClass(PAGE_REPORT, nullptr);
    SetPageViewClass(PAGE_KLINE, nullptr);
    SetPageViewClass(PAGE_INDEX_KLINE, nullptr);
    TerminalFixture::TearDown();
  }
  // Pushes at the terminal's pace, the next packet once the last one is applied, until done: the
  // server's outbox then holds at most one push, however slowly the terminal reads.
  bool PushUntil(const std::function<bool()>& done) {
    int16_t applied = g_nHqGeneration;
    service_->PushOnce();
    return PumpMessagesUntil([&] {
      if (g_nHqGeneration != applied) {
        applied = g_nHqGeneration;
        service_->PushOnce();
      }
      return done();
    }, kWaitMs);
  }
  CBasePageView* Page() { return dynamic_cast<CBasePageView*>(frame_->GetActiveView()); }
  CIndexTrendObj* Trend() {
    CBasePageView* p = Page();
    if (auto* a = dynamic_cast<CDaPanADMPageView*>(p)) return a->m_pTrend;
    if (auto* d = dynamic_cast<CDaPanPageView*>(p)) return d->m_pTrend;
    if (auto* l = dynamic_cast<CLeadPageView*>(p)) return l->m_pTrend;
    return nullptr;
  }
  // The page of the type (39 for an index other than its market's main one) shows the day so far,
  // then takes the index's pushes.
  void ExpectLivePage(uint16_t type) {
    ASSERT_TRUE(PumpMessagesUntil([&] {
      return Page() != nullptr && (Page()->m_pageDesc.type == type || Page()->m_pageDesc.type == 39) && Trend() != nullptr;
    }, kWaitMs));
    CIndexTrendObj* trend = Trend();
    ASSERT_TRUE(PumpMessagesUntil([&] { return trend->m_series.m_nCount > 0; }, kWaitMs)) << "the reply";
    const int index = trend->m_key.index;
    ASSERT_TRUE(index >= 0 && index < g_nZqCodes);
    // A push that carries the index reaches the page.
    const int16_t before = g_pZqHq[index].stamp;
    ASSERT_TRUE(PushUntil([&] { return g_pZqHq[index].stamp != before && trend->m_nLastGen == g_pZqHq[index].stamp; }))
        << "the pushes";
  }
  CMainFrame* frame_ = nullptr;
};

}  // namespace

// Each entry opens its page type on its index.
TEST_F(IndexPagesInFrame, EveryMenuEntryOpensItsPageFollowingPushes) {
  CMenu* menu = frame_->GetMenu();
  CMenu* dapan = nullptr;
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    CString text;
    menu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
    if (text == "沪深大盘") dapan = menu->GetSubMenu(i);
  }
  ASSERT_NE(dapan, nullptr);
  ASSERT_EQ(dapan->GetMenuItemCount(), 18);
  for (const ST_IndexPageCommand& c : kIndexPageCommands) {
    SCOPED_TRACE(c.pageType);
    if (c.pageType == PAGE_SHSZ_TREND) continue;
    frame_->SendMessage(WM_COMMAND, c.id, 0);
    ExpectLivePage(c.pageType);
    const ST_CodeRec* index = GetIndexCodeRec(c.pageType);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(std::memcmp(Page()->m_pageDesc.key.code, index->code, 6), 0);
    if (auto* adm = dynamic_cast<CDaPanADMPageView*>(Page())) {
      EXPECT_EQ(adm->m_nRequestType, OverviewRequestType(c.pageType));
      EXPECT_NE(adm->m_pTrend->m_pThird, nullptr);
      EXPECT_NE(adm->m_side.box, nullptr);
      // A fresh reply after the pushes ends on the pushed words.
      CDaPanZoushiObj* trend = adm->m_pTrend;
      trend->m_series.m_nCount = 0;
      adm->RequestData();
      ASSERT_TRUE(PumpMessagesUntil([&] { return trend->m_series.m_nCount > 0; }, kWaitMs));
      const ST_ZqHq& q = g_pZqHq[adm->m_key.index];
      const size_t last = static_cast<size_t>(trend->m_series.m_nCount - 1);
      EXPECT_EQ(trend->m_series.m_price[last], q.Word(HQ_WORD_LAST));
      const int own = c.pageType == 21 ? trend->m_adl[last] : c.pageType == 23 ? trend->m_buy[last] : 0;
      EXPECT_EQ(own, c.pageType == 21 ? q.Word(16) : c.pageType == 23 ? q.Word(14) : 0);
    }
  }
}

// F3 and F4 are the Shanghai and Shenzhen leading pages; the leading page draws the line and sticks.
TEST_F(IndexPagesInFrame, F3AndF4OpenTheLeadingPages) {
  QWidget* w = WidgetOf(frame_);
  ASSERT_NE(w, nullptr);
  for (auto [key, type] : {std::pair{Qt::Key_F3, uint16_t{19}}, std::pair{Qt::Key_F4, uint16_t{32}}}) {
    SCOPED_TRACE(type);
    bool found = false;
    for (QShortcut* s : w->findChildren<QShortcut*>())
      if (s->key() == QKeySequence(key)) {
        emit s->activated();
        found = true;
      }
    ASSERT_TRUE(found);
    ExpectLivePage(type);
    auto* lead = dynamic_cast<CIndexZoushiObj*>(Trend());
    ASSERT_NE(lead, nullptr);
    EXPECT_FALSE(lead->m_line.empty());
    EXPECT_EQ(lead->m_pPrice->m_pLine, lead->m_line.data());
    KeepPagePicture(Page(), type == 19 ? "sh_lead" : "sz_lead");
  }
}

// 上证深证走势 is no longer grey: it shows both main indices' day so far, each following its own
// pushes, and a fresh request ends each on its pushed quote.
TEST_F(IndexPagesInFrame, TheTwoIndexPageShowsBothMainIndicesFollowingPushes) {
  CMenu* menu = frame_->GetMenu();
  ASSERT_TRUE(PumpMessagesUntil([&] { return (menu->GetMenuState(ID_INDEX_PAGE_SHSZ, MF_BYCOMMAND) & MF_GRAYED) == 0; },
                                kWaitMs));
  frame_->SendMessage(WM_COMMAND, ID_INDEX_PAGE_SHSZ, 0);
  CBigMainIndexPageView* page = nullptr;
  ASSERT_TRUE(PumpMessagesUntil([&] { return (page = dynamic_cast<CBigMainIndexPageView*>(Page())) != nullptr; }, kWaitMs));
  ASSERT_TRUE(page->m_bValid);
  EXPECT_EQ(page->m_strTitle, "上证深证走势");
  EXPECT_EQ(page->m_index[0].key.market, 0x10);
  EXPECT_EQ(page->m_index[1].key.market, 0x20);
  ASSERT_TRUE(PumpMessagesUntil([&] { return page->m_index[0].series.m_nCount > 0 && page->m_index[1].series.m_nCount > 0; },
                                kWaitMs))
      << "one reply for each index";
  for (const ST_MainIndexSide& side : page->m_index) {
    EXPECT_EQ(side.price->m_nFilled, side.series.m_nCount);
    EXPECT_EQ(side.volume->m_nFilled, side.series.m_nCount);
  }
  EXPECT_LT(page->m_index[0].area.bottom, page->m_index[1].area.top) << "one above the other";
  const int16_t before[] = {page->m_index[0].lastGen, page->m_index[1].lastGen};
  ASSERT_TRUE(PushUntil([&] { return page->m_index[0].lastGen != before[0] && page->m_index[1].lastGen != before[1]; }))
      << "both follow the pushes";
  KeepPagePicture(page, "shsz_trend");
  for (ST_MainIndexSide& side : page->m_index) side.series.Clear();
  page->RequestData();
  ASSERT_TRUE(PumpMessagesUntil([&] { return page->m_index[0].series.m_nCount > 0 && page->m_index[1].series.m_nCount > 0; },
                                kWaitMs));
  for (const ST_MainIndexSide& side : page->m_index) {
    const ST_ZqHq& q = g_pZqHq[side.key.index];
    EXPECT_EQ(side.series.m_price[static_cast<size_t>(side.series.m_nCount - 1)], q.Word(HQ_WORD_LAST));
    EXPECT_EQ(side.series.m_nCount, q.Word(HQ_WORD_TIME) + 1);
  }
}

// The request names both main indices; a reply fills only the index it names, as far as the packet
// holds records and the axis has points.
TEST_F(IndexPagesInFrame, TheTwoIndexRequestAndItsHostileReplies) {
  frame_->SendMessage(WM_COMMAND, ID_INDEX_PAGE_SHSZ, 0);
  CBigMainIndexPageView* page = nullptr;
  ASSERT_TRUE(PumpMessagesUntil([&] { return (page = dynamic_cast<CBigMainIndexPageView*>(Page())) != nullptr; }, kWaitMs));
  ASSERT_TRUE(PumpMessagesUntil([&] { return page->m_index[1].series.m_nCount > 0; }, kWaitMs));

  static std::vector<uint8_t> sent;
  const ST_ReportHooks saved = g_reportHooks;
  g_reportHooks.sendViewRequest = [](void* r, int32_t n, CWnd*) {
    sent.assign(static_cast<uint8_t*>(r), static_cast<uint8_t*>(r) + n);
    return n;
  };
  page->RequestData();
  g_reportHooks = saved;
  ASSERT_EQ(sent.size(), 26u);
  EXPECT_EQ(LoadLE<uint16_t>(sent.data()), 0x0D00);
  EXPECT_EQ(LoadLE<int16_t>(sent.data() + 8), page->m_nReqTag);
  EXPECT_EQ(LoadLE<int16_t>(sent.data() + 10), 2);
  EXPECT_EQ(sent[12], 0x10);
  EXPECT_EQ(std::memcmp(sent.data() + 13, page->m_index[0].key.code, 6), 0);
  EXPECT_EQ(sent[19], 0x20);
  EXPECT_EQ(std::memcmp(sent.data() + 20, page->m_index[1].key.code, 6), 0);

  const int points = page->m_index[0].series.m_axis.points;
  const struct {
    int16_t number, n;
    int held;
    int want0, want1;  // the points each index then has; -1 unchanged
  } cases[] = {
      {0, 3, 3, 3, -1},              // the first index alone
      {1, 5, 5, -1, 5},              // the second alone
      {2, 4, 4, -1, -1},             // no third index
      {-1, 4, 4, -1, -1},
      {0, 200, 6, 6, -1},            // n past the packet
      {1, -7, 4, -1, 0},             // negative n
      {0, 32767, points + 40, points, -1},  // past the axis
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << " " << c.n << " " << c.held);
    std::vector<uint8_t> p(14 + 8 * static_cast<size_t>(c.held), 0);
    StoreLE<uint16_t>(p.data(), 0x0D00);
    StoreLE<int16_t>(p.data() + 8, page->m_nReqTag);
    StoreLE<int16_t>(p.data() + 10, c.number);
    StoreLE<int16_t>(p.data() + 12, c.n);
    for (int i = 0; i < c.held; ++i) {
      StoreLE<int32_t>(p.data() + 14 + 8 * i, 300000 + i);
      StoreLE<int32_t>(p.data() + 18 + 8 * i, 1000 * (i + 1));
    }
    const int before[] = {page->m_index[0].series.m_nCount, page->m_index[1].series.m_nCount};
    ST_CommEvent e{};
    e.nKind = COMM_DATA;
    e.nState = COMM_STATE_COMPLETE;
    e.pData = p.data();
    e.nTotal = e.nReceived = static_cast<int32_t>(p.size());
    page->SendMessage(UM_COMM_EVENT, 0, reinterpret_cast<LPARAM>(&e));
    EXPECT_EQ(page->m_index[0].series.m_nCount, c.want0 < 0 ? before[0] : c.want0);
    EXPECT_EQ(page->m_index[1].series.m_nCount, c.want1 < 0 ? before[1] : c.want1);
  }
  EXPECT_EQ(page->m_index[0].series.m_price[1], 300001);
  EXPECT_EQ(page->m_index[0].series.m_volume[1], 1000) << "volumes start again from each reply";
}

// Keys typed on an index page walk the overview group (End, Home), switch its market (F7) and
// reach every page they name with the day so far.
TEST_F(IndexPagesInFrame, EndHomeAndF7WalkTheIndexPages) {
  frame_->SendMessage(WM_COMMAND, MenuCommandOf(frame_, {"沪深大盘", "上证ADL"}), 0);
  ExpectLivePage(21);
  const struct {
    UINT key;
    uint16_t type;
  } walk[] = {{VK_END, 22}, {VK_END, 23}, {VK_END, 20}, {VK_HOME, 20}, {VK_END, 21}, {VK_HOME, 20},
              {VK_F7, 33}, {VK_END, 34}, {VK_F7, 21}};
  for (const auto& step : walk) {
    SCOPED_TRACE(testing::Message() << step.key << " to " << step.type);
    Page()->SendMessage(WM_KEYDOWN, step.key, 0);
    ExpectLivePage(step.type);
    EXPECT_EQ(Page()->m_pageDesc.type, step.type);
    const ST_CodeRec* index = GetIndexCodeRec(step.type);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(std::memcmp(Page()->m_pageDesc.key.code, index->code, 6), 0);
  }
}

// Enter on an index row of 沪深指数 opens its market's overview page: on the main index the page of
// its market, on another index page 39 for that index.
TEST_F(IndexPagesInFrame, EnterOnAnIndexRowOpensItsOverviewPage) {
  const struct {
    const char* list;
    uint16_t main;
  } cases[] = {{"上证指数", 21}, {"深证指数", 34}};
  for (const auto& c : cases) {
    const ST_CodeRec* main = GetIndexCodeRec(c.main);
    ASSERT_NE(main, nullptr);
    for (bool onMain : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.list << (onMain ? " main" : " other"));
      frame_->SendMessage(WM_COMMAND, MenuCommandOf(frame_, {"行情报价", "沪深指数", c.list}), 0);
      auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
      ASSERT_NE(report, nullptr);
      int row = -1;
      for (size_t i = 0; i < report->m_rows.size() && row < 0; ++i)
        if ((std::memcmp(g_pZqCodes[report->m_rows[i].index].code, main->code, 6) == 0) == onMain) row = static_cast<int>(i);
      ASSERT_GE(row, 0);
      const ST_CodeRec& index = g_pZqCodes[report->m_rows[static_cast<size_t>(row)].index];
      report->SetSelectedRow(row);
      report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
      ExpectLivePage(onMain ? c.main : 39);
      EXPECT_EQ(Page()->m_pageDesc.type, onMain ? c.main : 39);
      EXPECT_EQ(std::memcmp(Page()->m_pageDesc.key.code, index.code, 6), 0);
    }
  }
}

// F5 turns an index page into 大盘技术分析: the index's K-line chart, its header and the market box
// of its market's indices; a period below the minute ones opens as the day, the others are taken
// over; F5 again is the overview.
TEST_F(IndexPagesInFrame, F5TogglesAnIndexPageWithItsKLinePage) {
  frame_->SendMessage(WM_COMMAND, MenuCommandOf(frame_, {"沪深大盘", "深证多空指标"}), 0);
  ExpectLivePage(35);
  const ST_ContractKey index = Page()->m_pageDesc.key;
  const int saved = g_nKPeriod;
  for (const auto& [period, shown] :
       {std::pair{PERIOD_TREND, PERIOD_DAY}, std::pair{PERIOD_MIN5, PERIOD_MIN5}, std::pair{PERIOD_WEEK, PERIOD_WEEK}}) {
    SCOPED_TRACE(period);
    g_nKPeriod = period;
    Page()->SendMessage(WM_KEYDOWN, VK_F5, 0);
    CBigTechAnalisysPageView* chart = nullptr;
    ASSERT_TRUE(PumpMessagesUntil([&] { return (chart = dynamic_cast<CBigTechAnalisysPageView*>(Page())) != nullptr; }, kWaitMs));
    ASSERT_NE(chart->m_pChart, nullptr);
    ASSERT_TRUE(PumpMessagesUntil([&] { return ProbeKLine(chart).bars > 0; }, kWaitMs)) << "the server's bars ";
    EXPECT_EQ(chart->m_pageDesc.type, PAGE_INDEX_KLINE);
    EXPECT_EQ(ProbeKLine(chart).period, shown);
    EXPECT_EQ(ProbeKLine(chart).volumeDivisor, period == PERIOD_WEEK ? 1000 : 100) << "the index's volume in hundreds";
    EXPECT_EQ(chart->m_strTitle, "大盘技术分析");
    EXPECT_EQ(std::memcmp(chart->m_key.code, index.code, 6), 0);
    CMarketBoxTable* box = nullptr;
    for (CDrawObj* side : chart->m_sidePanes)
      if (auto* b = dynamic_cast<CMarketBoxTable*>(side)) box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->m_position.IsRectEmpty()) << "laid out in the side column";
    if (period == PERIOD_WEEK) KeepPagePicture(chart, "index_kline");
    frame_->SendMessage(WM_KEYDOWN, VK_F5, 0);
    ASSERT_TRUE(PumpMessagesUntil([&] { return Trend() != nullptr; }, kWaitMs))
        << "the index's trend page";
  }
  g_nKPeriod = saved;
}
