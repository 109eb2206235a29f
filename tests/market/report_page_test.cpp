/*
 * Drives a report page through its window messages, keys and commands over a generated market and
 * checks both its state and the bytes it sends. The send hook stores each request in the fixture,
 * and replies are built by hand and delivered as communication events, so no server is involved.
 * The usual path is to open a page, act on it, read the recorded request and, where needed, answer
 * it with the tag that the page remembers. A derived fixture adds mouse input and answers the
 * popup menus.
 */
#include "market/report_page_view.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/ini_helpers.h"
#include "core/menu_items.h"
#include "core/messages.h"
#include "core/quote_columns.h"
#include "core/quote_store.h"
#include "market/report_hooks.h"
#include "market/report_sort.h"
#include "market/report_wire.h"
#include "pages/multi_contracts.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/answerer.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/win_app.h"
#include "platform/ui/wm.h"
#include "report_market_fixture.h"

namespace {

// Points at the running fixture's sent_ between SetUp and TearDown; RecordSend must not run
// outside that time.
std::vector<std::vector<uint8_t>>* g_sent = nullptr;
int16_t g_tag = 0;
int g_resets = 0;

int32_t RecordSend(void* request, int32_t length, CWnd*) {
  auto* p = static_cast<uint8_t*>(request);
  // Copies the bytes, as the page may reuse its buffer after the call. Returning the full length
  // reports the request as sent.
  g_sent->emplace_back(p, p + length);
  return length;
}
// Counts up from 1 in each test because SetUp sets g_tag to 0, so no two requests of a test share
// a tag.
int16_t NextTag() { return ++g_tag; }
void Reset() { ++g_resets; }

// Holds one page at a time in page_, and sent_ collects what that page asks for. The window needs
// the application object, the column definitions and the market, so SetUp makes these first and
// TearDown destroys the window before them.
class ReportPage : public ReportMarketTest {
 protected:
  void SetUp() override {
    ReportMarketTest::SetUp();
    // The base fixture's market has to go first: assigning over it would run its destructor after
    // the new constructor and clear the globals just set.
    market_.reset();
    market_ = std::make_unique<ReportMarket>(ReportMarketSize{100, 40, 6});
    LoadColumns({"1 2 3 4 25 58"});
    EnsureWidgetApplication();
    app_ = std::make_unique<CWinApp>("test");
    g_sent = &sent_;
    g_tag = 0;
    g_resets = 0;
    g_reportHooks = {RecordSend, NextTag, Reset};
    g_pSelectedCode = nullptr;
    g_nCodeInputSel = -1;
    g_nCodeInputMode = 0;
  }
  void TearDown() override {
    if (page_ != nullptr) page_->DestroyWindow();
    // Handles messages still queued for the window while the application and the market exist.
    PumpMessages();
    app_.reset();
    g_reportHooks = {};
    g_sent = nullptr;
    g_pSelectedCode = nullptr;
    g_nCodeInputSel = -1;
    ReportMarketTest::TearDown();
  }
  // A category page of the given market byte with 20 visible rows.
  CReportPageView* Open(uint8_t market, int32_t param = REPORT_KIND_CATEGORY, uint16_t type = PAGE_REPORT) {
    page_ = new CReportPageView;
    ST_PageDesc d = FreshPageDesc();
    d.type = type;
    d.param = param;
    d.key.market = market;
    // The descriptor has to be in place before OnInitialUpdate, which builds the rows from it.
    page_->SetPageDesc(&d);
    // An ASSERT macro would return without a value, which this function's return type does not
    // allow.
    EXPECT_TRUE(page_->CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 600), nullptr, 0));
    page_->OnInitialUpdate();
    PumpMessages();
    if (page_->m_pTable != nullptr) {
      // A fixed 20 rows keeps the expected row numbers independent of the window and font size.
      // Page and table each hold the count, so both are set.
      page_->m_nVisRows = 20;
      page_->m_pTable->SetRowsPerGroup(20);
    }
    // Drops the request made on opening, so that tests count from zero.
    sent_.clear();
    return page_;
  }
  // TRUE means that the page used the key, FALSE that it is left for the frame.
  BOOL Key(UINT vk, UINT repeat = 1) { return page_->PreTranslateKey(vk, repeat, 0); }
  // The logical point on the header of a column.
  CPoint Header(int col) {
    // The cell supplies the horizontal position and the table's top edge the vertical one; any row
    // would do for the column.
    CRect cell;
    page_->m_pTable->GetCellRect(col, page_->m_pTable->m_nScrollRow, &cell);
    return CPoint(cell.left + 1, page_->m_pTable->m_position.top + 2);
  }
  int ColumnOf(int field) {
    for (int c = 0; c < page_->m_pTable->m_cols.GetSize(); ++c)
      if (page_->m_pTable->GetColumnField(c) == field) return c;
    // A column that is not shown gives -1, which Header cannot use.
    return -1;
  }
  void Sort(int field, UINT id) {
    // OnSortCommand carries no column, so the point where the menu was opened tells it which one
    // to sort.
    page_->m_ptMenu = Header(ColumnOf(field));
    page_->OnSortCommand(id);
  }
  void Reply(const std::vector<uint8_t>& packet) {
    ST_CommEvent e{};
    e.nKind = COMM_DATA;
    e.nState = COMM_STATE_COMPLETE;
    e.nTotal = e.nReceived = static_cast<int32_t>(packet.size());
    e.pData = packet.data();
    // SendMessage returns after the page has handled the event, so the pointers to the local event
    // and to the packet stay valid long enough.
    page_->SendMessage(UM_COMM_EVENT, 0, reinterpret_cast<LPARAM>(&e));
  }
  // The common 12-byte head: type at 0, tag at 8 and count at 10, all little-endian. Rows of seven
  // bytes, market then code, follow it.
  static std::vector<uint8_t> Head(uint16_t type, int16_t tag, int16_t n) {
    std::vector<uint8_t> p(12, 0);
    StoreLE(p.data(), type);
    StoreLE(p.data() + 8, tag);
    StoreLE(p.data() + 10, n);
    return p;
  }
  // Leaves the same two globals behind as a choice in the code input: the table entry and its
  // index.
  void Pick(int stockIndex) {
    g_pSelectedCode = &g_pZqCodes[stockIndex];
    g_nCodeInputSel = stockIndex;
  }

  std::unique_ptr<CWinApp> app_;
  CReportPageView* page_ = nullptr;
  std::vector<std::vector<uint8_t>> sent_;
};

}  // namespace

