/*
 * Exercises the report table without a real window: building columns from a set string, cell
 * geometry, moving columns, keyboard selection, passing on insertion replies, and cells that have
 * no value. Make loads a column set, creates a table and builds its columns on a recording device
 * context; Keys then fills it with consecutive stocks. The tests call the table's handlers
 * directly and read its public fields or cell texts back. Tables belong to the fixture, which
 * deletes them before the market is torn down.
 */
#include "market/report_table.h"

#include <vector>

#include "core/quote_columns.h"
#include "pages/base_page_view.h"
#include "pages/formatters.h"
#include "platform/comm/comm.h"
#include "platform/ui/recording_dc.h"
#include "platform/ui/wm.h"
#include "report_market_fixture.h"

namespace {

class ReportTable : public ReportMarketTest {
 protected:
  void TearDown() override {
    for (CReportTable* t : tables_) delete t;
    tables_.clear();
    // This list is global, so it is emptied here to keep one test's big-order columns out of the
    // next.
    g_dadanColumns.RemoveAll();
    ReportMarketTest::TearDown();
  }
  CReportTable* Make(const char* set, BYTE flags, int rows, const std::vector<uint16_t>& bigOrder = {}) {
    LoadColumns({set});
    for (uint16_t id : bigOrder) g_dadanColumns.Add(id);
    // The height allows 12 units for each row plus one more line, so 5 rows give a rectangle 72
    // high.
    auto* t = new CReportTable(CRect(0, 0, 2000, 12 * (rows + 1)));
    tables_.push_back(t);
    // The flags must be set before BuildColumns, because they decide which columns enter the list.
    t->m_byRefreshFlags = flags;
    t->BuildColumns(nullptr, rows, &dc_);
    return t;
  }
  static std::vector<int> Fields(const CReportTable* t) {
    std::vector<int> ids;
    for (int i = 0; i < t->m_cols.GetSize(); ++i) ids.push_back(static_cast<const ST_TableLine*>(t->m_cols[i])->fieldId);
    return ids;
  }
  void Keys(CReportTable* t, int n) {
    std::vector<ST_ContractKey> keys;
    for (int i = 0; i < n; ++i) {
      ST_BlkItem r = market_->ZqRow(market_->FirstShA() + i);
      ST_ContractKey k;
      // Copies the leading bytes of the row, which relies on ST_ContractKey having the same layout
      // as the start of ST_BlkItem.
      std::memcpy(&k, &r, sizeof k);
      keys.push_back(k);
    }
    t->SetContractKeys(keys.data(), n, &dc_);
  }

  CRecordingDC dc_;
  std::vector<CReportTable*> tables_;
};

// A page that also receives insertion replies. It reports whatever insertion type the test puts in
// pending and counts the replies that reach it.
class InsertSink : public CBasePageView, public CInsertReplySink {
 public:
  uint16_t PendingInsertion() const override { return pending; }
  void OnInsertReply(const uint8_t*, size_t) override { ++replies; }
  uint16_t pending = 0;
  int replies = 0;
};

}  // namespace

