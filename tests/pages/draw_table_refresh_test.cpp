/*
 * Fills CDrawTable cells from quote, contract, finance and series tables held in memory, and
 * checks the texts, the rectangles marked for repainting and the rows that are skipped. A test
 * defines its columns, builds a table, writes words into a quote record, stamps the record with
 * Touch and calls Refresh; a value written without a new stamp stays unseen. SetContractKeys ties
 * the rows to their contracts and has to come before the first Refresh. The last tests cover
 * columns computed through a table hook, and the file that stores the composite block ids.
 */
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "core/composite_fields.h"
#include "core/frame_clock.h"
#include "pages/draw_table.h"
#include "pages/formatters.h"
#include "pages/pane_host.h"
#include "pages/table_hooks.h"
#include "platform/afx/atomic_file.h"
#include "quote_tables_fixture.h"
#include "tests/support/shanghai_time.h"

namespace {

class TableRefresh : public QuoteTables {
 protected:
  ST_ZqHq& Zq(int i) { return zqHq_[i]; }
  ST_QhHq& Qh(int i) { return qhHq_[i]; }
  // Writes the figures at fixed byte offsets of the raw record: doubles at 0 and 8, floats at 16
  // and 20, the quarter count at 32. In the tests below, column field 200 shows f0, field 202
  // shows f2 and field 208 divides by f3.
  void SetFinance(int i, double f0, double f1, float f2, float f3, uint8_t quarters) {
    uint8_t* p = finance_[i].data;
    std::memcpy(p, &f0, 8);
    std::memcpy(p + 8, &f1, 8);
    std::memcpy(p + 16, &f2, 4);
    std::memcpy(p + 20, &f3, 4);
    p[32] = quarters;
  }
  // A one-column table of column definition 0 over the key, refreshed once.
  CString TextOf(const ST_ContractKey& key, uint16_t lineFlags = TLF_SHOWN) {
    CDrawTable* t = MakeTable({0}, 2);
    static_cast<ST_TableLine*>(t->m_cols[0])->flags = lineFlags;
    // The line carries its own copy of the column flags, so those given to SetColumn are copied
    // over before the table is filled.
    static_cast<ST_TableLine*>(t->m_cols[0])->colFlags = g_colDefs[0].byFlags;
    t->SetContractKeys(&key, 1, &dc_);
    t->Refresh(nullptr, &dc_);
    CString text;
    t->GetCellText(0, 0, &text);
    return text;
  }
  // A table of the columns over the Shanghai stock at 10.10 and the Shenzhen one at 20.20, filled once.
  CDrawTable* TwoStocksFilled(std::initializer_list<int> fields) {
    SetColumn(0, 8, 0x11);
    CDrawTable* t = MakeTable(fields, 3);
    ST_ContractKey keys[2] = {ZqKey(ZQ_SH_STOCK), ZqKey(ZQ_SZ_STOCK)};
    Zq(ZQ_SH_STOCK).SetWord(8, 1010);
    Zq(ZQ_SZ_STOCK).SetWord(8, 2020);
    // Both rows get their stamps before the first Refresh, so a test that continues from here
    // starts with nothing pending.
    Touch(Zq(ZQ_SH_STOCK));
    Touch(Zq(ZQ_SZ_STOCK));
    t->SetContractKeys(keys, 2, &dc_);
    t->Refresh(nullptr, &dc_);
    return t;
  }
};

}  // namespace

