/*
 * Pins the byte layout, the starting values and the small helper functions of the trade records.
 * Field offsets are compared with a table of literal numbers, fresh records are scanned byte by
 * byte, and one filled record is copied out to a buffer and back. The later tests drive the
 * helpers on records built in place: clearing placeholders, setting a status, finding a margin
 * ratio and asking for an array's growth step. What the tests share is the constant table and the
 * growth globals, which the last test changes and puts back.
 */
#include "trade/session/trade_records.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "tests/support/field_offsets.h"

namespace {

// Offsets are a file format: every field that the other readers locate by number.
const FieldCase kFields[] = {
    FIELD(ST_WtOrder, slot, 10), FIELD(ST_WtOrder, accountId, 12), FIELD(ST_WtOrder, exchange, 14),
    FIELD(ST_WtOrder, instrument, 15), FIELD(ST_WtOrder, flags, 46), FIELD(ST_WtOrder, price, 47),
    FIELD(ST_WtOrder, qty, 55), FIELD(ST_WtOrder, orderNo, 59), FIELD(ST_WtOrder, status, 63),
    FIELD(ST_WtOrder, statusTime, 64), FIELD(ST_WtOrder, fillPrice, 68), FIELD(ST_WtOrder, filledQty, 76),
    FIELD(ST_WtOrder, openQty, 80), FIELD(ST_WtOrder, sysOrderNo, 84), FIELD(ST_WtOrder, insertTime, 88),
    FIELD(ST_WtOrder, cancelTime, 92), FIELD(ST_WtOrder, orderRef, 96), FIELD(ST_WtOrder, decimals, 100),
    FIELD(ST_WtOrder, cancelStatus, 101), FIELD(ST_WtOrder, sendTime, 102),
    FIELD(ST_WtOrder, conditions, 106), FIELD(ST_WtOrder, stopLoss, 107),
    FIELD(ST_WtOrder, takeProfit, 115), FIELD(ST_WtOrder, trailDistance, 123),
    FIELD(ST_WtOrder, stopLossOffset, 131), FIELD(ST_WtOrder, takeProfitOffset, 139),
    FIELD(ST_WtOrder, trailLevel, 147), FIELD(ST_WtOrder, origin, 155), FIELD(ST_WtOrder, leg, 156),
    FIELD(ST_WtOrder, originState, 157), FIELD(ST_WtOrder, followUp, 158),
    FIELD(ST_WtOrder, originIndex, 160), FIELD(ST_WtOrder, bookFlags, 162),
    FIELD(ST_WtOrder, frozenMargin, 163), FIELD(ST_WtOrder, frontId, 171),
    FIELD(ST_WtOrder, sessionId, 175), FIELD(ST_WtOrder, reportSeq, 179), FIELD(ST_WtOrder, flagsA, 183),
    FIELD(ST_WtOrder, flagsB, 184), FIELD(ST_WtOrder, batchNo, 185), FIELD(ST_WtOrder, repricePrice, 189),
    FIELD(ST_WtOrder, rollTarget, 197), FIELD(ST_WtOrder, timeCondition, 199),

    FIELD(ST_CfTrigger, state, 200), FIELD(ST_CfTrigger, mode, 201), FIELD(ST_CfTrigger, triggerPrice, 202),
    FIELD(ST_CfTrigger, compare, 210), FIELD(ST_CfTrigger, exitOrderNo, 211),
    FIELD(ST_CfTrigger, exitFlags, 219), FIELD(ST_CfTrigger, exitFillPrice, 220),
    FIELD(ST_CfTrigger, reason, 228), FIELD(ST_CfTrigger, createTime, 229),

    FIELD(ST_TaoliLeg, instrument, 10), FIELD(ST_TaoliLeg, hands, 41), FIELD(ST_TaoliLeg, decimals, 43),
    FIELD(ST_TaoliLeg, priceDivisor, 44), FIELD(ST_TaoliLeg, varityPlaceholder, 48),
    FIELD(ST_TaoliLeg, bid, 52), FIELD(ST_TaoliLeg, ask, 60), FIELD(ST_TaoliLeg, quotePlaceholder, 68),
    FIELD(ST_TaoliLeg, reserved, 72),

    FIELD(ST_TaoliOrder, accountId, 2), FIELD(ST_TaoliOrder, legs, 4), FIELD(ST_TaoliOrder, conditions, 164),
    FIELD(ST_TaoliOrder, state, 165), FIELD(ST_TaoliOrder, direction, 166),
    FIELD(ST_TaoliOrder, openClose, 167), FIELD(ST_TaoliOrder, qty, 168), FIELD(ST_TaoliOrder, decimals, 172),
    FIELD(ST_TaoliOrder, triggerSpread, 174), FIELD(ST_TaoliOrder, compare, 182),
    FIELD(ST_TaoliOrder, entryOrderNo, 183), FIELD(ST_TaoliOrder, entryTime, 191),
    FIELD(ST_TaoliOrder, entryFillPrice, 195), FIELD(ST_TaoliOrder, entrySpread, 211),
    FIELD(ST_TaoliOrder, trailDistance, 219), FIELD(ST_TaoliOrder, stopLossSpread, 227),
    FIELD(ST_TaoliOrder, takeProfitSpread, 235), FIELD(ST_TaoliOrder, trailLevel, 243),
    FIELD(ST_TaoliOrder, exitOrderNo, 251), FIELD(ST_TaoliOrder, exitTime, 259),
    FIELD(ST_TaoliOrder, exitFillPrice, 263), FIELD(ST_TaoliOrder, exitReason, 279),
    FIELD(ST_TaoliOrder, legFlags, 280), FIELD(ST_TaoliOrder, legOpenQty, 282),
    FIELD(ST_TaoliOrder, createTime, 290), FIELD(ST_TaoliOrder, reserved2, 294),

    FIELD(ST_CcPosition, exchange, 14), FIELD(ST_CcPosition, longQty, 46),
    FIELD(ST_CcPosition, longHoldAvg, 50), FIELD(ST_CcPosition, longOpenAvg, 58),
    FIELD(ST_CcPosition, longMarkProfit, 66), FIELD(ST_CcPosition, longToday, 74),
    FIELD(ST_CcPosition, shortQty, 78), FIELD(ST_CcPosition, shortToday, 106),
    FIELD(ST_CcPosition, lastPrice, 110), FIELD(ST_CcPosition, hedge, 118),
    FIELD(ST_CcPosition, markProfit, 119), FIELD(ST_CcPosition, lastTradeNo, 127),
    FIELD(ST_CcPosition, updateTime, 131), FIELD(ST_CcPosition, longFrozen, 135),
    FIELD(ST_CcPosition, shortTodayFrozen, 147), FIELD(ST_CcPosition, longOldHoldAvg, 151),
    FIELD(ST_CcPosition, shortTodayOpenAvg, 175), FIELD(ST_CcPosition, longClosable, 183),
    FIELD(ST_CcPosition, shortTodayClosable, 195), FIELD(ST_CcPosition, longOldHoldCost, 199),
    FIELD(ST_CcPosition, longOldOpenCost, 215), FIELD(ST_CcPosition, longTodayOpenCost, 231),
    FIELD(ST_CcPosition, longMargin, 247), FIELD(ST_CcPosition, longFloatProfit, 263),
    FIELD(ST_CcPosition, shortFloatProfit, 271), FIELD(ST_CcPosition, longTrigger, 279),
    FIELD(ST_CcPosition, shortTrigger, 281), FIELD(ST_CcPosition, execFrozen, 283),
    FIELD(ST_CcPosition, abandonFrozen, 287),

    FIELD(ST_CjTrade, flags, 46), FIELD(ST_CjTrade, price, 47), FIELD(ST_CjTrade, qty, 55),
    FIELD(ST_CjTrade, time, 59), FIELD(ST_CjTrade, tradeNo, 63), FIELD(ST_CjTrade, sysOrderNo, 67),
    FIELD(ST_CjTrade, orderNo, 71), FIELD(ST_CjTrade, orderOpenQty, 75), FIELD(ST_CjTrade, orderStatus, 79),
    FIELD(ST_CjTrade, reportSeq, 80),

    FIELD(ST_ExecOrder, instrument, 14), FIELD(ST_ExecOrder, todayLong, 45), FIELD(ST_ExecOrder, flags, 53),
    FIELD(ST_ExecOrder, qty, 55), FIELD(ST_ExecOrder, insertTime, 59), FIELD(ST_ExecOrder, cancelTime, 63),
    FIELD(ST_ExecOrder, localNo, 67), FIELD(ST_ExecOrder, sysNo, 71), FIELD(ST_ExecOrder, result, 76),
    FIELD(ST_ExecOrder, frontId, 77), FIELD(ST_ExecOrder, sessionId, 81), FIELD(ST_ExecOrder, execRef, 85),
    FIELD(ST_ExecOrder, refFlags, 89),

    FIELD(ST_MarginRatio, ratio, 10), FIELD(ST_MarginRatio, funds, 18),
};

// The expected numbers are literals, so a field that is inserted, widened or padded fails here by
// name, together with the listed fields behind it. They leave no room for alignment padding: in
// ST_WtOrder the double price starts at 47 and qty follows at 55.
TEST(TradeRecords, FieldOffsetsAreTheFileFormat) {
  for (const FieldCase& c : kFields) EXPECT_EQ(c.offset, c.expected) << c.name;
}

// Scans the object's raw bytes, so it also catches a nonzero value in a field that no test names.
// The skipped window is half open: offset 158 with size 2 leaves out bytes 158 and 159 and still
// checks 160.
template <typename T>
bool AllZeroExcept(const T& rec, size_t skipOffset, size_t skipSize) {
  const auto* p = reinterpret_cast<const unsigned char*>(&rec);
  for (size_t i = 0; i < sizeof(T); ++i) {
    // With a skipSize of 0 this condition is false for every i, which turns the call into a scan
    // of the whole record.
    if (i >= skipOffset && i < skipOffset + skipSize) continue;
    if (p[i] != 0) return false;
  }
  return true;
}

TEST(TradeRecords, NewOrdersAreZeroWithNoFollowUp) {
  ST_WtOrder order;
  EXPECT_EQ(order.followUp, -1);
  // followUp holds -1, whose bytes are not zero, so its two bytes (158 and 159, as originIndex
  // starts at 160) have to be left out of the scan.
  EXPECT_TRUE(AllZeroExcept(order, offsetof(ST_WtOrder, followUp), 2));

  // The order image inside a conditional record and every element of an array start the same way.
  ST_CfTrigger trigger;
  EXPECT_EQ(trigger.order.followUp, -1);
  // The ST_WtOrder offset can be used on the trigger as it stands because the order image lies at
  // the start of ST_CfTrigger; the trigger's own fields begin at 200, behind timeCondition at 199.
  EXPECT_TRUE(AllZeroExcept(trigger, offsetof(ST_WtOrder, followUp), 2));
  CArray<ST_WtOrder, const ST_WtOrder&> orders;
  // SetSize has to construct the elements it adds, not just clear their memory: zeroed bytes would
  // give a followUp of 0 instead of -1. The last element is the one examined.
  orders.SetSize(3, TradeArrayGrowBy(TradeArray::Order));
  EXPECT_EQ(orders[2].followUp, -1);
  CArray<ST_CfTrigger, const ST_CfTrigger&> triggers;
  triggers.SetSize(2, TradeArrayGrowBy(TradeArray::Trigger));
  EXPECT_EQ(triggers[1].order.followUp, -1);

  // These four types have no field that starts at another value, so nothing is skipped. A field
  // given a nonzero default later would need its own window here.
  EXPECT_TRUE(AllZeroExcept(ST_TaoliOrder{}, 0, 0));
  EXPECT_TRUE(AllZeroExcept(ST_CcPosition{}, 0, 0));
  EXPECT_TRUE(AllZeroExcept(ST_CjTrade{}, 0, 0));
  EXPECT_TRUE(AllZeroExcept(ST_ExecOrder{}, 0, 0));
}

TEST(TradeRecords, ARecordWrittenAndReadBackIsByteIdentical) {
  ST_CfTrigger in;
  in.order.key.market = EXCH_SHFE;
  // Copies the six characters without a terminating NUL, unlike the strcpy into instrument below,
  // which has 31 bytes (15 to 45) and keeps its terminator.
  std::memcpy(in.order.key.code, "cu2405", 6);
  in.order.slot = 3;
  in.order.accountId = 0x1234;
  std::strcpy(in.order.instrument, "cu2405");
  in.order.price = 68120.5;
  in.order.qty = 7;
  in.order.conditions = TRIG_STOP_LOSS | TRIG_OFFSETS;
  // A negative offset makes sure that the sign survives the trip through the bytes as well.
  in.order.stopLossOffset = -40;
  in.order.timeCondition = WT_TC_FAK;
  in.state = TRIG_ST_COMPLETED | TRIG_ST_EXIT_FILLED;
  in.triggerPrice = 68000;
  in.createTime = 1700000000;

  unsigned char bytes[sizeof(ST_CfTrigger)];
  std::memcpy(bytes, &in, sizeof bytes);
  EXPECT_EQ(bytes[offsetof(ST_WtOrder, timeCondition)], WT_TC_FAK);
  double stop;
  // Offset 131 is stopLossOffset in the table above. It is no multiple of eight, so the bytes are
  // copied into a local double instead of being read through a cast pointer. The value is copied
  // and never computed, so comparing it exactly with -40 is sound.
  std::memcpy(&stop, bytes + 131, sizeof stop);
  EXPECT_EQ(stop, -40);

  ST_CfTrigger out;
  std::memcpy(&out, bytes, sizeof out);
  // Compares all bytes of the two records, including the fields the test left at their starting
  // values.
  EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
}

TEST(TradeRecords, LegPlaceholdersAreClearedAfterLoading) {
  ST_TaoliOrder order;
  // One placeholder is set in each leg, a different one each time, so a helper that handled just
  // one leg or one of the two fields would fail.
  order.legs[0].varityPlaceholder = 0xDEADBEEF;
  order.legs[1].quotePlaceholder = 0x08041234;
  // The bid lies between the two placeholders (48, then bid at 52, then 68), so a clear that
  // reached too far past the first one would wipe it.
  order.legs[1].bid = 3.5;
  ClearLegPlaceholders(order);
  EXPECT_EQ(order.legs[0].varityPlaceholder, 0u);
  EXPECT_EQ(order.legs[1].quotePlaceholder, 0u);
  EXPECT_EQ(order.legs[1].bid, 3.5);
}

// A cancel held back until later makes sense just while the order can still be cancelled. Queued,
// partly filled and cancel-sent orders therefore keep the mark, while filled, cancelled and
// refused ones lose it.
TEST(TradeRecords, FinalStatusDropsAHeldCancel) {
  struct Case {
    char status;
    bool held;
  } cases[] = {{WT_ST_QUEUED, true}, {WT_ST_PART_FILLED, true}, {WT_ST_CANCEL_SENT, true},
               {WT_ST_FILLED, false}, {WT_ST_CANCELLED, false},  {WT_ST_EXCHANGE_REFUSED, false}};
  for (const Case& c : cases) {
    ST_WtOrder order;
    // The mark is set before the status, because SetWtStatus is what must decide whether it stays.
    order.cancelStatus = WT_CANCEL_HELD;
    SetWtStatus(order, c.status);
    EXPECT_EQ(order.status, c.status);
    EXPECT_EQ(order.cancelStatus == WT_CANCEL_HELD, c.held) << c.status;
    // While the mark stands, its text takes the place of the status text; once it is dropped, the
    // order shows the plain text of its status. EXPECT_STREQ compares the characters, not the
    // pointers.
    EXPECT_STREQ(WtOrderStatusText(order.status, order.cancelStatus),
                 c.held ? "待开盘撤" : WtStatusText(c.status));
  }
}

TEST(TradeRecords, MarginRatioMatchesMarketAndCodeOnly) {
  CMarginRatioArray ratios;
  // The code cu2405 is added twice, at indexes 1 and 2, so the result shows which duplicate wins.
  for (const char* code : {"rb2410", "cu2405", "cu2405"}) {
    ST_MarginRatio r;
    r.key.market = EXCH_SHFE;
    std::memcpy(r.key.code, code, 6);
    ratios.Add(r);
  }
  ST_ContractKey key{};
  key.market = EXCH_SHFE;
  std::memcpy(key.code, "cu2405", 6);
  key.index = 77;     // not compared
  key.selector = 3;   // not compared
  // Starts at a value that is no valid index, so the 1 expected below must have been written by
  // the lookup.
  int index = -1;
  const ST_MarginRatio* found = FindMarginRatio(&ratios, key, &index);
  // The result points at the element inside the array and is no copy, so it must not be used after
  // the array has grown or been destroyed.
  EXPECT_EQ(found, &ratios[1]);  // the first match
  EXPECT_EQ(index, 1);

  // The code still matches two entries; changing the market alone must be enough to find nothing.
  key.market = EXCH_INE;
  EXPECT_EQ(FindMarginRatio(&ratios, key), nullptr);
  // A null array is a permitted argument and counts as having no ratios, so callers need no check
  // of their own.
  EXPECT_EQ(FindMarginRatio(nullptr, key), nullptr);
}

TEST(TradeRecords, GrowByOfEachArray) {
  const struct {
    TradeArray array;
    int growBy;
  } cases[] = {{TradeArray::Account, 0},     {TradeArray::Order, ORDER_GROW_BY},
               {TradeArray::Trade, TRADE_GROW_BY}, {TradeArray::Position, 800},
               {TradeArray::Trigger, 200},   {TradeArray::Parked, 200},
               {TradeArray::Arbitrage, 200}, {TradeArray::ExecOrder, 100}};
  // The order and trade rows hold just while the two growth globals have their normal values, so
  // another test that changes them must restore them too.
  for (const auto& c : cases) EXPECT_EQ(TradeArrayGrowBy(c.array), c.growBy) << int(c.array);

  // The steps for orders and trades are read from these globals at each call, so a change takes
  // effect at once. The checks are EXPECT and not ASSERT, so a failure still reaches the two lines
  // that restore the globals for later tests.
  g_nOrderGrowBy = ORDER_GROW_BY_LARGE;
  g_nTradeGrowBy = TRADE_GROW_BY_LARGE;
  EXPECT_EQ(TradeArrayGrowBy(TradeArray::Order), 12000);
  EXPECT_EQ(TradeArrayGrowBy(TradeArray::Trade), 8000);
  g_nOrderGrowBy = ORDER_GROW_BY;
  g_nTradeGrowBy = TRADE_GROW_BY;
}

}  // namespace