// The name column, 40, comes first in every result. With the big-order flag the extra ids go in
// after the third column of the set, and an id without a column, such as 200, is dropped. Column
// 64 appears only when no flag is set, and it does not count towards those three: "1 64 2 3 4"
// with 41 gives 40, 1, 2, 3, 41, 4. Entries of the set that are not numbers or name no column are
// skipped, whichever separators surround them.
TEST_F(ReportTable, ColumnListsFollowTheSetAndTheFieldFlags) {
  struct Case {
    const char* set;
    BYTE flags;
    std::vector<uint16_t> bigOrder;
    std::vector<int> expected;
  } cases[] = {
      {"1 2 3 4 5", 0, {41, 42}, {40, 1, 2, 3, 4, 5}},
      {"1 2 3 4 5", FIELD_FLAG_BIG_ORDER, {41, 42}, {40, 1, 2, 3, 41, 42, 4, 5}},
      {"1 2 3 4 5", FIELD_FLAG_BIG_ORDER, {41, 200}, {40, 1, 2, 3, 41, 4, 5}},
      {"1 2 3", FIELD_FLAG_BIG_ORDER | FIELD_FLAG_COMPOSITE, {41, 42}, {40, 1, 2, 3}},
      {"1 64 2 3 4", FIELD_FLAG_BIG_ORDER, {41}, {40, 1, 2, 3, 41, 4}},
      {"1 2 3 4 64", FIELD_FLAG_COMPOSITE, {41}, {40, 1, 2, 3, 4}},
      {"1 64 2", 0, {41}, {40, 1, 64, 2}},
      {"1,x,99,-3\t2\n3 ,, 77", 0, {}, {40, 1, 2, 3}},
      {"", 0, {}, {40}},
  };
  for (const Case& c : cases) {
    CReportTable* t = Make(c.set, c.flags, 5, c.bigOrder);
    EXPECT_EQ(Fields(t), c.expected) << c.set << " flags " << int(c.flags);
    EXPECT_EQ(t->m_nCols, static_cast<int>(c.expected.size()));
  }
}

TEST_F(ReportTable, ASetIndexOutsideTheSetsFallsBackToTheFirst) {
  CReportTable* t = Make("7 8", 0, 5);
  // Only one set is loaded, so index 3 is out of range. The list then holds the name column plus 7
  // and 8, and the index itself is reset to 0.
  t->m_nTitleSet = 3;
  CTableLineArray cols;
  EXPECT_EQ(t->MakeColumnList(&cols, nullptr), 3);
  EXPECT_EQ(t->m_nTitleSet, 0);
}

TEST_F(ReportTable, HiddenColumnsGiveEmptyRectanglesAndTheNameColumnStays) {
  CReportTable* t = Make("1 2 3 4", 0, 5);
  CRect name, c1, c2, c3;
  ASSERT_TRUE(t->GetCellRect(0, 0, &name));
  ASSERT_TRUE(t->GetCellRect(1, 0, &c1));
  ASSERT_TRUE(t->GetCellRect(3, 0, &c3));
  EXPECT_EQ(c1.left, name.right);
  // The count starts after the name column, so 2 hides columns 1 and 2. A hidden column is still a
  // valid one: GetCellRect returns true with an empty rectangle, and returns false only for the
  // out-of-range positions tested below.
  t->m_nHiddenCols = 2;
  CRect hidden, name2;
  EXPECT_TRUE(t->GetCellRect(1, 0, &hidden));
  EXPECT_TRUE(hidden.IsRectEmpty());
  EXPECT_TRUE(t->GetCellRect(2, 0, &hidden));
  EXPECT_TRUE(hidden.IsRectEmpty());
  ASSERT_TRUE(t->GetCellRect(0, 0, &name2));
  EXPECT_EQ(name2, name);
  ASSERT_TRUE(t->GetCellRect(3, 0, &c2));
  EXPECT_EQ(c2.left, name.right) << "the first column after the hidden ones follows the name column";
  EXPECT_EQ(c2.Width(), c3.Width());
  // Four set columns plus the name make 0 to 4 the valid columns, and five rows make 0 to 4 the
  // valid rows, so 5 is the first value outside each.
  EXPECT_FALSE(t->GetCellRect(5, 0, &hidden));
  EXPECT_FALSE(t->GetCellRect(0, 5, &hidden));
  // There is one call more than there are hidden columns, so the last one finds nothing left to
  // uncover.
  t->ScrollColumnsLeft(nullptr);
  t->ScrollColumnsLeft(nullptr);
  t->ScrollColumnsLeft(nullptr);
  EXPECT_EQ(t->m_nHiddenCols, 0) << "never below zero";
}