TEST_F(TableRefresh, TextPerFieldClass) {
  const ST_ContractKey stock = ZqKey(ZQ_SH_STOCK), index = ZqKey(ZQ_SH_INDEX), bShare = ZqKey(ZQ_SH_B);
  const ST_ContractKey cu = QhKey(QH_CU), option = QhKey(QH_IO_CALL), ifKey = QhKey(QH_IF), noRights = QhKey(QH_NO_RIGHTS);
  const struct {
    const char* what;
    ST_ContractKey key;
    int16_t field;
    // In market, 0 admits stocks and futures, 1 shuts out stocks, 2 shuts out a plain future, and
    // 0x80 lets stocks in: 0x81 takes both a stock and a copper future, while 0x80 alone refuses
    // the future.
    uint8_t scale, market, flags;
    std::function<void()> prepare;
    const char* text;
  } cases[] = {
      {"price above the previous close", stock, 8, 0x11, 0, 0, [&] { Zq(ZQ_SH_STOCK).SetWord(8, 1050); }, "+10.50"},
      {"price below it", stock, 8, 0x11, 0, 0, [&] { Zq(ZQ_SH_STOCK).SetWord(8, 980); }, "-9.80"},
      {"volume in the stock's units", stock, 9, 0x40, 0, 0, [&] { Zq(ZQ_SH_STOCK).SetWord(9, 123456); }, "+1234"},
      {"stock time from the minute index", stock, 1, 0, 0, 0, [&] { Zq(ZQ_SH_STOCK).SetWord(1, 30); }, "10:00"},
      {"futures time from seconds", cu, 1, 0, 0, 0,
       [&] { Qh(QH_CU).SetWord(1, static_cast<int32_t>(ShanghaiTime(2026, 1, 5, 21, 7))); }, "21:07"},
      {"stock code", stock, 199, 0, 0, 0, [] {}, "600000"},
      {"futures code cut to six", option, 199, 0, 0, 0, [] {}, "IO2601"},
      {"name", stock, 255, 0, 0, 0, [] {}, "浦发银行"},
      {"change in percent", stock, 253, 0x20, 0, 0, [&] { Zq(ZQ_SH_STOCK).SetWord(8, 1050); }, "5.00"},
      {"amplitude without a previous close", stock, 242, 0x20, 0, 0,
       [&] {
         // The spread between words 6 and 7 is there, but with no previous close there is nothing
         // to take a percentage of.
         zq_[ZQ_SH_STOCK].priceBase = 0;
         Zq(ZQ_SH_STOCK).SetWord(6, 1100);
         Zq(ZQ_SH_STOCK).SetWord(7, 900);
       },
       kEmptyValueText},
      {"sell share of a day without volume", stock, 187, 0, 0, 0, [&] { Zq(ZQ_SH_STOCK).sellBig.volume = 250; },
       kEmptyValueText},
      {"sell share of the volume", stock, 187, 0, 0, 0,
       [&] {
         // 250 of 1000 is 25 per cent; the case before has the same 250 but no volume to divide
         // by.
         Zq(ZQ_SH_STOCK).sellBig.volume = 250;
         Zq(ZQ_SH_STOCK).SetWord(9, 1000);
       },
       "25.00"},
      {"big-order counts", stock, 196, 0, 0, 0,
       [&] {
         // Buy count, sell count and their sum.
         Zq(ZQ_SH_STOCK).buyBig.count = 3;
         Zq(ZQ_SH_STOCK).sellBig.count = 4;
       },
       "3/4:  7"},
      {"average price of large sums in 64 bits", stock, 246, 0x11, 0, 0,
       [&] {
         // The sum is already close to the 32-bit limit of 2147483647, so scaling it up before the
         // division would overflow in 32 bits.
         Zq(ZQ_SH_STOCK).SetWord(10, 2000000000);
         Zq(ZQ_SH_STOCK).SetWord(9, 100000000);
       },
       "+2000.00"},
      {"volume ratio without a minute base", stock, 247, 0x20, 0, 0, [&] { Zq(ZQ_SH_STOCK).SetWord(9, 24100); },
       kEmptyValueText},
      {"volume ratio", stock, 247, 0x20, 0, 0,
       [&] {
         // The expected text equals 24100 × 241 / (100 × 10), where minute index 9 counts as ten
         // minutes.
         zq_[ZQ_SH_STOCK].extra = 100;
         Zq(ZQ_SH_STOCK).SetWord(9, 24100);
         Zq(ZQ_SH_STOCK).SetWord(1, 9);
       },
       "5808.10"},
      {"bid minus ask volume over five levels", stock, 248, 0, 0, 0,
       [&] {
         // The levels do not lie in one run of words: the first three bids are at 12, 14 and 16
         // and the other two at 24 and 26, and the asks are split the same way. Five bids of 100
         // less five asks of 50 leave 250.
         for (int n : {12, 14, 16, 24, 26}) Zq(ZQ_SH_STOCK).SetWord(n, 100);
         for (int n : {18, 20, 22, 28, 30}) Zq(ZQ_SH_STOCK).SetWord(n, 50);
       },
       "+250"},
      {"order ratio of an empty book", stock, 249, 0x20, 0, 0, [] {}, kEmptyValueText},
      {"finance figure without a record", bShare, 207, 0, 0, 0, [&] { Zq(ZQ_SH_B).SetWord(8, 700); },
       kEmptyValueText},
      {"earnings of three quarters", stock, 202, 0, 0, 0, [&] { SetFinance(ZQ_SH_STOCK, 0, 0, 0.5f, 0, 3); },
       "0.500㈢"},
      {"price to book", stock, 208, 0, 0, 0,
       [&] {
         // A last price of 1000 stands for 10.00, and 10.00 / 2.5 is 4.00.
         SetFinance(ZQ_SH_STOCK, 0, 0, 0, 2.5f, 0);
         Zq(ZQ_SH_STOCK).SetWord(8, 1000);
       },
       "4.00"},
      {"price to book of a Shanghai B share at its exchange factor", bShare, 208, 0, 0, 0,
       [&] {
         // 2.10 times the book value of 2.6 is 5.46, which no shift of the decimal point makes out
         // of 700, so the result holds only if the exchange factor is applied.
         zq_[ZQ_SH_B].number = ZQ_SH_B;
         SetFinance(ZQ_SH_B, 0, 0, 0, 2.6f, 0);
         Zq(ZQ_SH_B).SetWord(8, 700);
       },
       "2.10"},
      {"a stock under a futures-only column", stock, 8, 0x11, 1, 0, [&] { Zq(ZQ_SH_STOCK).SetWord(8, 1050); },
       kEmptyValueText},
      {"a stock under a futures column that lets stocks in", stock, 8, 0x11, 0x81, 0,
       [&] { Zq(ZQ_SH_STOCK).SetWord(8, 1050); }, "+10.50"},
      {"index advancers", index, 244, 0, 0, 0, [&] { Zq(ZQ_SH_INDEX).SetWord(11, (120 << 16) | 80); }, "+120"},
      {"index decliners", index, 245, 0, 0, 0, [&] { Zq(ZQ_SH_INDEX).SetWord(11, (120 << 16) | 80); }, "+80"},
      {"index unchanged count", index, 243, 0, 0, 0,
       [&] {
         // Word 11 packs two counts, advancers in the high half and decliners in the low half. The
         // total is in the high half of word 12, so the unchanged ones are 300 - 120 - 80 = 100.
         Zq(ZQ_SH_INDEX).SetWord(11, (120 << 16) | 80);
         Zq(ZQ_SH_INDEX).SetWord(12, 300 << 16);
       },
       "+100"},
      {"open interest change", cu, 252, 0, 0, 0,
       [&] {
         Qh(QH_CU).SetWord(23, 1200);
         Qh(QH_CU).SetWord(24, 1000);
       },
       "+200"},
      {"opened volume", cu, 250, 0, 0, 0,
       [&] {
         Qh(QH_CU).SetWord(9, 300);
         Qh(QH_CU).SetWord(23, 1100);
         Qh(QH_CU).SetWord(24, 1000);
       },
       "+100"},
      {"an interest change above the volume", cu, 251, 0, 0, 0,
       [&] {
         // The change in interest is larger than the 100 contracts traded, so the volume cannot be
         // split and the cell stays empty.
         Qh(QH_CU).SetWord(9, 100);
         Qh(QH_CU).SetWord(23, 1200);
       },
       kEmptyValueText},
      {"one-level book difference", ifKey, 248, 0, 0, 0,
       [&] {
         // Only the first level counts for this contract: 10 - 30 is -20. If the 99 in word 14
         // were added as a second bid, the result would be +79.
         Qh(QH_IF).SetWord(12, 10);
         Qh(QH_IF).SetWord(18, 30);
         Qh(QH_IF).SetWord(14, 99);
       },
       "-20"},
      {"futures price against the settlement", cu, 8, 0x11, 1, 0,
       [&] {
         // Word 26 is the settlement price, which the last price is compared with to choose the
         // mark: 70500 is above 70000, hence the plus.
         Qh(QH_CU).SetWord(26, 70000);
         Qh(QH_CU).SetWord(8, 70500);
       },
       "+70500"},
      {"an options-only column on a future", ifKey, 8, 0x11, 2, 0, [&] { Qh(QH_IF).SetWord(8, 32500); },
       kEmptyValueText},
      {"a future under a column for stocks only", cu, 8, 0x11, 0x80, 0, [&] { Qh(QH_CU).SetWord(8, 70500); },
       kEmptyValueText},
      {"a future under an exchange-futures column that lets stocks in", cu, 8, 0x11, 0x81, 0,
       [&] {
         Qh(QH_CU).SetWord(26, 70000);
         Qh(QH_CU).SetWord(8, 70500);
       },
       "+70500"},
      {"no quote rights: the price column", noRights, 8, 0x11, 0, 0, [&] { Qh(QH_NO_RIGHTS).SetWord(8, 20000); },
       " 无权限"},
      {"no quote rights: any other column", noRights, 9, 0, 0, 0, [&] { Qh(QH_NO_RIGHTS).SetWord(9, 5); },
       kEmptyValueText},
      {"call intrinsic value", option, 129, 0, 0, 0, [&] { Qh(QH_IF).SetWord(8, 32500); }, "+250.0"},
      {"put intrinsic value", option, 129, 0, 0, 0,
       [&] {
         Qh(QH_IF).SetWord(8, 32500);
         // Setting this byte turns the option into a put. The call's +250.0 at an underlying price
         // of 3250.0 implies a strike of 3000.0, so the put gives -250.0: the figure keeps its
         // sign and is not cut off at zero.
         reinterpret_cast<uint8_t*>(&series_[0])[12] = 0x40;
       },
       "-250.0"},
      {"intrinsic value from the settlement", option, 129, 0, 0, 0, [&] { Qh(QH_IF).SetWord(26, 29000); }, "-100.0"},
      {"expiry date", option, 128, 0, 0, 0, [] {}, "20260116"},
      {"no series record", cu, 128, 0, 0, 0, [] {}, "-"},
      {"trade side replaces the mark", stock, 4, 0, 0, TCF_TRADE_SIDE,
       [&] {
         // The 5 is positive; the minus comes from the sell mark, because the column has
         // TCF_TRADE_SIDE.
         Zq(ZQ_SH_STOCK).SetWord(4, 5);
         Zq(ZQ_SH_STOCK).marks = HQ_MARK_SELL;
       },
       "-5"},
  };
  for (const auto& c : cases) {
    // gtest sets a fixture up once per test, so the loop does it for each case; otherwise the
    // words written by one case would show up in the next.
    SetUp();
    SetColumn(0, c.field, c.scale, c.market, c.flags);
    c.prepare();
    // Markets from '0' upwards index the futures quotes and lower ones the stock quotes. The table
    // the key does not belong to has its entry 0 stamped instead, so an index is never used on the
    // wrong table.
    Touch(zqHq_[c.key.index < ZQ_N && c.key.market < '0' ? c.key.index : 0]);
    Touch(qhHq_[c.key.market >= '0' ? c.key.index : 0]);
    EXPECT_EQ(TextOf(c.key), c.text) << c.what;
    TearDown();
  }
  // The last case ended with TearDown and gtest calls it once more after the body, so there has to
  // be a fixture to take down.
  SetUp();
}