TEST_F(ReportPage, ACategoryPageListsItsStocksAndAsksForTheVisibleRows) {
  // Opened by hand, because Open would discard the first request and force the number of visible
  // rows, and both are checked here.
  page_ = new CReportPageView;
  ST_PageDesc d = FreshPageDesc();
  d.type = PAGE_REPORT;
  d.param = REPORT_KIND_CATEGORY;
  d.key.market = 0x11;
  page_->SetPageDesc(&d);
  ASSERT_TRUE(page_->CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 600), nullptr, 0));
  page_->OnInitialUpdate();
  ASSERT_EQ(page_->Rows(), 100);
  // The unary plus passes a copy of the field instead of a reference into the record.
  EXPECT_EQ(+page_->m_rows[0].index, market_->FirstShA());
  ASSERT_EQ(page_->m_serverKeys.size(), 1u);
  EXPECT_EQ(page_->m_serverKeys[0].market, 0x11);
  EXPECT_EQ(page_->m_pageDesc.sidePanel, 1) << "stocks default to column set 1";
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(LoadLE<uint16_t>(sent_[0].data()), 0x300);
  EXPECT_EQ(LoadLE<int16_t>(sent_[0].data() + 10), page_->GetVisibleCount());
  // The page keeps the tag it sent and later accepts only replies that carry it.
  EXPECT_EQ(page_->m_nReqTag, LoadLE<int16_t>(sent_[0].data() + 8));
}

TEST_F(ReportPage, AnotherPageTypeBuildsRowsButNoTable) {
  Open(0x11, REPORT_KIND_CATEGORY, 113);
  // The failure flag goes with the null table, which is why Open checks the pointer before setting
  // the row count.
  EXPECT_EQ(page_->m_bPageFailed, 1);
  EXPECT_EQ(page_->Rows(), 100);
  EXPECT_EQ(page_->m_pTable, nullptr);
}

TEST_F(ReportPage, OneRowStepsAskSixteenRowsAheadAndNothingWhileCovered) {
  Open(0x11);
  // Covers rows 0 to 19, counted from zero, as the starting point for the steps below.
  page_->RequestData();
  ASSERT_EQ(sent_.size(), 1u);
  sent_.clear();
  EXPECT_TRUE(Key(VK_DOWN));
  ASSERT_EQ(sent_.size(), 1u);
  // The first step shows rows 1 to 20, and row 20 was not asked for. The page requests its 20
  // visible rows and 16 more in the direction of travel.
  EXPECT_EQ(LoadLE<int16_t>(sent_[0].data() + 10), 36) << "rows 1-36";
  EXPECT_EQ(std::memcmp(sent_[0].data() + 12 + 1, page_->m_rows[1].code, 6), 0);
  // With top row 17 the page shows rows 17 to 36, the last position that the request for rows 1 to
  // 36 covers.
  for (int step = 2; step <= 17; ++step) {
    EXPECT_TRUE(Key(VK_DOWN));
    EXPECT_EQ(sent_.size(), 1u) << "top " << step << " is still covered";
  }
  EXPECT_TRUE(Key(VK_DOWN));
  EXPECT_EQ(sent_.size(), 2u) << "the visible end passed row 36";
  sent_.clear();
  // The request at top row 18 began at row 18, so going back to 17 leaves it. Scrolling up puts
  // the 16 extra rows above: 17 - 16 = 1.
  EXPECT_TRUE(Key(VK_UP));
  ASSERT_EQ(sent_.size(), 1u) << "row 17 lies above the rows last asked for";
  EXPECT_EQ(LoadLE<int16_t>(sent_[0].data() + 10), 36) << "rows 1-36: sixteen above the top";
  EXPECT_EQ(std::memcmp(sent_[0].data() + 12 + 1, page_->m_rows[1].code, 6), 0);
  EXPECT_TRUE(Key(VK_UP));
  EXPECT_EQ(sent_.size(), 1u) << "covered";
}

TEST_F(ReportPage, PagingWrapsAtBothEnds) {
  Open(0x11);
  EXPECT_TRUE(Key(VK_PRIOR));
  // One page before the first wraps to the last full page: 100 - 20 = 80.
  EXPECT_EQ(page_->m_nTopRow, 80);
  EXPECT_TRUE(Key(VK_NEXT));
  EXPECT_EQ(page_->m_nTopRow, 0) << "20 rows a page divide 100 rows: the page past the last is the first";
  EXPECT_TRUE(Key(VK_NEXT));
  EXPECT_EQ(page_->m_nTopRow, 20);
  ASSERT_FALSE(sent_.empty());
  EXPECT_EQ(LoadLE<int16_t>(sent_.back().data() + 10), 20) << "paging asks exactly for the new page";
}

TEST_F(ReportPage, ServerRankedColumnsSendTheRankingAndItsReplyBecomesTheRows) {
  Open(0x11);
  Sort(25, ID_SORT_DESCENDING);
  ASSERT_EQ(sent_.size(), 1u);
  // The type is 0x7000 plus the field for a descending ranking and 0x7100 plus the field for an
  // ascending one.
  EXPECT_EQ(LoadLE<uint16_t>(sent_[0].data()), 0x7000 + 25);
  // A 19-byte head and one seven-byte key, since a category page has a single server key.
  EXPECT_EQ(sent_[0].size(), 19u + 7u);
  EXPECT_EQ(page_->m_bySort, SORT_DESCENDING | SORT_SERVER | SORT_SENT);
  // The descriptor keeps direction and method in its low byte and the field in bits 16 to 23.
  // SORT_SENT describes the running request and is left out.
  EXPECT_EQ(page_->m_pageDesc.param & 0xFF, SORT_DESCENDING | SORT_SERVER);
  EXPECT_EQ((page_->m_pageDesc.param >> 16) & 0xFF, 25);
  Sort(25, ID_SORT_DESCENDING);
  EXPECT_EQ(sent_.size(), 1u) << "the same column and direction again does nothing";
  Sort(25, ID_SORT_ASCENDING);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(LoadLE<uint16_t>(sent_[1].data()), 0x7100 + 25);

  const int16_t tag = page_->m_nReqTag;
  std::vector<uint8_t> reply = Head(0x7300 + 25, tag, 2);
  // A Shenzhen share placed before a Shanghai one shows that the rows take the order of the reply
  // and not that of the table.
  for (int i : {market_->FirstSzA() + 3, market_->FirstShA() + 7}) {
    reply.push_back(g_pZqCodes[i].market);
    reply.insert(reply.end(), g_pZqCodes[i].code, g_pZqCodes[i].code + 6);
  }
  std::vector<uint8_t> stale = reply;
  // The two replies that must be ignored are sent before the good one, because that one replaces
  // the 100 rows.
  StoreLE<int16_t>(stale.data() + 8, static_cast<int16_t>(tag - 1));
  Reply(stale);
  EXPECT_EQ(page_->Rows(), 100) << "another tag";
  Reply(Head(0x7000, tag, 0));
  EXPECT_EQ(page_->Rows(), 100) << "count 0 changes nothing";
  Reply(reply);
  ASSERT_EQ(page_->Rows(), 2);
  EXPECT_EQ(+page_->m_rows[0].index, market_->FirstSzA() + 3);
  EXPECT_EQ(page_->m_pTable->m_nKeys, 2);
}

