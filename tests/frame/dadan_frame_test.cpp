// 大单 in the running frame against the simulated quote server: 大单明细 lists the market's big
// orders and follows the pushes, the thresholds are one radio group that starts the list again, a
// double click opens the stock, and hostile packets add no wrong row.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chart/kline_page_view.h"
#include "core/code_tables.h"
#include "core/page_types.h"
#include "core/quote_store.h"
#include "frame/main_frame.h"
#include "market/dadan_view.h"
#include "market/index_pages.h"
#include "market/report_page_view.h"
#include "pages/page_desc.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wm.h"
#include "res/resource.h"
#include "sim/market_hours.h"
#include "terminal_fixture.h"

namespace {

// Runs the big-order list page in a live frame against the simulated quote service, whose request
// counts the tests read and whose pushes they trigger. The fixture registers the page classes,
// opens the frame and waits for the code table, because the tests look stocks up in it. A test
// then opens the page by its menu command, feeds it pushes or hand-built packets, and compares the
// grid's rows with what was sent. The threshold level and the page classes are globals, so
// teardown resets them after the frame is closed.
class DadanInFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    serviceOptions_.pushUnsubscribed = true;
    TerminalFixture::SetUp();
    RegisterReportPage();
    RegisterChartPages();
    RegisterMarketPages();
    WriteWorkingFolder();
    CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg", "InitColor.cfg", "default.clr", "JyTime.cfg"});
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 1000, 700), TRUE);
    // The frame opens before the stock codes have arrived. Tests index g_pZqCodes and look up
    // records by number, so none may start while the table is empty.
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0; }, kWaitMs));
  }
  void TearDown() override {
    CloseMainFrame();
    // The threshold test leaves this global at 2; without the reset a later test would not find
    // the first level checked in the menu.
    g_byDadanLevel = 0;
    for (uint16_t t = 16; t <= 39; ++t) SetPageViewClass(t, nullptr);
    for (uint16_t t : {PAGE_SHSZ_TREND, PAGE_DADAN, PAGE_REPORT, PAGE_KLINE, PAGE_INDEX_KLINE}) SetPageViewClass(t, nullptr);
    TerminalFixture::TearDown();
  }
  CDadanView* OpenList() {
    frame_->SendMessage(WM_COMMAND, MenuCommandOf(frame_, {"大单", "大单明细"}), 0);
    CDadanView* page = nullptr;
    // The condition also stores its result: page is assigned on each poll and stays null if the
    // view never becomes a CDadanView. The EXPECT does not stop the helper, so callers must check
    // the returned pointer.
    EXPECT_TRUE(PumpMessagesUntil([&] { return (page = dynamic_cast<CDadanView*>(frame_->GetActiveView())) != nullptr; },
                                  kWaitMs));
    return page;
  }
  // Pushes until the list holds at least the rows.
  void PushUntilRows(CDadanView* page, int rows) {
    // Each poll asks the service for one more push, so the list grows until it is long enough. The
    // grid's count includes the header row, hence the minus one. A failed ASSERT leaves only this
    // helper, not the calling test.
    ASSERT_TRUE(PumpMessagesUntil([&] {
      service_->PushOnce();
      return page->m_grid.GetRowCount() - 1 >= rows;
    }, kWaitMs));
  }
  // Joins the four cells of each data row into one string such as "09:40|...|...|+300B|", so two
  // states of the list compare in content and order with a single EXPECT_EQ.
  static std::vector<std::string> Rows(const CGridCtrl& grid) {
    std::vector<std::string> rows;
    for (int r = grid.GetFixedRowCount(); r < grid.GetRowCount(); ++r) {
      std::string row;
      for (int c = 0; c < 4; ++c) row += std::string(grid.GetCellText(r, c)) + "|";
      rows.push_back(row);
    }
    return rows;
  }
  UINT MenuState(UINT id) { return frame_->GetMenu()->GetMenuState(id, MF_BYCOMMAND); }
  CMainFrame* frame_ = nullptr;
};