// Changed cells side by side are one rectangle for the view; cells apart in a row and rows apart
// are marked apart, and the pane's own invalid rectangle is left to its owner.
TEST_F(TableRefresh, ChangedCellsMarkOneRectanglePerRunOfCellsSideBySide) {
  // Collects the rectangles in the order they are reported. The point conversions do nothing, so
  // logical and device coordinates are the same.
  struct Host : CPaneHost {
    std::vector<CRect> marked;
    void InvalidateLogical(const RECT& logical) override { marked.emplace_back(logical); }
    void DeviceToLogicalPoint(POINT*) override {}
    void LogicalToDevicePoint(POINT*) override {}
  } host;
  CDrawTable* t = MakeTable({0, 0, 0, 0}, 3);
  ST_ContractKey keys[3] = {ZqKey(ZQ_SH_STOCK), ZqKey(ZQ_SZ_STOCK), ZqKey(ZQ_SH_INDEX)};
  t->SetContractKeys(keys, 3, &dc_);
  CRect a, b, d, c;
  ASSERT_TRUE(t->GetCellRect(0, 0, &a) && t->GetCellRect(1, 0, &b) && t->GetCellRect(3, 0, &d) &&
              t->GetCellRect(1, 2, &c));
  // Column 2 lies between these two cells, so they must not be joined into one run.
  ASSERT_LT(b.right, d.left);
  // A recognisable rectangle, to show that reporting to the host leaves m_rcInvalid untouched.
  const CRect before(1, 2, 3, 4);
  t->m_rcInvalid = before;
  ChangedCells cells(t, &host);
  // The cells go in row by row, from left to right. Column 1 continues the run of column 0, column
  // 3 starts another, and row 2 starts a third.
  EXPECT_TRUE(cells.Add(0, 0));
  EXPECT_TRUE(cells.Add(1, 0));
  EXPECT_TRUE(cells.Add(3, 0));
  EXPECT_TRUE(cells.Add(1, 2));
  EXPECT_TRUE(cells.Add(2, 2));
  // No cell follows (2, 2) to end the last run, so the marks are read only after this call.
  cells.Flush();
  CRect run0, run2, all;
  run0.UnionRect(&a, &b);
  ASSERT_TRUE(t->GetCellRect(2, 2, &run2));
  run2.UnionRect(&c, &run2);
  all.UnionRect(&run0, &d);
  all.UnionRect(&all, &run2);
  EXPECT_EQ(host.marked, (std::vector<CRect>{run0, d, run2}));
  // The total also covers the gaps between the runs.
  EXPECT_EQ(cells.All(), all);
  EXPECT_EQ(t->m_rcInvalid, before);
}