TEST_F(ReportPage, SmallListsFetchAllRowsAndSortThemWhenTheTaggedHeadArrives) {
  Open(0x21);
  // Ten rows are fewer than the 20 visible ones, so the page can fetch them all and sort them
  // itself.
  page_->m_rows.resize(10);
  page_->RequestData();
  sent_.clear();
  Sort(1, ID_SORT_DESCENDING);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(LoadLE<uint16_t>(sent_[0].data()), 0x3A0);
  EXPECT_EQ(LoadLE<int16_t>(sent_[0].data() + 10), 10);
  // Prices rise from 100 to 1000 down the list, so a descending sort has to turn the order round.
  for (int i = 0; i < 10; ++i) g_pZqHq[page_->m_rows[static_cast<size_t>(i)].index].SetWord(8, 100 * (i + 1));
  // The head has a count of 0 and no rows: its type and tag alone set off the sort, which uses the
  // quotes already in the global array.
  Reply(Head(0x3A0, page_->m_nReqTag, 0));
  for (int i = 1; i < 10; ++i) EXPECT_GE(GetSortValue(&page_->m_rows[static_cast<size_t>(i - 1)], 1), GetSortValue(&page_->m_rows[static_cast<size_t>(i)], 1));
  sent_.clear();
  Key(VK_DOWN);
  EXPECT_TRUE(sent_.empty()) << "all rows were requested already";
}

TEST_F(ReportPage, UnsortableAndLocalColumns) {
  Open(0x11);
  Sort(3, ID_SORT_DESCENDING);
  EXPECT_EQ(page_->m_bySort, 0) << "field 3 cannot be sorted";
  EXPECT_EQ(page_->m_pTable->m_bySortField, 0);
  // A refused column leaves no sort mark and sends nothing, so the request checked below comes
  // from the sort by name.
  EXPECT_TRUE(sent_.empty());
  Sort(FIELD_NAME, ID_SORT_ASCENDING);
  EXPECT_EQ(page_->m_bySort & (SORT_LOCAL | SORT_ASCENDING), SORT_LOCAL | SORT_ASCENDING);
  for (int i = 1; i < page_->Rows(); ++i)
    EXPECT_LE(CompareReportRows(&page_->m_rows[static_cast<size_t>(i - 1)], &page_->m_rows[static_cast<size_t>(i)], FIELD_NAME, SORT_ASCENDING), 0);
  // Names are known locally, so the page sorts at once and needs only the quotes of the rows that
  // have come into view.
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(LoadLE<uint16_t>(sent_[0].data()), 0x300);
  // Sorting rearranged m_rows itself, so cancelling has to bring back the defined order.
  page_->OnSortCommand(ID_SORT_CANCEL);
  EXPECT_EQ(page_->m_bySort, 0);
  EXPECT_EQ(+page_->m_rows[0].index, market_->FirstShA()) << "the rows in their defined order";
}

TEST_F(ReportPage, InsertionRoundTripAndRepliesThatNoLongerMatch) {
  Open(0x11);
  // A value of 0 makes the page act as a block, where a picked contract goes into the selected
  // row.
  page_->m_nRowsChanged = 0;
  page_->m_pTable->SelectCellAt(0, 2, page_);
  const int target = market_->FirstShA() + 2;
  Pick(market_->FirstSzA() + 5);
  EXPECT_TRUE(Key(VK_RETURN));
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(LoadLE<uint16_t>(sent_[0].data()), 0x310);
  // In this request the tag's place holds the row code, which ties the reply to the contract in
  // the row and not to the row number. Row 2 holds table index 1 + 2 = 3.
  EXPECT_EQ(LoadLE<int16_t>(sent_[0].data() + 8), target) << "the row code of the contract now in the row";
  EXPECT_EQ(LoadLE<int16_t>(sent_[0].data() + 10), -2);
  // The pick is used up, so the reset hook runs once.
  EXPECT_EQ(g_resets, 1);
  std::vector<uint8_t> echo = sent_[0];
  // The server confirms by sending the request back, and the row changes only then.
  Reply(echo);
  EXPECT_EQ(+page_->m_rows[2].index, market_->FirstSzA() + 5);
  EXPECT_EQ(page_->m_nRowsChanged, 1);
  EXPECT_EQ(page_->m_nPendingType, 0);

  Pick(market_->FirstSzA() + 6);
  page_->m_pTable->SelectCellAt(0, 1, page_);
  Key(VK_RETURN);
  std::vector<uint8_t> second = sent_.back();
  EXPECT_EQ(LoadLE<int16_t>(second.data() + 8), market_->FirstShA() + 1);
  // The second request was for row 1. With one row left its contract is gone, so the confirmation
  // must change nothing instead of writing past the end.
  page_->m_rows.resize(1);  // the list shrank meanwhile
  Reply(second);
  EXPECT_EQ(page_->Rows(), 1);
  EXPECT_NE(+page_->m_rows[0].index, market_->FirstSzA() + 6);
}

