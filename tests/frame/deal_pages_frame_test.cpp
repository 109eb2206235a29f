// The deal pages in the running frame against the simulated quote server: F1 on a stock's day chart
// opens its 成交明细, which fills from the day's trades and grows with the pushes; F2 there opens its
// 分价表, whose volume follows the pushes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "chart/kline_page_view.h"
#include "core/code_tables.h"
#include "frame/main_frame.h"
#include "market/deal_pages.h"
#include "market/index_detail_table.h"
#include "market/report_page_view.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wm.h"
#include "terminal_fixture.h"

namespace {

// Starts the whole frame with the report, chart and deal pages registered and waits for both code
// tables, so a test can begin with commands to the frame. Tests reach the current page through
// Active, drive it with key messages, and make the simulated server send data through PushUntil.
// The pages change asynchronously, so each step waits on a condition before it reads a table.
class DealPagesInFrame : public TerminalFixture {
 protected:
  // Set in the constructor, so the option is in place before the base SetUp runs.
  DealPagesInFrame() { serviceOptions_.pushUnsubscribed = true; }
  void SetUp() override {
    TerminalFixture::SetUp();
    RegisterReportPage();
    RegisterChartPages();
    RegisterDealPages();
    WriteWorkingFolder();
    CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg", "InitColor.cfg", "default.clr", "JyTime.cfg", "NightTrade.cfg"});
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 1200, 800), TRUE);
    // Row selection and FindCodeRec in the tests need filled code tables.
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, kWaitMs));
  }
  void TearDown() override {
    CloseMainFrame();
    // The five-minute page is the one-minute type plus one. That sum is an int, and a braced list
    // needs one element type, hence the cast.
    for (uint16_t t : {PAGE_REPORT, PAGE_KLINE, PAGE_QH_KLINE, PAGE_TREND, PAGE_DEALS, PAGE_PRICE_VOL, PAGE_INDEX_DEALS,
                       static_cast<uint16_t>(PAGE_INDEX_DEALS + 1)}) SetPageViewClass(t, nullptr);
    TerminalFixture::TearDown();
  }
  // Null when the current view is of another class, so it serves as both the wait condition and
  // the accessor.
  template <class T>
  T* Active() { return dynamic_cast<T*>(frame_->GetActiveView()); }
  // Pushes until the page's table gained a row or its last level more volume.
  bool PushUntil(const std::function<bool()>& grown) {
    // The condition is tested before each push, so one that already holds pushes nothing. At most
    // 50 pushes with 200 ms each bound a failing wait to about ten seconds.
    for (int i = 0; i < 50 && !grown(); ++i) {
      service_->PushOnce();
      PumpMessagesUntil(grown, 200);
    }
    return grown();
  }

  CMainFrame* frame_ = nullptr;
};

}  // namespace

TEST_F(DealPagesInFrame, F1OnADayChartOpensTheDealListThatGrowsAndF2ItsPriceTable) {
  frame_->SendMessage(WM_COMMAND, MenuCommandOf(frame_, {"行情报价", "沪深分类股", "上证A股"}), 0);
  auto* report = Active<CReportPageView>();
  ASSERT_NE(report, nullptr);
  report->SendMessage(WM_COMMAND, 32989, 0);  // 日线
  report->SetSelectedRow(0);
  report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Active<CTechAnalisysPageView>() != nullptr; }, kWaitMs));
  // A copy, because the chart may be gone once F1 has put the deal page in its place.
  const ST_ContractKey stock = Active<CTechAnalisysPageView>()->m_pageDesc.key;

  Active<CTechAnalisysPageView>()->SendMessage(WM_KEYDOWN, VK_F1, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Active<CStockDealTablePageView>() != nullptr; }, kWaitMs));
  auto* deals = Active<CStockDealTablePageView>();
  EXPECT_EQ(std::memcmp(deals->m_tableKey.code, stock.code, 6), 0);
  EXPECT_NE(deals->m_strTitle.Find(" 成交明细"), -1);
  // The row count below is a baseline only after the first reply; taken earlier, the initial fill
  // would pass for growth by pushes.
  ASSERT_TRUE(PumpMessagesUntil([deals] { return !deals->m_pSavedReply.empty(); }, kWaitMs));
  const int rows = deals->m_pTable->m_nRowsUsed;
  ASSERT_TRUE(PushUntil([deals, rows] { return deals->m_pTable->m_nRowsUsed > rows; }));
  KeepPagePicture(deals, "deals");

  deals->SendMessage(WM_KEYDOWN, VK_F2, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Active<CFenPriceTablePageView>() != nullptr; }, kWaitMs));
  auto* prices = Active<CFenPriceTablePageView>();
  ASSERT_TRUE(PumpMessagesUntil([prices] { return !prices->m_pSavedReply.empty(); }, kWaitMs));
  auto* levels = static_cast<CPriceVolumeTable*>(prices->m_pTable);
  ASSERT_FALSE(levels->m_levels.empty());
  const int volume = levels->m_nLastVolume;
  ASSERT_TRUE(PushUntil([levels, volume] { return levels->m_nLastVolume > volume; }));
  // Every traded lot belongs to one price level: levels of 300 and 200 need a last volume of 500.
  int sum = 0;
  for (const auto& l : levels->m_levels) sum += l.volume;
  EXPECT_EQ(sum, levels->m_nLastVolume) << "the levels hold the day's volume";
  KeepPagePicture(prices, "price_table");
}