// The cells a refresh changes are placed where a walk over the lines places them, and the pass
// keeps nothing of its running sums: a line resized after it moves the cells to its right.
TEST_F(TableRefresh, ARefreshPlacesItsChangedCellsAsAWalkDoesAndKeepsNoSumsAfter) {
  CDrawTable* t = TwoStocksFilled({0, 0, 0});
  CRect first, last, row;
  ASSERT_TRUE(t->GetCellRect(0, 1, &first) && t->GetCellRect(2, 1, &last));
  // The three columns show the same field, so a new price changes the whole row, and the expected
  // rectangle runs from its first cell to its last.
  row.UnionRect(&first, &last);
  Zq(ZQ_SZ_STOCK).SetWord(8, 2030);
  Touch(Zq(ZQ_SZ_STOCK));
  // Drops what the first fill marked, so that only the next refresh is measured.
  t->m_rcInvalid.SetRectEmpty();
  t->Refresh(nullptr, &dc_);
  EXPECT_EQ(t->m_rcInvalid, row);
  // Widens column 0 by 5 without a refresh. If positions summed up during the pass were still in
  // use, the cell in column 2 would not move.
  static_cast<ST_TableLine*>(t->m_cols[0])->size += 5;
  CRect moved;
  ASSERT_TRUE(t->GetCellRect(2, 1, &moved));
  EXPECT_EQ(moved.left, last.left + 5) << "no running sums are left kept after the pass";
}