TEST_F(ReportPage, AppendsCarryMinusTwoAndRowCodesThatWouldOverlapAreNeverSent) {
  Open(0x21);
  page_->m_rows.resize(3);
  // Asking again after the cut brings the table in line with the three rows before a cell is
  // selected.
  page_->RequestData();
  page_->m_pTable->SelectCellAt(0, 2, page_);
  // Down on the last row opens an empty input line, so the table shows four rows while the list
  // still holds three.
  EXPECT_TRUE(Key(VK_DOWN));
  EXPECT_EQ(page_->m_pTable->m_nRowsUsed, 4) << "an input line after the last row";
  page_->m_pTable->SelectCellAt(0, 3, page_);
  sent_.clear();
  Pick(market_->FirstShA());
  Key(VK_RETURN);
  ASSERT_EQ(sent_.size(), 1u);
  // The input line has no contract to name, so the request is of the append type and carries the
  // append code in place of a row code.
  EXPECT_EQ(LoadLE<uint16_t>(sent_[0].data()), 0x311);
  EXPECT_EQ(LoadLE<int16_t>(sent_[0].data() + 8), ROW_CODE_APPEND);
  Reply(sent_[0]);
  EXPECT_EQ(page_->Rows(), 4);

  sent_.clear();
  page_->m_nRowsChanged = 0;  // a block: a pick replaces its row
  // An index this far past the Shanghai quotes would give a row code outside the range of stocks.
  // Enter is still used up, but the request is held back.
  page_->m_rows[0].index = static_cast<int16_t>(g_nZqHqSh + 5000);
  page_->m_pTable->SelectCellAt(0, 0, page_);
  Pick(market_->FirstShA());
  EXPECT_TRUE(Key(VK_RETURN));
  EXPECT_TRUE(sent_.empty()) << "a Shenzhen row code past 9999 would name a futures row";
}

TEST_F(ReportPage, EnterOnARowPicksItsContractForTheFrame) {
  Open(0x11);
  page_->m_pTable->SelectCellAt(0, 4, page_);
  // With no pick waiting, Enter chooses the row's own contract and returns FALSE so that the frame
  // goes on to open it.
  EXPECT_FALSE(Key(VK_RETURN));
  EXPECT_EQ(g_pSelectedCode, &g_pZqCodes[market_->FirstShA() + 4]);
  EXPECT_EQ(g_nCodeInputMode, 1);
  EXPECT_EQ(+page_->GetCurrentContract()->index, market_->FirstShA() + 4);
}

// On a list row of a report that is not a block the wizard's pick is not the row's: the frame opens
// it, and nothing is asked of the server.
TEST_F(ReportPage, AWizardPickOnACategorysRowIsLeftForTheFrameToOpen) {
  Open(0x11);
  page_->m_pTable->SelectCellAt(0, 4, page_);
  Pick(market_->FirstSzA() + 3);
  EXPECT_FALSE(Key(VK_RETURN));
  EXPECT_EQ(g_pSelectedCode, &g_pZqCodes[market_->FirstSzA() + 3]);
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(g_resets, 0);
}

TEST_F(ReportPage, DeleteKeepsACategorysRowsAndARowMoveReordersABlock) {
  Open(0x11);
  page_->m_pTable->SelectCellAt(0, 0, page_);
  // The key counts as handled although a category's rows are fixed by the market and stay.
  EXPECT_TRUE(Key(VK_DELETE));
  EXPECT_EQ(page_->Rows(), 100);
  page_->m_nRowsChanged = 0;
  EXPECT_TRUE(Key(VK_DELETE));
  EXPECT_EQ(page_->Rows(), 99);
  // Deleting changed the mark, so it is set to 0 again to make the next change visible.
  page_->m_nRowsChanged = 0;
  const ST_BlkItem first = page_->m_rows[0];
  // A target past the end is limited to the last row, here 98.
  page_->MoveRow(0, 500);
  EXPECT_EQ(std::memcmp(&page_->m_rows.back(), &first, sizeof first), 0) << "to the last row";
  // A move leaves 2, whereas a confirmed insertion leaves 1.
  EXPECT_EQ(page_->m_nRowsChanged, 2);
}

TEST_F(ReportPage, ThePaneHistoryTakesAndGivesBackTheRowsAndTheSort) {
  Open(0x11);
  Sort(FIELD_NAME, ID_SORT_DESCENDING);
  page_->m_nTopRow = 20;
  // Copied before TakeRowList, which empties the page's list.
  std::vector<ST_BlkItem> sorted = page_->m_rows;
  ST_ListRows saved;
  page_->TakeRowList(&saved);
  EXPECT_EQ(page_->Rows(), 0);
  EXPECT_EQ(saved.sortByte & SORT_LOCAL, SORT_LOCAL);
  page_->DestroyWindow();
  PumpMessages();

  page_ = new CReportPageView;
  ST_PageDesc d = FreshPageDesc();
  d.type = PAGE_REPORT;
  d.param = REPORT_KIND_CATEGORY;
  d.key.market = 0x11;
  page_->SetPageDesc(&d);
  ASSERT_TRUE(page_->CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 600), nullptr, 0));
  // The top row and the rows go in before OnInitialUpdate, the sort byte and the selection after
  // it. The comparison below shows that the page keeps the given rows and does not rebuild them in
  // their defined order.
  page_->SetTopRow(20);
  page_->GiveRows(std::move(saved.rows));
  page_->OnInitialUpdate();
  page_->GiveSortByte(saved.sortByte);
  page_->SetSelectedRow(3);
  EXPECT_EQ(page_->m_rows.size(), sorted.size());
  EXPECT_EQ(std::memcmp(page_->m_rows.data(), sorted.data(), sorted.size() * sizeof(ST_BlkItem)), 0);
  EXPECT_EQ(page_->GetTopRow(), 20);
  EXPECT_EQ(page_->GetSelectedRow(), 3);
  EXPECT_EQ(page_->m_bySort & SORT_LOCAL, SORT_LOCAL);
}

