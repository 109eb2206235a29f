// The index pages in the running frame against the simulated quote server: every 沪深大盘 entry
// and F3/F4 open their page, which fills with the day so far and follows the pushes.
#include <gtest/gtest.h>

#include <QShortcut>
#include <QWidget>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "chart/kline_page_view.h"
#include "core/code_tables.h"
#include "core/page_types.h"
#include "frame/main_frame.h"
#include "market/dapan_zoushi_obj.h"
#include "market/index_pages.h"
#include "market/index_panes.h"
#include "market/index_zoushi_obj.h"
#include "market/market_box_table.h"
#include "market/report_page_view.h"
#include "pages/page_desc.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wm.h"
#include "platform/ui/wnd_p.h"
#include "res/index_page_ids.h"
#include "terminal_fixture.h"

namespace {

class IndexPagesInFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    serviceOptions_.pushUnsubscribed = true;
    TerminalFixture::SetUp();
    RegisterReportPage();
    RegisterChartPages();
    RegisterMarketPages();
    WriteWorkingFolder();
    for (const char* name : {"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg", "InitColor.cfg", "default.clr", "JyTime.cfg", "NightTrade.cfg"}) {
      std::ifstream shipped(std::string(SHUOHE_SOURCE_DIR "/dist/") + name, std::ios::binary);
      WriteFile(name, std::string(std::istreambuf_iterator<char>(shipped), {}));
    }
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 1200, 800), TRUE);
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0; }, kWaitMs));
  }
  void TearDown() override {
    CloseMainFrame();
    for (uint16_t t = 16; t <= 39; ++t) SetPageViewClass(t, nullptr);
    SetPageViewClass(PAGE_REPORT, nullptr);
    SetPageViewClass(PAGE_KLINE, nullptr);
    SetPageViewClass(PAGE_INDEX_KLINE, nullptr);
    TerminalFixture::TearDown();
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
    const int16_t before = trend->m_nLastGen;
    ASSERT_TRUE(PumpMessagesUntil([&] {
      service_->PushOnce();
      return trend->m_nLastGen != 0 && trend->m_nLastGen != before;
    }, kWaitMs)) << "the pushes";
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
