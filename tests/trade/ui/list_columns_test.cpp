// The trade lists' column sets, colour codes, the orders filter and the cells' fixed slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pages/grid_ctrl.h"
#include "trade/ui/list_columns.h"

namespace {

// A row is one flat block of slots LIST_CELL_BYTES apart, so column 2 starts at 2 *
// LIST_CELL_BYTES. The text is read up to its first zero, which means each slot must hold its own
// terminator.
std::string Cell(const std::vector<char>& block, int col) { return std::string(&block[static_cast<size_t>(col) * LIST_CELL_BYTES]); }

// Sizes the block from the kind's own column count, so the kind must be the one the formatter
// under test writes. The zero fill makes a column that was left alone read as an empty string.
std::vector<char> Block(int kind) {
  int count = 0;
  ListColumns(kind, &count);
  return std::vector<char>(static_cast<size_t>(count) * LIST_CELL_BYTES, 0);
}

ST_TradeAccount Account() {
  ST_TradeAccount a;
  std::strcpy(a.userId, "880002");
  std::strcpy(a.name, "LiSi");
  return a;
}

// Spot-checks one or two columns for each kind from 0 to 7. The count is asserted before the
// columns are indexed, because a shorter set would make cols[c.col] read past its end.
TEST(ListColumns, EachKindHasItsSetWithHeadersWidthsAndCodes) {
  struct Case {
    int kind, count;
    int col;
    const char* header;
    int width;
    char align;
    uint8_t type;
  };
  const Case cases[] = {{0, 18, 3, "平仓盈亏", 80, 'R', GCT_COLORCODE}, {0, 18, 17, "经纪平台", 100, 'C', GCT_TEXT},
                        {1, 22, 1, "买卖", 40, 'L', GCT_COLORCODE},     {4, 22, 21, "追踪止损", 60, 'R', GCT_TEXT},
                        {2, 21, 2, "状态", 60, 'L', GCT_COLORCODE},     {2, 21, 16, "条件", 25, 'L', GCT_TEXT},
                        {3, 12, 6, "成交时间", 60, 'L', GCT_TEXT},      {5, 17, 4, "状态", 90, 'L', GCT_TEXT},
                        {6, 13, 0, "", 19, 'C', GCT_CHECKBOX},          {7, 18, 1, "套利组合", 120, 'L', GCT_TEXT}};
  for (const Case& c : cases) {
    int count = 0;
    const ST_ListColumn* cols = ListColumns(c.kind, &count);
    ASSERT_EQ(count, c.count) << c.kind;
    EXPECT_STREQ(cols[c.col].header, c.header);
    EXPECT_EQ(cols[c.col].width, c.width);
    EXPECT_EQ(cols[c.col].align, c.align);
    EXPECT_EQ(cols[c.col].type, c.type);
    EXPECT_LE(count, LIST_COLUMNS_MAX);
  }
  // Starting from 5 shows that an unknown kind sets the count to 0 and does not just leave it
  // alone.
  int none = 5;
  EXPECT_EQ(ListColumns(8, &none), nullptr);
  EXPECT_EQ(none, 0);
}

// The colour and the filter are decided separately. A cancel status of 'h' turns an 'a' order red
// although it still counts as cancellable, and an unknown status such as 'z' is red and
// cancellable too.
TEST(ListColumns, StatusColourCodesAndTheFilterFollowTheStatus) {
  struct Case {
    char status;
    char cancel;
    char code;
    bool cancellable;
  };
  const Case cases[] = {{0, 0, LIST_BLACK, true},     {'a', 0, LIST_BLACK, true},  {'g', 0, LIST_BLACK, true},
                        {'j', 0, LIST_SKY, true},     {'p', 0, LIST_NAVY, true},   {'b', 0, LIST_OLIVE, false},
                        {'c', 0, LIST_BLUE, false},   {'d', 0, LIST_RED, false},   {'X', 0, LIST_RED, false},
                        {'a', 'h', LIST_RED, true},   {'z', 0, LIST_RED, true}};
  for (const Case& c : cases) {
    ST_WtOrder o;
    o.status = c.status;
    o.cancelStatus = c.cancel;
    EXPECT_EQ(OrderStatusColorCode(o), c.code) << c.status;
    // Filter 0 lets each order through, while 1 and 2 divide them: an order that passes one of
    // these must fail the other.
    EXPECT_TRUE(PassesOrderFilter(o, 0));
    EXPECT_EQ(PassesOrderFilter(o, 1), c.cancellable) << c.status;
    EXPECT_EQ(PassesOrderFilter(o, 2), !c.cancellable) << c.status;
  }
}

TEST(ListColumns, AnOrderRowShowsEveryFieldInItsColumn) {
  const ST_TradeAccount a = Account();
  ST_WtOrder o;
  o.orderNo = 17;
  std::strcpy(o.instrument, "cu2601");
  o.status = 'p';
  // One flags byte feeds three columns: the side in 3, close-today in 4 and the hedge mark in 15.
  o.flags = WT_SELL | WT_CLOSE_TODAY | WT_HEDGE;
  o.price = 72010;
  o.qty = 5;
  o.filledQty = 2;
  o.fillPrice = 72000;
  // TRIG_OFFSETS makes the stop loss a distance from the fill price, so column 11 is read from
  // stopLossOffset and shows "+30", not a price.
  o.conditions = TRIG_OFFSETS | TRIG_STOP_LOSS;
  o.stopLossOffset = 30;
  o.timeCondition = 1;
  o.sysOrderNo = 99;
  std::vector<char> b = Block(2);
  FormatOrderRow(b.data(), o, {&a, "模拟期货"});
  EXPECT_EQ(Cell(b, 0), "17");
  EXPECT_EQ(Cell(b, 1), "cu2601");
  // In a colour-coded column the first byte is the code and the text follows it, so both are
  // compared as one string.
  EXPECT_EQ(Cell(b, 2), std::string(1, LIST_NAVY) + WtStatusText('p'));
  EXPECT_EQ(Cell(b, 3), std::string(1, LIST_BLUE) + "　卖");
  EXPECT_EQ(Cell(b, 4), "平今");
  EXPECT_EQ(Cell(b, 6), "5");
  EXPECT_EQ(Cell(b, 7), "2");
  EXPECT_EQ(Cell(b, 9), "") << "no batch";
  EXPECT_EQ(Cell(b, 11), "+30") << "an offset from the fill price is signed";
  EXPECT_EQ(Cell(b, 15), "  保");
  EXPECT_EQ(Cell(b, 16), "FAK");
  EXPECT_EQ(Cell(b, 17), "99");
  EXPECT_EQ(Cell(b, 18), "880002");
  EXPECT_EQ(Cell(b, 19), "LiSi");
  EXPECT_EQ(Cell(b, 20), "模拟期货");
}

// Profit picks the code by its sign: -120 is blue, 50 is red and 0 is normal. Only the short
// fields of the position are filled, so the row reads as a sell, and the 4 hands less 1 frozen
// leave 3 in column 4.
TEST(ListColumns, PositionAndFundsRowsCarryTheirProfitCodes) {
  const ST_TradeAccount a = Account();
  ST_CcPosition p;
  std::strcpy(p.instrument, "m2605");
  p.exchange = '1';
  p.shortQty = 4;
  p.shortToday = 1;
  p.shortFrozen = 1;
  p.shortFloatProfit = -120;
  std::vector<char> b = Block(1);
  FormatPositionRow(b.data(), p, 1, {&a, nullptr}, 2801, 0, nullptr, false);
  EXPECT_EQ(Cell(b, 1), std::string(1, LIST_BLUE) + "　卖");
  EXPECT_EQ(Cell(b, 2), "4");
  EXPECT_EQ(Cell(b, 4), "3") << "position less frozen";
  EXPECT_EQ(Cell(b, 5), "") << "no mark-to-market profit";
  EXPECT_EQ(Cell(b, 6), std::string(1, LIST_BLUE) + "-120");
  EXPECT_EQ(Cell(b, 9), "2801");
  EXPECT_EQ(Cell(b, 11), "投  ");
  ST_TradeAccount f = Account();
  f.funds.closeProfit = 50;
  f.funds.available = 1234.5;
  f.group = 0;
  std::vector<char> fb = Block(0);
  FormatFundsRow(fb.data(), {&f, "模拟期货"});
  EXPECT_EQ(Cell(fb, 2), "1234.50");
  EXPECT_EQ(Cell(fb, 3), std::string(1, LIST_RED) + "50.00");
  EXPECT_EQ(Cell(fb, 4), std::string(1, LIST_NORMAL) + "0.00");
  EXPECT_EQ(Cell(fb, 14), "") << "no group";
}

// Two 30-byte instruments and a long broker name overflow a 50-byte slot: the cell is cut on a
// whole character and the next slot keeps its own text.
TEST(ListColumns, LongTextsAreCutOnWholeCharactersInsideTheirSlot) {
  const ST_TradeAccount a = Account();
  ST_TaoliOrder o;
  // Filling one byte less than the array leaves its last byte as the terminator.
  std::memset(o.legs[0].instrument, 'A', TRADE_INSTRUMENT_LEN - 1);
  std::memset(o.legs[1].instrument, 'B', TRADE_INSTRUMENT_LEN - 1);
  o.legs[0].hands = 1;
  o.legs[1].hands = 2;
  o.direction = 1;
  std::vector<char> b = Block(7);
  const std::string broker(60, 'x');
  std::string chinese;
  for (int i = 0; i < 30; ++i) chinese += "期";
  FormatArbitrageRow(b.data(), o, 0, {&a, chinese.c_str()});
  EXPECT_EQ(Cell(b, 1).size(), static_cast<size_t>(LIST_CELL_BYTES - 1));
  // A slot holds 49 bytes and a zero. The 30 A's and "*1-" take 33 of them, so 16 B's fit and the
  // second leg's hands are cut off.
  EXPECT_EQ(Cell(b, 1), std::string(30, 'A') + "*1-" + std::string(16, 'B'));
  EXPECT_EQ(Cell(b, 2), "卖-买");
  // Column 17 is the last of the 18, so a text that overran its slot here would leave the block.
  // The characters take two bytes each: 24 of them fill 48 bytes, and the one byte left over stays
  // unused because it could hold only half a character.
  const std::string cut = Cell(b, 17);
  EXPECT_EQ(cut.size(), 48u) << "24 whole characters, never half of one";
  EXPECT_EQ(cut, chinese.substr(0, 48));
}

}  // namespace