TEST_F(TableRefresh, AnUnchangedStampSkipsTheRowAndInvalidatesNothing) {
  CDrawTable* t = TwoStocksFilled({0});
  CString text;
  t->GetCellText(0, 1, &text);
  EXPECT_EQ(text, "+20.20");
  // With a single column, the index is simply the row. The value 1 stands for a cell that has been
  // filled but has not changed since.
  EXPECT_EQ(t->m_changeTimes[1], 1u) << "the first fill never highlights";

  // The new price is written without Touch on purpose.
  Zq(ZQ_SH_STOCK).SetWord(8, 1020);
  t->m_rcInvalid.SetRectEmpty();
  t->Refresh(nullptr, &dc_);
  t->GetCellText(0, 0, &text);
  EXPECT_EQ(text, "+10.10") << "a new value under the old stamp is not looked at";
  EXPECT_TRUE(t->m_rcInvalid.IsRectEmpty());

  // The opposite case: a new stamp for the other stock with its price unchanged. The row is looked
  // at again, but since the text is the same, nothing is marked.
  Touch(Zq(ZQ_SZ_STOCK));
  t->Refresh(nullptr, &dc_);
  EXPECT_TRUE(t->m_rcInvalid.IsRectEmpty()) << "a new stamp with the same text writes nothing";

  // Only now is the 1020 written earlier picked up. The invalid rectangle is still empty at this
  // point, so it must end up equal to this one cell.
  Touch(Zq(ZQ_SH_STOCK));
  t->Refresh(nullptr, &dc_);
  t->GetCellText(0, 0, &text);
  EXPECT_EQ(text, "+10.20");
  EXPECT_EQ(t->m_changeTimes[0], static_cast<DWORD>(g_tNow)) << "a change after the first fill flashes";
  CRect cell;
  ASSERT_TRUE(t->GetCellRect(0, 0, &cell));
  EXPECT_EQ(t->m_rcInvalid, cell) << "only the changed cell is repainted";

  // With this flag set, even a new price under a new stamp leaves the text as it was.
  t->m_bNoRefresh = 1;
  Touch(Zq(ZQ_SH_STOCK));
  Zq(ZQ_SH_STOCK).SetWord(8, 1030);
  t->Refresh(nullptr, &dc_);
  t->GetCellText(0, 0, &text);
  EXPECT_EQ(text, "+10.20");
}

// A table refreshed push after push skips the rows whose quotes kept their stamps; each time its
// rows must hold what a table filled afresh from the same keys holds: the keys as resolved (a
// relative row following its variety's main contract when another contract's open interest
// passes it, a stale hint repaired), the stamps, the texts, and the resolved row the refresh ends on.
TEST_F(TableRefresh, RowsSkippedOnTheirStampsEndAsAFreshTableFillsThem) {
  // Adds a second copper contract at index QH_N. The code, contract and quote tables are parallel
  // and share that index, so each has to grow by one entry; the two contracts get series records 1
  // and 2, in that order.
  ST_CodeRec next = qh_[QH_CU];
  std::memcpy(next.code, "cu2602", 6);
  next.number = QH_N;
  qh_.push_back(next);
  contracts_.push_back(contracts_[QH_CU]);
  std::memcpy(contracts_[QH_N].instrumentId, "cu2602", 6);
  qhHq_.push_back(ST_QhHq{});
  series_.resize(3, ST_OptSeries{});
  series_[1].order = 1;
  series_[2].order = 2;
  contracts_[QH_CU].series = 1;
  contracts_[QH_N].series = 2;
  // Growing the vectors can move their storage, so the global pointers are set again.
  g_pQhCodes = qh_.data();
  g_nQhCodes = QH_N + 1;
  g_pQhContracts = contracts_.data();
  g_pQhHq = qhHq_.data();
  g_pOptSeries[0] = series_.data();
  g_nOptSeries[0] = 3;
  ST_PzKey variety{'0', {'c', 'u', '2'}, 0, 0, 0, 0, 0};
  ST_PzSlots slots{};
  slots.slot[0] = QH_CU;
  slots.slot[1] = QH_N;
  slots.count = 2;
  g_pPzKeys = &variety;
  g_pPzSlots = &slots;
  g_nPzKeys = 1;
  // The global pointers refer to locals of this test. The guard is declared after them and so runs
  // before they are gone, even when the test leaves early.
  struct Unhook {
    ~Unhook() {
      g_pPzKeys = nullptr;
      g_pPzSlots = nullptr;
      g_nPzKeys = 0;
    }
  } unhook;

  SetColumn(0, 8, 0x11);
  SetColumn(1, 199, 0);
  // A relative row: it names no fixed contract and has no index, so each refresh has to find the
  // variety's main contract.
  ST_ContractKey main = QhKey(QH_CU);
  std::memcpy(main.code, "cu2000", 6);
  main.index = -1;
  main.selector = SEL_MAIN;
  // The code names the Shanghai stock, but the index points at the B share, so the row is right
  // only if the refresh goes by the code.
  ST_ContractKey staleHint = ZqKey(ZQ_SH_STOCK);
  staleHint.index = ZQ_SH_B;
  // In the order of a sorted report, not of the tables.
  const ST_ContractKey keys[] = {ZqKey(ZQ_SZ_STOCK), main, staleHint, QhKey(QH_IO_CALL), QhKey(QH_CU), ZqKey(ZQ_SH_INDEX)};
  constexpr int kRows = static_cast<int>(std::size(keys));
  CDrawTable* kept = MakeTable({0, 1}, kRows);
  kept->SetContractKeys(keys, kRows, &dc_);

  auto pushCu = [&](int i, int32_t last, int32_t openInterest) {
    Qh(i).SetWord(8, last);
    Qh(i).SetWord(QH_WORD_OPEN_INTEREST, openInterest);
    Touch(Qh(i));
  };
  // The lead changes hands once. First cu2601's open interest of 500 beats 100, then the other
  // contract rises to 900, and the later push of 600 does not win the lead back. In the other
  // steps only some rows, or none, have a reason to be filled again.
  const struct {
    const char* what;
    std::function<void()> push;
  } steps[] = {
      {"every row's first fill",
       [&] {
         // Each stock gets a different price, so a row filled from the wrong quote shows up in the
         // text.
         for (int i = 0; i < ZQ_N; ++i) {
           Zq(i).SetWord(8, 1000 + i);
           Touch(Zq(i));
         }
         pushCu(QH_CU, 70100, 500);
         pushCu(QH_N, 70200, 100);
         Touch(Qh(QH_IO_CALL));
         Touch(Qh(QH_IF));
       }},
      {"the first row alone", [&] { Zq(ZQ_SZ_STOCK).SetWord(8, 2050), Touch(Zq(ZQ_SZ_STOCK)); }},
      {"another contract of the variety takes the lead", [&] { pushCu(QH_N, 70300, 900); }},
      {"the contract left behind", [&] { pushCu(QH_CU, 70400, 600); }},
      {"the option's underlying", [&] { Qh(QH_IF).SetWord(8, 30500), Touch(Qh(QH_IF)); }},
      {"the last row alone", [&] { Zq(ZQ_SH_INDEX).SetWord(8, 3100), Touch(Zq(ZQ_SH_INDEX)); }},
      {"nothing", [] {}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.push();
    kept->Refresh(nullptr, &dc_);
    // Built after the push, so it has no earlier stamps and has to fill each row; it serves as the
    // expected result for the table that skips.
    CDrawTable* fresh = MakeTable({0, 1}, kRows);
    fresh->SetContractKeys(keys, kRows, &dc_);
    fresh->Refresh(nullptr, &dc_);
    for (int w = 0; w < kRows; ++w) {
      SCOPED_TRACE("row " + std::to_string(w));
      EXPECT_EQ(std::memcmp(&kept->m_pKeys[w], &fresh->m_pKeys[w], sizeof(ST_ContractKey)), 0);
      EXPECT_EQ(kept->m_rowStamps[w], fresh->m_rowStamps[w]);
      for (int col = 0; col < 2; ++col) {
        CString a, b;
        kept->GetCellText(col, w, &a);
        fresh->GetCellText(col, w, &b);
        EXPECT_EQ(a, b) << "column " << col;
      }
    }
    // The column being filled is the last one filled, so it is not part of what is compared.
    const ST_RefreshRow& a = kept->m_row;
    const ST_RefreshRow& b = fresh->m_row;
    EXPECT_EQ(std::memcmp(&a.key, &b.key, sizeof a.key), 0);
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.zq, b.zq);
    EXPECT_EQ(a.qh, b.qh);
    EXPECT_EQ(a.finance, b.finance);
    EXPECT_EQ(a.contract, b.contract);
    EXPECT_EQ(a.reference, b.reference);
    EXPECT_EQ(a.divisor, b.divisor);
    EXPECT_EQ(a.decimals, b.decimals);
  }
  CString code;
  kept->GetCellText(1, 1, &code);
  EXPECT_EQ(code, "cu2602") << "the relative row follows the lead";
}