TEST_F(ReportTable, MovingAColumnMovesItsCellsAndAMoveOntoItselfChangesNothing) {
  CReportTable* t = Make("1 2 3", 0, 4);
  Keys(t, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 1; c < 4; ++c) t->m_cells[t->ColRowToCell(c, r)] = CString(std::to_string(10 * r + c).c_str());
  // Each text encodes its row and original column, so "11" is row 1, column 1. Moving column 1 to
  // position 3 shifts the two columns between them left by one, which puts "11" at column 3 and
  // the old column 2 at column 1.
  t->MoveColumn(1, 3, nullptr);
  EXPECT_EQ(Fields(t), (std::vector<int>{40, 2, 3, 1}));
  CString s;
  t->GetCellText(3, 1, &s);
  EXPECT_STREQ(s, "11");
  t->GetCellText(1, 0, &s);
  EXPECT_STREQ(s, "2");
  // Dragging the header from 3 back to 1 is the exact inverse and restores the first order.
  t->OnHeaderDrag(3, 1, nullptr);
  EXPECT_EQ(Fields(t), (std::vector<int>{40, 1, 2, 3}));
  // With columns 0 to 3, the pairs cover a move onto itself, a source below the range and a target
  // just past it.
  for (auto [from, to] : {std::pair{2, 2}, {-1, 2}, {1, 4}}) {
    t->MoveColumn(from, to, nullptr);
    EXPECT_EQ(Fields(t), (std::vector<int>{40, 1, 2, 3})) << from << "->" << to;
  }
}

TEST_F(ReportTable, KeysMoveTheSelectionAndReportTheEdges) {
  CReportTable* t = Make("1 2", 0, 5);
  Keys(t, 3);
  // The column comes first and the row second, so this selects the middle of the three filled
  // lines.
  t->SelectCellAt(1, 1, nullptr);
  // A repeat count of 0 still moves the selection by one line.
  EXPECT_TRUE(t->OnKeyDown(VK_DOWN, 0, 0, nullptr));
  EXPECT_EQ(t->m_nSelRow, 2);
  EXPECT_EQ(t->m_nSelCol, 0) << "the selection moves to the name column";
  // The result is more than yes or no: -3 is non-zero too, so the exact value is compared to tell
  // this edge from an ordinary move.
  EXPECT_EQ(t->OnKeyDown(VK_DOWN, 1, 0, nullptr), -3) << "the last line of a page that is not full";
  // Three of the five lines are filled, so the new line becomes row 3.
  t->AppendContractRow(nullptr);
  t->SelectCellAt(0, 3, nullptr);
  EXPECT_EQ(t->CheckLastLine(), 1) << "the appended input line";
  EXPECT_EQ(t->OnKeyDown(VK_DOWN, 1, 0, nullptr), 1);
  // The repeat count is the number of lines to move: 3 from row 3 ends on row 0.
  EXPECT_TRUE(t->OnKeyDown(VK_UP, 3, 0, nullptr));
  EXPECT_EQ(t->m_nSelRow, 0);
  EXPECT_FALSE(t->OnKeyDown(VK_UP, 1, 0, nullptr)) << "the page scrolls instead";
  EXPECT_FALSE(t->OnKeyDown(VK_LEFT, 1, 0, nullptr)) << "one group";
}

TEST_F(ReportTable, VkDownOnTheLastLineOfAFullPageIsLeftToThePage) {
  CReportTable* t = Make("1 2", 0, 3);
  Keys(t, 3);
  t->SelectCellAt(0, 2, nullptr);
  // All three lines hold contracts here, so the result is 0 instead of the -3 that a partly filled
  // page gives.
  EXPECT_FALSE(t->OnKeyDown(VK_DOWN, 1, 0, nullptr));
  t->m_nSelRow = t->m_nSelCol = -1;
  EXPECT_FALSE(t->OnKeyDown(VK_DOWN, 1, 0, nullptr)) << "no selection";
}