// Big-order packet: type, tag, n, then the records as given.
struct Order {
  int16_t number, minute;
  int32_t price;
  float lots;
  uint8_t side;
};
// Builds a 12-byte header and 13 bytes per order; two orders make 38 bytes. The count n is written
// as given and not taken from the vector, which lets a test claim more or fewer records than the
// packet holds.
std::vector<uint8_t> Packet(uint16_t type, int16_t n, const std::vector<Order>& orders) {
  // Bytes 2 to 9 are never written and stay zero, so a 0x0010 reply built here does not carry the
  // tag of the page's latest request.
  std::vector<uint8_t> p(12 + 13 * orders.size(), 0);
  StoreLE<uint16_t>(p.data(), type);
  StoreLE<int16_t>(p.data() + 10, n);
  for (size_t i = 0; i < orders.size(); ++i) {
    uint8_t* r = p.data() + 12 + 13 * i;
    StoreLE<int16_t>(r, orders[i].number);
    StoreLE<int16_t>(r + 2, orders[i].minute);
    StoreLE<int32_t>(r + 4, orders[i].price);
    // Records are 13 bytes long, so their fields fall on odd offsets (the second record's lots
    // start at 33); the float is copied bytewise and not stored through a pointer.
    std::memcpy(r + 8, &orders[i].lots, 4);
    r[12] = orders[i].side;
  }
  return p;
}

}  // namespace

TEST_F(DadanInFrame, BigOrderDetailListsTheMarketsBigOrdersFollowingPushes) {
  // Read before the page opens, so that asked + 1 below proves the opening sent exactly one list
  // request.
  const int asked = service_->Requests(0x0010);
  CDadanView* page = OpenList();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->m_strTitle, "主力大单成交明细");
  EXPECT_EQ(page->m_pageDesc.type, PAGE_DADAN);
  EXPECT_TRUE(PumpMessagesUntil([&] { return service_->Requests(0x0010) == asked + 1; }, kWaitMs));
  ASSERT_EQ(page->m_grid.GetColumnCount(), 4);
  EXPECT_STREQ(page->m_grid.GetCellText(0, 3), "现手");
  PushUntilRows(page, 3);
  for (int r = 1; r < page->m_grid.GetRowCount(); ++r) {
    SCOPED_TRACE(r);
    const ST_CodeRec* rec = GetZqCodeRecByNumber(static_cast<int16_t>(page->m_grid.GetRowKey(r)));
    ASSERT_NE(rec, nullptr);
    // The name field holds up to 8 bytes and may fill them without a terminator, so its length is
    // bounded.
    EXPECT_EQ(std::string(page->m_grid.GetCellText(r, 1)), std::string(rec->name, strnlen(rec->name, 8)));
    const std::string lots = page->m_grid.GetCellText(r, 3);
    ASSERT_FALSE(lots.empty());
    EXPECT_TRUE(lots[0] == '+' || lots[0] == '-' || lots[0] == ' ') << lots;
    // The first character is the sign or a blank. stod stops at the first character that is not
    // part of the number, so "+300B" is read as 300.
    EXPECT_GE(std::stod(lots.substr(1)), 101) << "only orders of 101 lots or more";
  }
  // A fresh reply lists what the pushes added, in the same order, and takes the place of the rows.
  PumpMessagesUntil([] { return false; }, 300);  // the last push's orders on their way
  const std::vector<std::string> live = Rows(page->m_grid);
  const int before = service_->Requests(0x0010);
  // Two requests go out back to back. If a reply were appended to the list and did not replace it,
  // the rows would show up twice and differ from live.
  page->RequestData();
  page->RequestData();
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(0x0010) == before + 2; }, kWaitMs));
  // The request count only tells that the server has seen both requests. This condition is never
  // true, so the pump runs its full 200 ms and the replies can reach the grid.
  PumpMessagesUntil([] { return false; }, 200);
  EXPECT_EQ(Rows(page->m_grid), live);
}