TEST_F(TableRefresh, AnOptionRowFollowsItsUnderlying) {
  // Field 129 is the intrinsic value, which depends on the quote of another contract as well as on
  // the row's own.
  SetColumn(0, 129, 0);
  CDrawTable* t = MakeTable({0}, 2);
  ST_ContractKey key = QhKey(QH_IO_CALL);
  Qh(QH_IF).SetWord(8, 32500);
  Touch(Qh(QH_IO_CALL));
  Touch(Qh(QH_IF));
  t->SetContractKeys(&key, 1, &dc_);
  t->Refresh(nullptr, &dc_);
  CString text;
  t->GetCellText(0, 0, &text);
  ASSERT_EQ(text, "+250.0");
  // Only the future is stamped. 100 more in the raw price is 10.0 points, so 250.0 becomes 260.0.
  Qh(QH_IF).SetWord(8, 32600);
  Touch(Qh(QH_IF));
  t->Refresh(nullptr, &dc_);
  t->GetCellText(0, 0, &text);
  EXPECT_EQ(text, "+260.0") << "the option's own stamp did not change";
  // Word 1 holds the quote's time, which now puts the option after its underlying. The option is
  // not stamped, so the future's push is the only reason to refresh, and it does not count: the
  // text would otherwise read +270.0.
  Qh(QH_IO_CALL).SetWord(1, 100);
  Qh(QH_IF).SetWord(8, 32700);
  Touch(Qh(QH_IF));
  t->Refresh(nullptr, &dc_);
  t->GetCellText(0, 0, &text);
  EXPECT_EQ(text, "+260.0") << "an option quote later than its underlying's is not refreshed by it";
}

TEST_F(TableRefresh, ArrowBitsOnlyWhereTheColumnDrawsArrows) {
  SetColumn(0, 8, 0x11, 0, TCF_ARROW_BITS);
  Zq(ZQ_SH_STOCK).SetWord(8, 1050);
  Zq(ZQ_SH_STOCK).marks = HQ_MARK_UP;
  Touch(Zq(ZQ_SH_STOCK));
  CString arrows = TextOf(ZqKey(ZQ_SH_STOCK), TLF_SHOWN | TLF_ARROW);
  // The arrow is a bit added to the mark character itself. Both sides are cast to BYTE because
  // char may be signed, and the combined value need not fit in its positive range.
  EXPECT_EQ(static_cast<BYTE>(arrows[0]), static_cast<BYTE>('+' | CELL_ARROW_UP));
  // The same quote and column definition, but a line without TLF_ARROW: the first character has to
  // be a plain plus again.
  EXPECT_EQ(TextOf(ZqKey(ZQ_SH_STOCK), TLF_SHOWN), "+10.50") << "no arrow drawn: no bits";
}