namespace {

// Packs a point as mouse messages carry it, x in the low 16 bits and y in the high 16.
LPARAM At(CPoint p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

// Adds mouse input on an open category page. The answerer stands in for the user: it counts popup
// menus and returns menuAnswer_ as the chosen command, where 0 means that the menu was closed
// without a choice.
class ReportMouse : public ReportPage {
 protected:
  void SetUp() override {
    ReportPage::SetUp();
    Open(0x11);
    page_->m_bActive = TRUE;
    SetAnswerer([this](const AnswerRequest& r) {
      if (r.kind == AnswerKind::kPopupMenu) ++menus_;
      return r.kind == AnswerKind::kPopupMenu ? menuAnswer_ : IDOK;
    });
  }
  void TearDown() override {
    // The answerer holds a pointer to this fixture, so it is removed before anything else is taken
    // down.
    SetAnswerer(nullptr);
    ReportPage::TearDown();
  }
  CPoint CellPoint(int col, int row) {
    CRect cell;
    page_->m_pTable->GetCellRect(col, row, &cell);
    return cell.CenterPoint();
  }
  // Press and release are sent directly with no movement between them, so the page has to judge
  // the drag from the two points. Pumping afterwards runs what the release has posted.
  void Drag(CPoint from, CPoint to, UINT up = WM_LBUTTONUP) {
    page_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(from));
    page_->SendMessage(up, 0, At(to));
    PumpMessages();
  }
  int menus_ = 0;
  int menuAnswer_ = 0;
};

}  // namespace

TEST_F(ReportMouse, AHeaderPressedAndReleasedInPlaceOpensItsMenuAndItsCommandSortsThatColumn) {
  menuAnswer_ = ID_SORT_DESCENDING;
  const int col = ColumnOf(25);
  // The same point for press and release makes this a click, not a drag.
  Drag(Header(col), Header(col));
  EXPECT_EQ(menus_, 1);
  EXPECT_EQ(page_->m_bySortField, 25);
  ASSERT_FALSE(sent_.empty());
  EXPECT_EQ(LoadLE<uint16_t>(sent_.back().data()), 0x7000 + 25);
  EXPECT_EQ(page_->m_nMouseState, MOUSE_IDLE);
  // A right click needs no press before it; the release alone opens the menu for the column under
  // the mouse.
  page_->SendMessage(WM_RBUTTONUP, 0, At(Header(ColumnOf(1))));
  PumpMessages();
  EXPECT_EQ(menus_, 2) << "a right click on a header";
  EXPECT_EQ(page_->m_bySortField, 1);
}

// The header menu offers what the page can do: 取消排序 is grey while the page is not sorted.
TEST_F(ReportMouse, TheHeaderMenuGreysTheCommandsThePageDoesNotTake) {
  const struct {
    UINT id;
    bool greyed;
  } cases[] = {{ID_SORT_DESCENDING, false}, {ID_SORT_ASCENDING, false}, {ID_SORT_CANCEL, true}, {ID_RESTORE_DEFAULT_TITLE, false}};
  std::vector<UINT> states;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kPopupMenu) return IDOK;
    // The menu is at hand only during the call, so its states are stored and compared afterwards.
    for (const auto& c : cases) states.push_back(r.menu->GetMenuState(c.id, MF_BYCOMMAND) & MF_GRAYED);
    return 0;
  });
  const int col = ColumnOf(25);
  Drag(Header(col), Header(col));
  // Four states mean that the menu opened exactly once, since each opening adds four.
  ASSERT_EQ(states.size(), std::size(cases));
  for (size_t i = 0; i < states.size(); ++i) EXPECT_EQ(states[i], cases[i].greyed ? MF_GRAYED : 0u) << cases[i].id;
}

TEST_F(ReportMouse, AHeaderDraggedOntoAnotherReordersAndNeverFromOrOntoTheNameColumn) {
  const int from = ColumnOf(1), to = ColumnOf(3);
  // The dragged column takes the place of the one it is dropped on, so field 1 is then found at
  // the old position of field 3.
  Drag(Header(from), Header(to));
  EXPECT_EQ(menus_, 0);
  EXPECT_EQ(page_->m_pTable->GetColumnField(to), 1);
  // Column 0 holds the name and refuses the drop, so both columns stay where they are.
  Drag(Header(to), Header(0));
  EXPECT_EQ(page_->m_pTable->GetColumnField(to), 1);
  EXPECT_EQ(page_->m_pTable->GetColumnField(0), FIELD_NAME);
}

TEST_F(ReportMouse, ARowDragsOnlyFromTheNameColumn) {
  const ST_BlkItem first = page_->m_rows[0];
  // The drag starts in the name column, and the row under the release decides the target; the
  // column there does not matter.
  Drag(CellPoint(0, 0), CellPoint(2, 3));
  EXPECT_EQ(std::memcmp(&page_->m_rows[3], &first, sizeof first), 0);
  const ST_BlkItem second = page_->m_rows[0];
  Drag(CellPoint(1, 0), CellPoint(1, 5));
  EXPECT_EQ(std::memcmp(&page_->m_rows[0], &second, sizeof second), 0) << "a value cell selects, it does not drag";
  // The press selected row 0, and releasing over row 5 did not move the selection.
  EXPECT_EQ(page_->m_pTable->m_nSelRow, 0);
}

TEST_F(ReportPage, ARankedPageAsksAgainAfterThirtySecondsAndAnAllRowsPageResortsAfterTen) {
  Open(0x11);
  Sort(25, ID_SORT_DESCENDING);
  ASSERT_EQ(sent_.size(), 1u);
  const int t0 = page_->m_tLastRequest;
  // The limit itself is not enough: at 30 seconds nothing happens, at 31 the ranking is asked for
  // again.
  page_->TickTables(t0 + RANKING_REFRESH_SECONDS);
  EXPECT_EQ(sent_.size(), 1u) << "not more than 30 seconds yet";
  page_->TickTables(t0 + RANKING_REFRESH_SECONDS + 1);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(LoadLE<uint16_t>(sent_[1].data()), 0x7000 + 25);
  EXPECT_EQ(page_->m_tLastRequest, t0 + RANKING_REFRESH_SECONDS + 1);

  page_->m_rows.resize(10);
  page_->OnSortCommand(ID_SORT_CANCEL);
  // Cancelling restores the full defined list, so it has to be cut to ten rows once more.
  page_->m_rows.resize(10);
  sent_.clear();
  Sort(1, ID_SORT_ASCENDING);
  ASSERT_EQ(sent_.size(), 1u);
  ASSERT_TRUE(page_->m_bySort & SORT_ALL_ROWS);
  // Prices fall from 1000 to 991 down the list, so the ascending sort on the timer has to reverse
  // it.
  for (int i = 0; i < 10; ++i) g_pZqHq[page_->m_rows[static_cast<size_t>(i)].index].SetWord(8, 1000 - i);
  const int t1 = page_->m_tLastRequest;
  page_->TickTables(t1 + ALL_ROWS_RESORT_SECONDS + 1);
  EXPECT_EQ(sent_.size(), 1u) << "an all-rows page sorts again without asking";
  for (int i = 1; i < 10; ++i)
    EXPECT_LE(GetSortValue(&page_->m_rows[static_cast<size_t>(i - 1)], 1), GetSortValue(&page_->m_rows[static_cast<size_t>(i)], 1));
  page_->ShowWindow(SW_HIDE);
  // 100 seconds is well past the limit, so an unchanged time can only come from the page being
  // hidden.
  page_->TickTables(t1 + 100);
  EXPECT_EQ(page_->m_tLastRequest, t1 + ALL_ROWS_RESORT_SECONDS + 1) << "a hidden page does nothing";
}