// The demo's market clock trades a few lots a second in the stocks a page follows; the rest of the
// market now and then trades a big order, so the list fills there too.
class DadanInFrameClocked : public DadanInFrame {
 protected:
  void SetUp() override {
    const time_t now = std::time(nullptr);
    const int64_t start = MarketClockStart(600, now) + 10;
    serviceOptions_.marketClock = true;
    // The offset is what must be added to the real time to reach the simulated start. Trading date
    // and data time come from the same start, so the three options agree with each other.
    serviceOptions_.marketClockOffset = start - now;
    serviceOptions_.tradingDate = TradingDateAt(start);
    serviceOptions_.dataTime = static_cast<int32_t>(start);
    DadanInFrame::SetUp();
  }
};

TEST_F(DadanInFrameClocked, TheClockedMarketsBigOrdersFillTheList) {
  CDadanView* page = OpenList();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(0x0010) > 0; }, kWaitMs));
  PushUntilRows(page, 3);
  for (int r = 1; r < page->m_grid.GetRowCount(); ++r) {
    SCOPED_TRACE(r);
    const std::string lots = page->m_grid.GetCellText(r, 3);
    // Checked before the conversion: substr(1) of a lone sign is empty, and stod throws on that.
    ASSERT_GT(lots.size(), 1u);
    EXPECT_GE(std::stod(lots.substr(1)), 101);
  }
}

// The six thresholds are a radio group; a new one is told to the server and the quote store's
// counts and the open list start again at it.
TEST_F(DadanInFrame, TheThresholdsAreOneRadioGroupThatStartsTheListAgain) {
  CDadanView* page = OpenList();
  ASSERT_NE(page, nullptr);
  PushUntilRows(page, 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return (MenuState(ID_BIG_ORDER_LEVEL_FIRST) & MF_CHECKED) != 0; }, kWaitMs));
  // Plants a count that is not zero, so that the zero expected after the level change can only
  // come from a reset.
  g_pZqHq[1].buyBig.count = 4;
  const int asked = service_->Requests(0x0010), told = service_->Requests(0x0021);
  // SendMessage returns after the command has been handled, so the three checks below see the
  // level, the counts and the emptied grid before any new reply is pumped. A row count of 1 is the
  // header alone.
  frame_->SendMessage(WM_COMMAND, ID_BIG_ORDER_LEVEL_FIRST + 2, 0);
  EXPECT_EQ(g_byDadanLevel, 2);
  EXPECT_EQ(g_pZqHq[1].buyBig.count, 0);
  EXPECT_EQ(page->m_grid.GetRowCount(), 1) << "no rows of the old threshold";
  EXPECT_TRUE(PumpMessagesUntil([&] {
    return service_->Requests(0x0010) == asked + 1 && service_->Requests(0x0021) == told + 1;
  }, kWaitMs));
  ASSERT_TRUE(PumpMessagesUntil([&] {
    return (MenuState(ID_BIG_ORDER_LEVEL_FIRST + 2) & MF_CHECKED) != 0 && (MenuState(ID_BIG_ORDER_LEVEL_FIRST) & MF_CHECKED) == 0;
  }, kWaitMs));
  for (UINT id = ID_BIG_ORDER_LEVEL_FIRST; id <= ID_BIG_ORDER_LEVEL_LAST; ++id)
    EXPECT_EQ((MenuState(id) & MF_CHECKED) != 0, id == ID_BIG_ORDER_LEVEL_FIRST + 2) << id;
  frame_->SendMessage(WM_COMMAND, ID_BIG_ORDER_LEVEL_FIRST + 2, 0);
  // Gives a wrongly sent request time to reach the service before the counts are compared.
  PumpMessagesUntil([] { return false; }, 200);
  EXPECT_EQ(service_->Requests(0x0010), asked + 1) << "the same level again asks nothing";
  EXPECT_EQ(service_->Requests(0x0021), told + 1);
}