TEST_F(ReportTable, OnlyTheAnswerToTheWaitingInsertionReachesThePage) {
  CReportTable* t = Make("1 2", 0, 3);
  InsertSink page;
  uint8_t packet[19] = {};
  ST_CommEvent e{};
  e.nKind = COMM_DATA;
  e.nState = COMM_STATE_COMPLETE;
  e.nTotal = sizeof packet;
  e.pData = packet;
  struct Case {
    uint16_t type;
    uint16_t pending;
    int32_t state;
    int replies;
  } cases[] = {
      {0x310, 0x310, COMM_STATE_COMPLETE, 1}, {0x311, 0x311, COMM_STATE_COMPLETE, 1},
      {0x7310, 0x310, COMM_STATE_COMPLETE, 0}, {0x7311, 0x311, COMM_STATE_COMPLETE, 0},
      {0x310, 0, COMM_STATE_COMPLETE, 0},      {0x311, 0x310, COMM_STATE_COMPLETE, 0},
      {0x310, 0x310, 2, 0},
  };
  for (const Case& c : cases) {
    // The page is shared by all cases, so its count starts again at 0 for each.
    page.replies = 0;
    page.pending = c.pending;
    e.nState = c.state;
    // The type is stored low byte first. 0x7310 becomes 0x10, 0x73 and must not pass for 0x310,
    // although their low 12 bits are equal.
    packet[0] = static_cast<uint8_t>(c.type);
    packet[1] = static_cast<uint8_t>(c.type >> 8);
    t->OnCommData(&e, &page);
    EXPECT_EQ(page.replies, c.replies) << std::hex << c.type << " pending " << c.pending;
  }
  e.nState = COMM_STATE_COMPLETE;
  e.nTotal = 11;
  page.replies = 0;
  page.pending = 0x311;
  t->OnCommData(&e, &page);
  EXPECT_EQ(page.replies, 0) << "shorter than a head";
}

// 多开, 多平, 空开 and 空平 show futures words that no quote fills: their cells stay empty, and a
// stock's, whose words of that number are its deeper order book, too.
TEST_F(ReportTable, ColumnsNothingComputesShowTheEmptyText) {
  CReportTable* t = Make("36 37 38 39", 0, 2);
  ASSERT_EQ(Fields(t), (std::vector<int>{FIELD_NAME, FIELD_LONG_OPENED, FIELD_LONG_CLOSED, FIELD_SHORT_OPENED, FIELD_SHORT_CLOSED}));
  // One futures row and one stock row, because the same word number means different things in the
  // two kinds of record.
  const ST_BlkItem rows[] = {market_->QhRow(0), market_->ZqRow(market_->FirstShA())};
  std::vector<ST_ContractKey> keys;
  for (const ST_BlkItem& r : rows) {
    ST_ContractKey k;
    std::memcpy(&k, &r, sizeof k);
    keys.push_back(k);
  }
  ST_QhHq& qh = market_->qhHq[static_cast<size_t>(rows[0].index)];
  ST_ZqHq& zq = market_->zqHq[static_cast<size_t>(rows[1].index)];
  qh.stamp = zq.stamp = 7;
  // Every word gets a distinct non-zero value, so a cell that wrongly read one would show a number
  // instead of the empty text. The futures record is filled only up to word 26, the stock up to
  // 30.
  for (int w = 2; w <= 30; ++w) {
    if (w <= 26) qh.SetWord(w, 1000 + w);
    zq.SetWord(w, 1000 + w);
  }
  t->SetContractKeys(keys.data(), 2, &dc_);
  t->Refresh(nullptr, &dc_);
  for (int row = 0; row < 2; ++row) {
    for (int column = 1; column < 5; ++column) {
      CString text;
      t->GetCellText(column, row, &text);
      EXPECT_STREQ(text, kEmptyValueText) << "row " << row << " column " << Fields(t)[static_cast<size_t>(column)];
    }
  }
}