TEST_F(ReportPage, CategoryCountsFromTheMarketHeadAreClampedToTheStockTable) {
  // The table has 1 + 100 + 40 = 141 entries and the category starts at 1, so at most 140 rows can
  // be listed whatever the head claims.
  g_shMarketHead.cat[1].count = 30000;
  Open(0x11);
  EXPECT_EQ(page_->Rows(), g_nZqCodes - market_->FirstShA()) << "the count runs past the table's end";
  // The range would cover indexes -5 to -3, none of which exists.
  g_shMarketHead.cat[1].first = -5;
  g_shMarketHead.cat[1].count = 3;
  // Open overwrites page_, so the first window is destroyed here while the pointer to it is still
  // held.
  page_->DestroyWindow();
  PumpMessages();
  Open(0x11);
  EXPECT_EQ(page_->Rows(), 0) << "a first index below the table";
}

TEST_F(ReportPage, BigOrderColumnsSwitchOnForStockRowsAndMarkTheRequests) {
  Open(0x11);
  g_dadanColumns.RemoveAll();
  g_dadanColumns.Add(41);
  g_byDadanLevel = 2;
  // The command is a switch: the first call shows the columns, the next one hides them.
  page_->SendMessage(WM_COMMAND, ID_BIG_ORDER_FIELDS, 0);
  ASSERT_FALSE(sent_.empty());
  EXPECT_EQ(sent_[0].size(), 19u);
  // Type 0x20 starts the big-order data and carries the level in byte 13; hiding the columns sends
  // 0x21.
  EXPECT_EQ(LoadLE<uint16_t>(sent_[0].data()), 0x20);
  EXPECT_EQ(sent_[0][13], 2);
  EXPECT_EQ((page_->m_pageDesc.param >> 24) & FIELD_FLAG_BIG_ORDER, FIELD_FLAG_BIG_ORDER);
  EXPECT_EQ(page_->m_pTable->GetColumnField(4), 41) << "after the name and three columns";
  sent_.clear();
  Key(VK_NEXT);
  ASSERT_EQ(sent_.size(), 1u);
  // While the columns are shown, a request for quotes has the type 0x308 in place of 0x300.
  EXPECT_EQ(LoadLE<uint16_t>(sent_[0].data()), 0x308);
  page_->SendMessage(WM_COMMAND, ID_BIG_ORDER_FIELDS, 0);
  EXPECT_EQ(LoadLE<uint16_t>(sent_.back().data()), 0x21);
  EXPECT_NE(page_->m_pTable->GetColumnField(4), 41);
  g_byDadanLevel = 6;
  const size_t before = sent_.size();
  page_->SendMessage(WM_COMMAND, ID_BIG_ORDER_FIELDS, 0);
  EXPECT_EQ(sent_.size(), before) << "no big-order level";
  // These globals belong to neither the page nor the market, so the test puts them back itself.
  g_byDadanLevel = 0;
  g_dadanColumns.RemoveAll();
}

TEST_F(ReportMouse, ARightClickOnARowOpensTheReportMenuWithOnlyTheCommandsThePageTakesEnabled) {
  std::string first;
  UINT bigOrderState = 0, addToMainState = 0, sortState = 0;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kPopupMenu) return IDOK;
    ++menus_;
    CString text;
    r.menu->GetMenuString(0, text, MF_BYPOSITION);
    first = std::string(text);
    bigOrderState = r.menu->GetMenuState(ID_BIG_ORDER_FIELDS, MF_BYCOMMAND);
    addToMainState = r.menu->GetMenuState(34934, MF_BYCOMMAND);
    sortState = r.menu->GetMenuState(ID_SORT_DESCENDING, MF_BYCOMMAND);
    return 0;
  });
  page_->SendMessage(WM_RBUTTONUP, 0, At(CellPoint(1, 2)));
  PumpMessages();
  ASSERT_EQ(menus_, 1);
  EXPECT_EQ(first, "加入主自选板");
  EXPECT_EQ(bigOrderState & MF_GRAYED, 0u) << "the page shows and hides the big-order fields";
  EXPECT_EQ(addToMainState & MF_GRAYED, 0u) << "the page adds its row to the main watch list";
  // GetMenuState answers with all bits set for a command that the menu does not contain.
  EXPECT_EQ(sortState, 0xFFFFFFFFu) << "sorting belongs to the header's menu";
}

namespace {

// The page's client area as the window's back store holds it.
std::vector<COLORREF> Pixels(CWnd* wnd) {
  CClientDC dc(wnd);
  CRect client;
  wnd->GetClientRect(&client);
  std::vector<COLORREF> pixels;
  pixels.reserve(static_cast<size_t>(client.Width() * client.Height()));
  // Stored line by line, so the pixel at x, y has the index y * width + x; the repaint test relies
  // on this.
  for (int y = 0; y < client.Height(); ++y)
    for (int x = 0; x < client.Width(); ++x) pixels.push_back(dc.GetPixel(x, y));
  return pixels;
}

}  // namespace