// Unknown stock numbers, a count past the packet or below 1 add no row; the list keeps its newest
// 10,000 rows; a double click opens the row's stock.
TEST_F(DadanInFrame, HostilePacketsAddNoWrongRowAndADoubleClickOpensTheStock) {
  CDadanView* page = OpenList();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(0x0010) > 0; }, kWaitMs));
  PumpMessages();
  // Removes what the opening reply brought, so the row texts checked later come from the packets
  // below.
  page->m_grid.DeleteNonFixedRows();
  const int16_t known = g_pZqCodes[5].number;
  const ST_CodeRec* stock = GetZqCodeRecByNumber(known);
  ASSERT_NE(stock, nullptr);
  const Order good{known, 10, 123450, 300, 0x20};
  const Order stranger{static_cast<int16_t>(9999), 10, 123450, 300, 0x10};
  // n and the number of records are set independently. With n = 40 and two records the packet ends
  // after 38 bytes, so two rows are expected, not 40.
  const struct {
    const char* what;
    uint16_t type;
    int16_t n;
    std::vector<Order> orders;
    int added;
  } cases[] = {
      {"a push", 0x0011, 2, {good, good}, 2},
      {"a push", 0x0011, 1, {good}, 1},
      {"unknown numbers are left out", 0x0011, 3, {stranger, good, stranger}, 1},
      {"n past the packet", 0x0011, 40, {good, good}, 2},
      {"n of 0", 0x0011, 0, {good}, 0},
      {"negative n", 0x0011, -3, {good}, 0},
      {"another type", 0x0012, 1, {good}, 0},
      {"a reply to an older request", 0x0010, 1, {good}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = page->m_grid.GetRowCount();
    std::vector<uint8_t> p = Packet(c.type, c.n, c.orders);
    ST_CommEvent e{};
    e.nKind = COMM_DATA;
    e.nState = COMM_STATE_COMPLETE;
    e.pData = p.data();
    e.nTotal = e.nReceived = static_cast<int32_t>(p.size());
    // The event points at the local packet p. SendMessage handles it before returning, so p and e
    // are still alive while the page reads them.
    page->SendMessage(UM_COMM_EVENT, 0, reinterpret_cast<LPARAM>(&e));
    EXPECT_EQ(page->m_grid.GetRowCount() - before, c.added);
  }
  EXPECT_STREQ(page->m_grid.GetCellText(1, 3), "+300B");
  // Minutes count from 09:30 here: minute 10 shows as 09:40, and the 77 used below as 10:47.
  EXPECT_STREQ(page->m_grid.GetCellText(1, 0), "09:40");

  // Fifty orders more than the list keeps, and still a count that fits the header's int16. The
  // packet runs from newest to oldest, so its first order must survive the trimming and end up
  // last.
  std::vector<Order> many(BIG_ORDER_MAX_ROWS + 50, good);
  many.front().minute = 77;  // the newest: the last row
  const std::vector<uint8_t> p = Packet(0x0011, static_cast<int16_t>(many.size()), many);
  page->TakeBigOrders(p.data(), p.size());
  EXPECT_EQ(page->m_grid.GetRowCount() - 1, BIG_ORDER_MAX_ROWS);
  EXPECT_STREQ(page->m_grid.GetCellText(page->m_grid.GetRowCount() - 1, 0), "10:47");

  NM_GRIDVIEW nm{};
  nm.hdr.hwndFrom = page->m_grid.GetSafeHwnd();
  nm.hdr.idFrom = IDC_DADAN_GRID;
  nm.hdr.code = NM_DBLCLK;
  nm.iRow = 1;
  // The double click is sent as the grid's notification. Row 1 is the first data row; each order
  // left in the grid names the same stock, so the page to expect does not depend on which rows
  // were trimmed.
  page->SendMessage(WM_NOTIFY, IDC_DADAN_GRID, reinterpret_cast<LPARAM>(&nm));
  ASSERT_TRUE(PumpMessagesUntil([&] {
    auto* now = dynamic_cast<CBasePageView*>(frame_->GetActiveView());
    return now != nullptr && now != page && std::memcmp(now->m_pageDesc.key.code, stock->code, 6) == 0;
  }, kWaitMs)) << "the stock's page";
}
