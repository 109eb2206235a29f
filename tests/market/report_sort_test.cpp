/*
 * Checks which columns the client sorts itself, which number a row yields for a column, and the
 * order in which rows end up. The tests write raw words and finance bytes into the fixture's
 * market, then read them back through GetSortValue, CompareReportRows and SortReportRows. SetUp
 * loads the column table after the base fixture, so every test starts with both in place. The
 * order tests never list an expected sequence: they sort, then ask the compare function whether
 * each neighbouring pair agrees.
 */
#include "market/report_sort.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/quote_columns.h"
#include "core/table_line.h"
#include "report_market_fixture.h"

namespace {

class ReportSort : public ReportMarketTest {
 protected:
  void SetUp() override {
    ReportMarketTest::SetUp();
    LoadColumns();
  }
  // Overwrites two doubles at bytes 0 and 8, two floats at 16 and 20, and one byte at 32, so the
  // other bytes keep what the fixture put there. The index is not checked and must name an
  // existing finance record.
  void SetFinance(int index, double f0, double f1, float f2, float f3, uint8_t quarters) {
    uint8_t* p = market_->finance[static_cast<size_t>(index)].data;
    std::memcpy(p, &f0, 8);
    std::memcpy(p + 8, &f1, 8);
    std::memcpy(p + 16, &f2, 4);
    std::memcpy(p + 20, &f3, 4);
    p[32] = quarters;
  }
};

}  // namespace

TEST_F(ReportSort, FieldClassesDecideWhoSorts) {
  struct Case {
    uint8_t field;
    FieldSortClass expected;
  } cases[] = {{0, FieldSortClass::kNotSortable}, {3, FieldSortClass::kNotSortable}, {30, FieldSortClass::kNotSortable},
               {31, FieldSortClass::kLocal},      {35, FieldSortClass::kLocal},      {40, FieldSortClass::kLocal},
               {54, FieldSortClass::kLocal},      {60, FieldSortClass::kLocal},      {64, FieldSortClass::kLocal},
               {1, FieldSortClass::kServer},      {53, FieldSortClass::kServer},     {61, FieldSortClass::kServer},
               {255, FieldSortClass::kServer}};
  // The cast to int makes a failure print the field as a number, because a uint8_t would be
  // streamed as a character.
  for (const Case& c : cases) EXPECT_EQ(GetFieldSortClass(c.field), c.expected) << int(c.field);
}