// The index's minute page, opened as the index pages' F1 opens it; F2 there gives every five minutes
// and F1 every minute again; each page's current minute follows the pushes.
TEST_F(DealPagesInFrame, TheIndexMinutePagesSwitchOnF1AndF2AndFollowThePushes) {
  frame_->SendMessage(WM_COMMAND, MenuCommandOf(frame_, {"行情报价", "沪深分类股", "上证A股"}), 0);
  ASSERT_NE(Active<CReportPageView>(), nullptr);
  ST_PageDesc minutes = FreshPageDesc();
  minutes.type = PAGE_INDEX_DEALS;
  minutes.key.market = 0x10;
  std::memcpy(minutes.key.code, "0A0001", 6);
  ASSERT_NE(FindCodeRec(&minutes.key, false), nullptr);
  ASSERT_EQ(frame_->GoToPage(&minutes), 1);
  // The cases form a chain: each key goes to the page the case before it left, and key 0 stands
  // for the page GoToPage opened.
  struct Case {
    UINT key;  // pressed on the page before
    uint16_t type;
    const char* title;
  } cases[] = {{0, PAGE_INDEX_DEALS, "每1分钟成交明细"}, {VK_F2, PAGE_INDEX_DEALS + 1, "每5分钟成交明细"},
               {VK_F1, PAGE_INDEX_DEALS, "每1分钟成交明细"}};
  for (const Case& c : cases) {
    if (c.key != 0) Active<CBigDealTablePageView>()->SendMessage(WM_KEYDOWN, c.key, 0);
    // Both minute pages share one view class, so only the descriptor's type tells the new page
    // from the old.
    ASSERT_TRUE(PumpMessagesUntil([this, &c] {
      return Active<CBigDealTablePageView>() != nullptr && Active<CBigDealTablePageView>()->m_pageDesc.type == c.type;
    }, kWaitMs)) << c.title;
    auto* page = Active<CBigDealTablePageView>();
    // The title must end in this text: in a title of 40 bytes, a text of 22 has to be found at 18.
    EXPECT_EQ(page->m_strTitle.Find(c.title), page->m_strTitle.GetLength() - static_cast<int>(std::strlen(c.title)));
    EXPECT_EQ(page->m_strTitle.Find("[沪]"), 0);
    ASSERT_TRUE(PumpMessagesUntil([page] { return !page->m_pSavedReply.empty(); }, kWaitMs));
    auto* table = static_cast<CIndexDetailTable*>(page->m_pTable);
    const int volume = table->m_nLastVolume;
    ASSERT_TRUE(PushUntil([table, volume] { return table->m_nLastVolume != volume; }));
    EXPECT_GT(table->m_nRowsUsed, 0);
    // The table and the global quote record of the same index must agree after the same pushes.
    EXPECT_EQ(table->m_nLastVolume, g_pZqHq[page->m_tableKey.index].Word(HQ_WORD_VOLUME));
    KeepPagePicture(page, c.type == PAGE_INDEX_DEALS ? "index_minutes" : "index_five_minutes");
  }
}