TEST_F(TableRefresh, TitleColumnTablesFillTheRowsOfTheirContract) {
  SetColumn(0, 8, 0x11);
  SetColumn(1, 200, 0);
  SetFinance(ZQ_SH_STOCK, 123456789.0, 0, 0, 0, 0);
  Zq(ZQ_SH_STOCK).SetWord(8, 1050);
  Qh(QH_CU).SetWord(8, 70100);
  Touch(Zq(ZQ_SH_STOCK));
  Touch(Qh(QH_CU));
  auto* t = new CDrawTable(CRect(0, 0, 200, 60));
  tables_.push_back(t);
  CTableLineArray cols, rows;
  auto* c = new ST_TableLine;
  c->InitTitled(40, "", TLF_SHOWN, static_cast<int16_t>(DT_RIGHT), -1, 5);
  cols.Add(c);
  // Here each row brings its own field: field is the column definition, and link picks the
  // contract from the keys set below, 0 for the stock and 1 for the copper future.
  const struct {
    int field;
    int16_t link;
    const char* title;
  } lines[] = {{0, 0, "最新"}, {1, 0, "总股本"}, {0, 1, "铜"}};
  for (const auto& l : lines) {
    auto* r = new ST_TableLine;
    r->InitField(l.field, 5, 12, l.title, TLF_SHOWN, static_cast<int16_t>(DT_RIGHT), -1);
    r->rowLink = l.link;
    rows.Add(r);
  }
  ST_TableSetup s{DOS_TITLE_COLUMN, 1, 3, 1, nullptr, PS_NULL, 0, 0, 6, &cols, &rows, nullptr};
  t->Setup(&s, &dc_);
  ST_ContractKey keys[2] = {ZqKey(ZQ_SH_STOCK), QhKey(QH_CU)};
  t->SetContractKeys(keys, 2, &dc_);
  t->Refresh(nullptr, &dc_);
  CString text;
  t->GetCellText(0, 0, &text);
  EXPECT_EQ(text, "+10.50");
  t->GetCellText(0, 1, &text);
  EXPECT_EQ(text, "12345.68Y") << "a large share count in ten thousands in a title-column table";
  t->GetCellText(0, 2, &text);
  EXPECT_EQ(text, " 70100");

  char out[FORMAT_TEXT_SIZE];
  // Without the title column style, the same count is written in full, so the shortened form above
  // depends on the style and not only on the size.
  t->m_wStyle &= ~DOS_TITLE_COLUMN;
  t->FormatDoubleCell(123456789.0, 2, out);
  EXPECT_STREQ(out, "123456789.00");
  t->FormatDoubleCell(0, 2, out);
  EXPECT_STREQ(out, kEmptyValueText);
  // Values too large to write, zero and a negative number of decimals all give the empty text.
  t->FormatDoubleCell(5e30, 2, out);
  EXPECT_STREQ(out, kEmptyValueText);
  t->FormatDoubleCell(2.5, -1, out);
  EXPECT_STREQ(out, kEmptyValueText);
}

TEST_F(TableRefresh, AnAppendingTableAddsARowPerTradeAndScrollsToTheLastPage) {
  SetColumn(0, 8, 0x10);
  CDrawTable* t = MakeTable({0}, 40, DOS_APPEND_ROWS);
  ASSERT_EQ(t->m_nRowsPerGroup, 40);
  ST_ContractKey key = QhKey(QH_CU);
  t->SetContractKeys(&key, 1, &dc_);
  ASSERT_EQ(t->m_cells.GetSize(), 40);
  // The count starts from zero, so that from here on it equals the number of trades.
  t->m_nRowsUsed = 0;
  Touch(Qh(QH_CU));
  t->Refresh(nullptr, &dc_);
  EXPECT_EQ(t->m_nRowsUsed, 0) << "a quote without a trade adds no row";
  // One trade more than the 40 rows of a page. Each needs the changed mark as well as a new stamp,
  // since a stamp alone added no row above.
  for (int trade = 1; trade <= 41; ++trade) {
    Qh(QH_CU).SetWord(8, 70000 + trade);
    Qh(QH_CU).marks = HQ_MARK_CHANGED;
    Touch(Qh(QH_CU));
    t->Refresh(nullptr, &dc_);
    ASSERT_EQ(t->m_nRowsUsed, trade);
  }
  CString text;
  t->GetCellText(0, 40, &text);
  EXPECT_EQ(text, "+70041");
  // The cell array grows past its first 40 entries for trade 41. The scroll row moves by a full
  // page, to 40, so the new trade is the first row of the second page.
  EXPECT_EQ(t->m_cells.GetSize(), 41);
  EXPECT_EQ(t->m_nScrollRow, 40);
}