// Pushed quotes repaint the cells they change, not the rows between them nor the unchanged cells
// between two changed ones of a row, and the pixels are those a repaint of the whole page gives.
TEST_F(ReportPage, APushRepaintsOnlyItsChangedCellsWithThePixelsOfAWholeRepaint) {
  Open(0x11);
  page_->RequestData();
  page_->UpdateWindow();
  CRect client;
  page_->GetClientRect(&client);
  CDrawTable* table = page_->m_pTable;
  const struct {
    const char* what;
    std::vector<int> rows;
    std::vector<int> words;  // each raised by step on every row
    int step;
    int markRow;             // a cell no push touches: only a whole repaint removes its mark
    int markField;
  } cases[] = {
      {"rows apart", {2, 15}, {8}, 7, 8, 1},
      {"two cells of a row with unchanged ones between", {4}, {2, 26}, 100, 4, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from a fully painted page, so that the next paint is due to the push alone.
    page_->Invalidate(FALSE);
    page_->UpdateWindow();
    CRect untouched;
    ASSERT_TRUE(table->GetCellRect(ColumnOf(c.markField), table->m_nScrollRow + c.markRow, &untouched));
    const CPoint mark(untouched.left + 1, untouched.top + 1);
    const COLORREF before = CClientDC(page_).GetPixel(mark.x, mark.y);
    // Draws straight into the back store without telling the page, so the mark stays until
    // something paints over its cell.
    CClientDC(page_).SetPixel(mark.x, mark.y, RGB(1, 2, 3));
    for (int row : c.rows) {
      ST_ZqHq& q = market_->zqHq[static_cast<size_t>(page_->m_rows[static_cast<size_t>(row)].index)];
      for (int word : c.words) q.SetWord(word, q.Word(word) + c.step);
      // The words are changed in place, and the raised stamp goes with them as the sign of a new
      // quote.
      ++q.stamp;
    }
    CString texts[2];
    table->GetCellText(ColumnOf(c.markField), table->m_nScrollRow + c.markRow, &texts[0]);
    page_->SendMessage(UM_REFRESH_PANES, 0, 0);
    table->GetCellText(ColumnOf(c.markField), table->m_nScrollRow + c.markRow, &texts[1]);
    // If the push altered the marked cell's text, repainting it would be right and the mark would
    // prove nothing.
    ASSERT_EQ(texts[0], texts[1]) << "the marked cell is one the push leaves";
    // The mark lies inside the rectangle that encloses all changes. Its survival therefore shows
    // that the page paints cell by cell and not the whole rectangle.
    ASSERT_TRUE(table->m_rcInvalid.PtInRect(mark)) << "the changes lie on both sides of the mark";
    page_->UpdateWindow();
    std::vector<COLORREF> partial = Pixels(page_);
    const size_t at = static_cast<size_t>(mark.y * client.Width() + mark.x);
    EXPECT_EQ(partial[at], RGB(1, 2, 3)) << "the cells between the changed ones are not repainted";
    // With the mark's pixel put back, the picture must equal a full repaint in every pixel.
    partial[at] = before;
    page_->Invalidate(FALSE);
    page_->UpdateWindow();
    EXPECT_TRUE(Pixels(page_) == partial);
  }
}

namespace {

std::vector<ST_ContractKey> g_infoOpened;
void RecordInfo(const ST_ContractKey& key, CWnd*) { g_infoOpened.push_back(key); }

// A main window that keeps the actions posted to it.
class ActionWnd : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Notes the action and still passes the message on, so the window behaves as before.
    if (message == UM_ACTION) actions.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<WPARAM> actions;
};

}  // namespace

// The selected row goes to contract A or B of the multi-contract record; the composite-field link
// takes it as A and asks the frame for the composite-field dialog; F10 on a stock row opens its
// company information.
TEST_F(ReportPage, TheSelectedRowBecomesContractAOrBAndF10OpensAStocksInformation) {
  g_multiContracts = {};
  g_infoOpened.clear();
  // Added to the hooks that SetUp installed; TearDown clears them all together.
  g_reportHooks.openCompanyInfo = RecordInfo;
  ActionWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  app_->m_pMainWnd = &frame;
  Open(0x11);
  page_->SendMessage(WM_COMMAND, ID_SELECT_CONTRACT_A, 0);
  EXPECT_EQ(g_multiContracts.head.keyA.market, 0) << "no row is selected";
  auto same = [](const ST_ContractKey& key, const ST_BlkItem& row) { return std::memcmp(&key, &row, sizeof key) == 0; };
  page_->SetSelectedRow(3);
  page_->SendMessage(WM_COMMAND, ID_SELECT_CONTRACT_B, 0);
  EXPECT_TRUE(same(g_multiContracts.head.keyB, page_->m_rows[3]));
  EXPECT_EQ(g_multiContracts.head.keyA.market, 0);
  page_->SetSelectedRow(5);
  page_->SendMessage(WM_COMMAND, ID_SELECT_CONTRACT_A, 0);
  EXPECT_TRUE(same(g_multiContracts.head.keyA, page_->m_rows[5]));
  EXPECT_TRUE(same(g_multiContracts.head.keyB, page_->m_rows[3]));
  // Row 3 replaces row 5 as contract A, which shows that the link overwrites an earlier choice.
  page_->SetSelectedRow(3);
  page_->SendMessage(WM_COMMAND, ID_COMPOSITE_LINK, 0);
  EXPECT_TRUE(same(g_multiContracts.head.keyA, page_->m_rows[3]));
  // The request for the dialog is posted, so it reaches the frame only once messages are pumped.
  PumpMessages();
  EXPECT_EQ(frame.actions, (std::vector<WPARAM>{ACT_COMPOSITE_DLG}));
  EXPECT_EQ(Key(VK_F10), 1);
  ASSERT_EQ(g_infoOpened.size(), 1u);
  EXPECT_TRUE(same(g_infoOpened[0], page_->m_rows[3]));
  // The frame is a local object, so the application must let go of it before it is destroyed.
  app_->m_pMainWnd = nullptr;
  frame.DestroyWindow();
  g_multiContracts = {};
}