TEST_F(ReportSort, ValuesPerColumnKind) {
  const int s = market_->FirstShA();
  ST_ZqHq& q = market_->zqHq[static_cast<size_t>(s)];
  // With a base of 1000 and a last price of 1050 the change is 50, shown as 0.5 after the price
  // unit of 100. The percentage divides by the base instead, 50 / 1000 = 0.05, and so does the
  // amplitude, (1100 - 950) / 1000 = 0.15.
  market_->zq[static_cast<size_t>(s)].priceBase = 1000;
  // Zeroes all words first, so the cases for no volume and the level sums depend only on the words
  // set below.
  for (int w = 1; w <= 30; ++w) q.SetWord(w, 0);
  q.SetWord(6, 1100);
  q.SetWord(7, 950);
  q.SetWord(8, 1050);
  q.SetWord(9, 0);
  q.SetWord(10, 500000);
  // One side sums to 5 * 30 = 150 and the other to 5 * 10 = 50. That gives a difference of 100 and
  // a ratio of 100 / 200 = 0.5.
  for (int w : {12, 14, 16, 24, 26}) q.SetWord(w, 30);
  for (int w : {18, 20, 22, 28, 30}) q.SetWord(w, 10);
  SetFinance(s, 5e8, 2e8, -0.5f, 4.0f, 2);
  ST_QhHq& f = market_->qhHq[0];
  f.SetWord(8, 71000);
  // A volume of 100 and an interest change of 5000 - 4960 = 40 split into (100 + 40) / 2 = 70
  // opened and (100 - 40) / 2 = 30 closed.
  f.SetWord(9, 100);
  f.SetWord(23, 5000);
  f.SetWord(24, 4960);
  f.SetWord(26, 70000);
  const ST_BlkItem stock = market_->ZqRow(s), futures = market_->QhRow(0);
  const ST_BlkItem option = market_->QhRow(static_cast<int>(market_->qh.size()) - 1);
  // The four test columns are appended behind the loaded ones. The table may hold at most 196
  // columns before that, or index 200 would exist and the last case would no longer test a missing
  // column.
  const uint8_t extra = static_cast<uint8_t>(g_colDefs.GetSize());
  g_colDefs.SetSize(extra + 4);
  const uint8_t optionsOnly = extra, nothing = extra + 1, stocksOnly = extra + 2, futuresAndStocks = extra + 3;
  // All four columns read word 8 without scaling, which is why a stock gives 1050 through them but
  // 10.5 through FIELD_LAST. They differ only in the third member, the restriction on which rows
  // get a value; a row that is shut out yields 0.
  g_colDefs[optionsOnly] = {8, 0, 2, 0, 0, -1};        // last price, options only
  g_colDefs[nothing] = {8, 0, 3, 0, 0, -1};            // a restriction nothing answers
  g_colDefs[stocksOnly] = {8, 0, 0x80, 0, 0, -1};      // stocks only
  g_colDefs[futuresAndStocks] = {8, 0, 0x81, 0, 0, -1};  // exchange futures, and stocks
  struct Case {
    const char* what;
    ST_BlkItem row;
    uint8_t field;
    long double expected;
  } cases[] = {
      {"最新 is word 8 over the price unit", stock, FIELD_LAST, 10.5L},
      {"昨收 is the price base over the unit", stock, FIELD_PREV_CLOSE, 10.0L},
      {"涨跌 from the base over the unit", stock, FIELD_CHANGE, 0.5L},
      {"涨幅 unscaled", stock, FIELD_CHANGE_PERCENT, 0.05L},
      {"振幅 over the base", stock, FIELD_AMPLITUDE, 0.15L},
      {"均价 with no volume", stock, FIELD_AVERAGE, 0},
      {"委差 over five levels", stock, FIELD_ORDER_DIFF, 100},
      {"委比 of the sums", stock, FIELD_ORDER_RATIO, 0.5L},
      {"卖单比 with no volume", stock, FIELD_BIG_SELL_SHARE, 0},
      {"总股本", stock, FIELD_TOTAL_SHARES, 5e8L},
      {"市盈率 of a non-positive F2 is the largest float", stock, FIELD_PE_RATIO, FLT_MAX},
      {"市净率", stock, FIELD_PB_RATIO, 10.5L / 4},
      {"持仓 limited to futures gives 0 for stocks", stock, FIELD_OPEN_INTEREST, 0},
      {"持仓 of a futures contract", futures, FIELD_OPEN_INTEREST, 5000},
      {"增仓", futures, FIELD_INTEREST_CHANGE, 40},
      {"开仓", futures, FIELD_OPENED, 70},
      {"平仓", futures, FIELD_CLOSED, 30},
      {"昨结 over the divisor", futures, FIELD_PREV_SETTLEMENT, 70000},
      {"涨幅 of futures from the previous settlement", futures, FIELD_CHANGE_PERCENT, 1000.0L / 70000},
      {"options-only column on futures", futures, optionsOnly, 0},
      {"options-only column on an option", option, optionsOnly, static_cast<long double>(market_->qhHq.back().Word(8))},
      {"unknown restriction", option, nothing, 0},
      {"a stocks-only column on a stock", stock, stocksOnly, 1050},
      {"a stocks-only column on futures", futures, stocksOnly, 0},
      {"an exchange-futures column that lets stocks in, on a stock", stock, futuresAndStocks, 1050},
      {"an exchange-futures column that lets stocks in, on futures", futures, futuresAndStocks, 71000},
      {"no column 200", stock, 200, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(static_cast<double>(GetSortValue(&c.row, c.field)), static_cast<double>(c.expected), 1e-9) << c.what;
  ST_BlkItem unknown = stock;
  // Both the code and the index are changed, so the copied row no longer refers to the stock by
  // either of them.
  unknown.code[0] = '9';
  unknown.index = -1;
  EXPECT_EQ(GetSortValue(&unknown, 1), 0);
}

TEST_F(ReportSort, NaNFromTheServerRanksAsZeroSoTheSortStaysOrdered) {
  std::vector<ST_BlkItem> rows = market_->AllARows();
  // Every third row gets a NaN as its second double, so NaN rows are mixed with ordinary ones. A
  // NaN compares false with everything, which would leave a sort without a consistent order.
  for (size_t i = 0; i < rows.size(); i += 3) SetFinance(rows[i].index, 1, std::numeric_limits<double>::quiet_NaN(), 1, 1, 4);
  for (const ST_BlkItem& r : rows) EXPECT_FALSE(std::isnan(static_cast<double>(GetSortValue(&r, FIELD_FLOAT_SHARES))));
  for (uint8_t sort : {uint8_t(SORT_ASCENDING), uint8_t(SORT_DESCENDING)}) {
    SortReportRows(rows.data(), static_cast<int>(rows.size()), FIELD_FLOAT_SHARES, sort);
    // The direction is passed to the compare as well, so "not greater than 0" is the right check
    // for ascending and descending alike. Equal neighbours give 0 and pass.
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LE(CompareReportRows(&rows[i - 1], &rows[i], FIELD_FLOAT_SHARES, sort), 0) << i;
  }
}

TEST_F(ReportSort, SortedRowsFollowTheCompareInBothDirections) {
  std::vector<ST_BlkItem> rows = market_->AllARows();
  for (uint8_t field : {uint8_t(FIELD_LAST), uint8_t(FIELD_VOLUME), uint8_t(FIELD_NAME), uint8_t(FIELD_CODE), uint8_t(FIELD_NET_ASSETS), uint8_t(FIELD_PE_RATIO)}) {
    for (uint8_t sort : {uint8_t(SORT_ASCENDING | SORT_LOCAL), uint8_t(SORT_DESCENDING | SORT_LOCAL)}) {
      // The same vector is sorted again each time, so every run after the first starts from the
      // order the previous one left.
      SortReportRows(rows.data(), static_cast<int>(rows.size()), field, sort);
      for (size_t i = 1; i < rows.size(); ++i)
        ASSERT_LE(CompareReportRows(&rows[i - 1], &rows[i], field, sort), 0) << int(field) << " " << int(sort) << " " << i;
    }
  }
  SortReportRows(rows.data(), static_cast<int>(rows.size()), FIELD_CODE, SORT_ASCENDING);
  EXPECT_EQ(rows.front().market, 0x11) << "market byte first";
  EXPECT_EQ(rows.back().market, 0x21);
}

TEST_F(ReportSort, NamesCompareAsUnsignedBytesAndAPrefixSortsFirst) {
  ST_CodeRec& a = market_->zq[1];
  ST_CodeRec& b = market_->zq[2];
  ST_CodeRec& c = market_->zq[3];
  // Names fill 8 bytes and are padded with spaces, without a terminator. "AB" sorts before "ABC"
  // because its third byte, a space (0x20), is below 'C' (0x43).
  std::memcpy(a.name, "AB      ", 8);
  std::memcpy(b.name, "ABC     ", 8);
  // The first byte, 0xB0, is 176 when unsigned and so follows 'A' (65). As a signed char it would
  // be -80 and the name would sort ahead of ASCII.
  std::memcpy(c.name, "\xB0\xA1      ", 8);
  ST_BlkItem ra = market_->ZqRow(1), rb = market_->ZqRow(2), rc = market_->ZqRow(3);
  EXPECT_LT(CompareReportRows(&ra, &rb, FIELD_NAME, SORT_ASCENDING), 0);
  EXPECT_LT(CompareReportRows(&rb, &rc, FIELD_NAME, SORT_ASCENDING), 0) << "a double-byte name after ASCII";
  EXPECT_GT(CompareReportRows(&ra, &rb, FIELD_NAME, SORT_DESCENDING), 0);
  EXPECT_EQ(CompareReportRows(&ra, &ra, FIELD_NAME, SORT_DESCENDING), 0);
}