namespace {

// The hook is a plain function pointer and cannot capture anything, so its calls are counted in a
// global.
int g_compositeCalls = 0;

// The spread of the linked contract's last price against the row's, through the table hook.
double LinkedSpread(const ST_CompositeField*, int item, const ST_ContractKey* keys, double* values) {
  ++g_compositeCalls;
  const double v = g_pQhHq[keys[1].index].Word(HQ_WORD_LAST) - g_pQhHq[keys[0].index].Word(HQ_WORD_LAST);
  values[item] = v;
  return v;
}

}  // namespace

// Two rows of one association: each row sees every change of the linked contract once, so neither
// takes the other's; a row whose own and linked quotes are unchanged is skipped.
TEST_F(TableRefresh, EveryRowOfOneAssociationFollowsItsLinkedContract) {
  ST_CompositeField field{};
  field.keyA = QhKey(QH_CU);
  field.related[0] = QhKey(QH_IF);
  ST_CompositeFieldItem item{};
  std::strcpy(item.szFormula, "SP");
  std::strcpy(item.szField, "价差");
  item.nDecimals = 1;
  item.fieldId = COMPOSITE_FIELD_ID_FIRST;
  field.SetItem(0, item);
  // The global list holds a copy, so a later change to field takes effect only once it is assigned
  // again.
  g_compositeFields = {field};
  // Static, so that the table stays valid for as long as the hooks are installed.
  static const ST_TableHooks hooks{nullptr, nullptr, LinkedSpread};
  SetTableHooks(&hooks);
  g_compositeCalls = 0;

  CDrawTable* t = MakeTable({COMPOSITE_FIELD_ID_FIRST, 0}, 2);
  t->m_byRefreshFlags = 0x02;
  // Both rows show the same contract, so they share one association and one linked contract.
  const ST_ContractKey keys[2] = {QhKey(QH_CU), QhKey(QH_CU)};
  t->SetContractKeys(keys, 2, &dc_);
  Qh(QH_CU).SetWord(HQ_WORD_LAST, 700);
  Qh(QH_IF).SetWord(HQ_WORD_LAST, 1000);
  Touch(Qh(QH_CU));
  Touch(Qh(QH_IF));
  auto cells = [&] {
    CString a, b;
    t->GetCellText(0, 0, &a);
    t->GetCellText(0, 1, &b);
    return std::vector<std::string>{static_cast<const char*>(a), static_cast<const char*>(b)};
  };
  t->Refresh(nullptr, &dc_);
  const std::vector<std::string> first = cells();
  EXPECT_EQ(first[0], first[1]);
  EXPECT_NE(first[0], kEmptyValueText);

  // Only the linked quote moves, taking the spread from 1000 - 700 = 300 to 500; the rows' own
  // contract keeps its stamp. If the first row used the change up, the second would still show the
  // old figure.
  Qh(QH_IF).SetWord(HQ_WORD_LAST, 1200);
  Touch(Qh(QH_IF));
  t->Refresh(nullptr, &dc_);
  const std::vector<std::string> second = cells();
  EXPECT_NE(second[0], first[0]) << "the first row follows the linked push";
  EXPECT_EQ(second[1], second[0]) << "and so does the second";
  const int calls = g_compositeCalls;
  t->Refresh(nullptr, &dc_);
  EXPECT_EQ(g_compositeCalls, calls) << "nothing changed: both rows skipped";

  field.related[0] = ST_ContractKey{};
  g_compositeFields = {field};
  // The rows' own contract gets a new stamp, so they are not skipped; the unchanged call count
  // therefore shows that the hook itself is not asked.
  Qh(QH_CU).SetWord(HQ_WORD_LAST, 800);
  Touch(Qh(QH_CU));
  t->Refresh(nullptr, &dc_);
  EXPECT_EQ(g_compositeCalls, calls) << "without a linked contract the column is not written";
  // The hooks and the field list are global and would otherwise carry over into later tests.
  SetTableHooks(nullptr);
  g_compositeFields.clear();
}

TEST(CompositeBlocks, TheBlocksRoundTripAndADamagedFileKeepsWhatItHolds) {
  TempDir dir{"composite_blocks_"};
  const std::string path = dir.File("FmFldBlk.dat");
  EXPECT_TRUE(LoadCompositeBlocks(path).empty()) << "no file";
  ASSERT_TRUE(SaveCompositeBlocks(path, {3, -1, 70000}));
  EXPECT_EQ(LoadCompositeBlocks(path), (std::vector<int>{3, -1, 70000}));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  // Adds the first id, 3, a second time and then two loose bytes, which are half of a 4-byte id.
  bytes += bytes.substr(0, 4) + "\x01\x02";
  ASSERT_TRUE(WriteFileAtomic(path, bytes.data(), bytes.size()));
  EXPECT_EQ(LoadCompositeBlocks(path), (std::vector<int>{3, -1, 70000})) << "a repeated id once, a partial one ignored";
  // More ids than COMPOSITE_BLOCKS_MAX, all of them the same, so a single entry remains.
  ASSERT_TRUE(WriteFileAtomic(path, std::string(4 * (COMPOSITE_BLOCKS_MAX + 5), '\x07').data(), 4 * (COMPOSITE_BLOCKS_MAX + 5)));
  EXPECT_EQ(LoadCompositeBlocks(path).size(), 1u);
}