// A futures row of a listed variety has relative contracts: the frame opens C1.. of it on Enter.
TEST_F(ReportPage, OnlyAFuturesRowOfAListedVarietyOpensItsRelativeContracts) {
  market_->contracts[2].varietyFlags = QH_VF_LISTED;
  page_ = new CReportPageView;
  ST_PageDesc d = FreshPageDesc();
  d.type = PAGE_REPORT;
  d.param = REPORT_KIND_CONTRACT;
  std::memcpy(&d.key, &market_->qh[2], 7);
  // A contract page needs the table index in its key, which Open does not set, so the page is
  // built here by hand.
  d.key.index = 2;
  page_->SetPageDesc(&d);
  ASSERT_TRUE(page_->CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 600), nullptr, 0));
  page_->OnInitialUpdate();
  EXPECT_FALSE(page_->HasRelativeContracts()) << "no row is selected";
  page_->SetSelectedRow(0);
  EXPECT_TRUE(page_->HasRelativeContracts());
  EXPECT_EQ(page_->OpenRelativeContract(2), 1);
  // The frame is left two things: input mode 5 and the table entry of the row.
  EXPECT_EQ(g_nCodeInputMode, 5);
  EXPECT_EQ(g_pSelectedCode, &g_pQhCodes[2]);
  // The flag is read on each call, so clearing it changes the answer of a page that is already
  // open.
  market_->contracts[2].varietyFlags = 0;
  EXPECT_FALSE(page_->HasRelativeContracts());
  EXPECT_EQ(page_->OpenRelativeContract(2), 0);
}

// The page defined by the options or combinations menu item of an exchange is of its own view kind
// and makes that list the exchange's menu; other items and exchanges change nothing.
TEST_F(ReportPage, AnOptionsOrCombinationsPageMakesItsListTheExchangesMenu) {
  // Sends the writes of the menu commands to a file in the test's own folder.
  g_strBlkAttrCfg = (dir_.Path() / "BlkAttr.cfg").string().c_str();
  std::ofstream(static_cast<const char*>(g_strBlkAttrCfg)) << "[Scr]\n";
  // The menu items are global, so they are saved here and restored after the last case.
  const std::vector<ST_MenuItemRec> saved = g_menuItemRecs;
  g_menuItemRecs = {{34201, MENU_BLOCK_OPTIONS, 'L', "", nullptr, "31 大商所期权"},
                    {34202, MENU_BLOCK_COMBINATIONS, 'M', "", nullptr, "35 中金所组合"},
                    {34203, MENU_BLOCK_OPTIONS, 'L', "", nullptr, "39 未知"},
                    {34204, 7, 'L', "", nullptr, "30 其它"}};
  struct Case {
    int item;
    UINT command;
    BYTE viewKind;
    const char* section;
    const char* key;
    const char* value;
  };
  // The hex number at the start of an item's name picks the exchange's section, and the saved
  // value is the item's letter followed by its name. Nothing is saved when the command does not
  // fit the page's kind, the exchange is unknown or the item belongs to another menu block.
  const Case cases[] = {
      {34201, ID_SELECT_OPTION_MENU, VIEW_KIND_OPTIONS, "_DceOpt", "Opt", "L 31 大商所期权"},
      {34202, ID_SELECT_COMB_MENU, VIEW_KIND_COMBINATIONS, "_CffexComb", "Comb", "M 35 中金所组合"},
      {34202, ID_SELECT_OPTION_MENU, VIEW_KIND_COMBINATIONS, "_CffexOpt", "Opt", ""},
      {34203, ID_SELECT_OPTION_MENU, VIEW_KIND_OPTIONS, "_ShOpt", "Opt", ""},
      {34204, ID_SELECT_OPTION_MENU, VIEW_KIND_REPORT, "_ShOpt", "Opt", ""},
  };
  // The loop cuts the global list to one item, so the search needs this copy of the full list.
  const std::vector<ST_MenuItemRec> items = g_menuItemRecs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // The descriptor holds the item's key, which two of the items share: one item at a time.
    const ST_MenuItemRec item = *std::find_if(items.begin(), items.end(), [&](const ST_MenuItemRec& r) { return r.id == c.item; });
    g_menuItemRecs = {item};
    ST_ContractKey key{};
    std::memcpy(key.code, &item.key, sizeof item.key);
    page_ = new CReportPageView;
    ST_PageDesc d = FreshPageDesc();
    d.type = PAGE_REPORT;
    d.param = REPORT_KIND_LIST;
    d.key = key;
    page_->SetPageDesc(&d);
    ASSERT_TRUE(page_->CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 900, 600), nullptr, 0));
    page_->OnInitialUpdate();
    EXPECT_EQ(page_->m_byViewKind, c.viewKind);
    page_->SendMessage(WM_COMMAND, c.command, 0);
    CString value;
    ReadIniString(c.section, c.key, &value, g_strBlkAttrCfg);
    EXPECT_STREQ(value, c.value);
    page_->DestroyWindow();
    // The window is gone, so TearDown must not destroy it a second time.
    page_ = nullptr;
  }
  g_menuItemRecs = saved;
}

// Composite-field columns are switched per block and remembered for the block's pages; the big-order
// level changing asks again only while the big-order columns are shown.
TEST_F(ReportPage, CompositeColumnsFollowTheBlockAndBigOrderRequestsFollowTheLevel) {
  g_compositeBlocks.clear();
  g_bCompositeBlocksChanged = false;
  Open(0x11);
  // The field flags sit in the top byte of the descriptor's parameter.
  EXPECT_FALSE(page_->m_pageDesc.param & (FIELD_FLAG_COMPOSITE << 24));
  page_->SendMessage(WM_COMMAND, ID_COMPOSITE_FIELDS, 0);
  EXPECT_TRUE(page_->m_pageDesc.param & (FIELD_FLAG_COMPOSITE << 24));
  // A category page is remembered under block number 0, which the second page below looks up when
  // it opens.
  EXPECT_EQ(g_compositeBlocks, (std::vector<int>{0}));
  EXPECT_TRUE(g_bCompositeBlocksChanged);
  page_->DestroyWindow();
  Open(0x11);
  EXPECT_TRUE(page_->m_pageDesc.param & (FIELD_FLAG_COMPOSITE << 24)) << "a page of a listed block shows them";
  page_->SendMessage(WM_COMMAND, ID_COMPOSITE_FIELDS, 0);
  EXPECT_TRUE(g_compositeBlocks.empty());

  page_->SendMessage(UM_BIGORDER_CHANGED, 0, 0);
  // sent_ has been empty since Open, so this also shows that switching the composite columns asks
  // nothing of the server.
  EXPECT_TRUE(sent_.empty()) << "big-order columns are not shown";
  page_->SendMessage(WM_COMMAND, ID_BIG_ORDER_FIELDS, 0);
  // Drops the request that switching the columns on has made, leaving only the answer to the level
  // change.
  sent_.clear();
  page_->SendMessage(UM_BIGORDER_CHANGED, 0, 0);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(LoadLE<uint16_t>(sent_[0].data()), 0x20);
}
