/*
 * Holds the column tables of the trade lists and turns account, position, order, trade, trigger
 * and arbitrage records into rows of text. A row is one block of fixed-size slots, and a column's
 * index in its table is the slot its formatter writes. Plain text goes in through PutListCell;
 * coloured cells go through PutListCodeCell, which puts a colour byte before the text. Many
 * formatters skip cells that have no value, so the block must be cleared by the caller for those
 * cells to come out blank.
 */
#include "trade/ui/list_columns.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/common_utils.h"
#include "pages/formatters.h"
#include "pages/grid_ctrl.h"

namespace {

constexpr uint8_t T = GCT_TEXT;
constexpr uint8_t CC = GCT_COLORCODE;
constexpr uint8_t CB = GCT_CHECKBOX;

// The order of entries is tied to the cell numbers in FormatFundsRow: inserting a column here
// means renumbering the calls there. The same holds for each table below and its formatter. A
// column marked CC must be filled through PutListCodeCell, because its first byte is read as a
// colour.
const ST_ListColumn kFunds[] = {
    {"帐号", 90, 'R', T},      {"上日结存", 80, 'R', T}, {"可用资金", 80, 'R', T}, {"平仓盈亏", 80, 'R', CC},
    {"持仓盈亏", 80, 'R', CC}, {"保证金", 80, 'R', T},   {"冻结", 80, 'R', T},     {"出入金", 80, 'R', T},
    {"手续费", 80, 'R', T},    {"动态权益", 80, 'R', T}, {"质押金", 80, 'R', T},   {"差额", 80, 'R', T},
    {"货币质入", 80, 'R', T},  {"风险度", 50, 'R', T},   {"组", 22, 'R', T},       {"权数", 38, 'R', T},
    {"户名", 60, 'L', T},      {"经纪平台", 100, 'C', T},
};
const ST_ListColumn kPositions[] = {
    {"合约", 50, 'L', T},     {"买卖", 40, 'L', CC},     {"总仓", 60, 'R', T},     {"今仓", 60, 'R', T},
    {"可用", 60, 'R', T},     {"盯市盈亏", 60, 'R', CC}, {"浮动盈亏", 60, 'R', CC}, {"持仓均价", 60, 'R', T},
    {"开仓均价", 60, 'R', T}, {"最新价", 60, 'R', T},    {"保证金", 60, 'R', T},   {"投保", 40, 'L', T},
    {"实值_均", 60, 'R', CC}, {"实值_新", 60, 'R', CC},  {"操作", 30, 'L', T},     {"到期日", 60, 'L', T},
    {"帐号", 90, 'R', T},     {"户名", 60, 'L', T},      {"经纪平台", 100, 'C', T}, {"止损价", 60, 'R', T},
    {"止盈价", 60, 'R', T},   {"追踪止损", 60, 'R', T},
};
const ST_ListColumn kOrders[] = {
    {"委托号", 50, 'R', T},   {"合约", 50, 'L', T},     {"状态", 60, 'L', CC},    {"买卖", 40, 'L', CC},
    {"开平", 40, 'L', T},     {"委托价", 60, 'R', T},   {"手数", 50, 'R', T},     {"成交手", 50, 'R', T},
    {"成交价", 60, 'R', T},   {"批号", 50, 'R', T},     {"委托时间", 60, 'L', T}, {"止损价", 60, 'R', T},
    {"止盈价", 60, 'R', T},   {"追踪止损", 60, 'R', T}, {"撤单时间", 60, 'L', T}, {"投保", 40, 'L', T},
    {"条件", 25, 'L', T},     {"系统编号", 60, 'R', T}, {"帐号", 90, 'R', T},     {"户名", 60, 'L', T},
    {"经纪平台", 100, 'C', T},
};
const ST_ListColumn kTrades[] = {
    {"成交号", 60, 'R', T}, {"合约", 50, 'L', T},     {"买卖", 40, 'L', CC}, {"开平", 40, 'L', T},
    {"成交价", 60, 'R', T}, {"成交手", 50, 'R', T},   {"成交时间", 60, 'L', T}, {"委托号", 50, 'R', T},
    {"投保", 40, 'L', T},   {"帐号", 90, 'R', T},     {"户名", 60, 'L', T},  {"经纪平台", 100, 'C', T},
};
const ST_ListColumn kTriggers[] = {
    {"", 30, 'C', T},         {"合约", 50, 'L', T},     {"买卖", 40, 'L', T},     {"开平", 40, 'L', T},
    {"状态", 90, 'L', T},     {"委托手", 50, 'R', T},   {"委托价", 60, 'R', T},   {"成交价", 60, 'R', T},
    {"委托号", 50, 'R', T},   {"触发价", 60, 'R', T},   {"止损价", 60, 'R', T},   {"止盈价", 60, 'R', T},
    {"追踪止损", 60, 'R', T}, {"平仓价", 60, 'R', T},   {"平仓号", 50, 'R', T},   {"帐号", 90, 'R', T},
    {"经纪平台", 100, 'C', T},
};
const ST_ListColumn kParked[] = {
    {"", 19, 'C', CB},      {"合约", 50, 'L', T},   {"买卖", 40, 'L', T},     {"开平", 40, 'L', T},
    {"委托价", 60, 'R', T}, {"手数", 50, 'R', T},   {"条件", 25, 'L', T},     {"止损价", 60, 'R', T},
    {"止盈价", 60, 'R', T}, {"追踪止损", 60, 'R', T}, {"投保", 40, 'L', T},   {"帐号", 90, 'R', T},
    {"经纪平台", 100, 'C', T},
};
const ST_ListColumn kArbitrage[] = {
    {"", 30, 'C', T},         {"套利组合", 120, 'L', T}, {"买卖", 45, 'L', T},    {"份数", 50, 'R', T},
    {"开平", 60, 'L', T},     {"触发", 60, 'R', T},     {"止损", 60, 'R', T},     {"止盈", 60, 'R', T},
    {"追踪止损", 60, 'R', T}, {"成交价", 60, 'R', T},   {"平仓价", 60, 'R', T},   {"状态", 90, 'L', T},
    {"A单号", 50, 'R', T},    {"B单号", 50, 'R', T},    {"A单号2", 50, 'R', T},   {"B单号2", 50, 'R', T},
    {"帐号", 90, 'R', T},     {"经纪平台", 100, 'C', T},
};

// The size is deduced from the array itself, so adding a column to a table needs no separate
// count.
template <size_t N>
constexpr int Count(const ST_ListColumn (&)[N]) {
  return static_cast<int>(N);
}

// The bytes of text that fit `room` without splitting a double-byte character.
int CutWhole(const char* text, int room) {
  int n = 0;
  while (text[n] != 0) {
    // A lead byte directly before the terminator counts as one, so the scan cannot step over the
    // end of the text. With room 5 and three double-byte characters, the steps reach 4, the next
    // would need 6, and 4 is returned.
    const int step = static_cast<unsigned char>(text[n]) >= 0x81 && text[n + 1] != 0 ? 2 : 1;
    if (n + step > room) break;
    n += step;
  }
  return n;
}

void Put(char* block, int col, const char* text) { PutListCell(block, col, text); }

void PutInt(char* block, int col, long long v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lld", v);
  Put(block, col, buf);
}

// Zero leaves the slot as it is, which shows as an empty cell in a cleared block.
void PutIntNonZero(char* block, int col, long long v) {
  if (v != 0) PutInt(block, col, v);
}

void PutMoney(char* block, int col, double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  Put(block, col, buf);
}

void PutPrice(char* block, int col, double v, int decimals) {
  char buf[40];
  FormatAmount(v, static_cast<short>(decimals), buf, sizeof buf, FALSE);
  Put(block, col, buf);
}

// A stop or take-profit: an offset from the fill price carries its sign.
void PutSignedPrice(char* block, int col, double v, int decimals) {
  char buf[40];
  FormatAmount(v, static_cast<short>(decimals), buf, sizeof buf, FALSE);
  // Only a value above zero gets the plus. The second buffer is larger than the first, so the
  // extra character always fits.
  if (v > 0) {
    char signed_[44];
    std::snprintf(signed_, sizeof signed_, "+%s", buf);
    Put(block, col, signed_);
  } else {
    Put(block, col, buf);
  }
}

void PutTime(char* block, int col, int32_t t) {
  // Zero stands for a time that has not been set and leaves the cell alone. Other values are
  // seconds since the epoch, shown as local time of day without the date.
  if (t == 0) return;
  const std::time_t tt = t;
  std::tm local{};
  localtime_r(&tt, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
  Put(block, col, buf);
}

// The source is a fixed-size field that may be filled to its last byte without a terminator, so
// the length is bounded by its size. The copy also stops at 63 bytes to leave room for the zero.
void PutField(char* block, int col, const char* bytes, size_t size) {
  char buf[64];
  const size_t n = strnlen(bytes, size < sizeof buf - 1 ? size : sizeof buf - 1);
  std::memcpy(buf, bytes, n);
  buf[n] = 0;
  Put(block, col, buf);
}

// The plain close flag is tested first and wins if both close flags are set; with neither, the
// order counts as an opening one.
const char* OffsetText(uint8_t flags) { return (flags & WT_CLOSE) ? "　平" : (flags & WT_CLOSE_TODAY) ? "平今" : "开"; }
const char* SideText(uint8_t flags) { return (flags & WT_SELL) ? "　卖" : "买"; }
const char* HedgeText(uint8_t flags) { return (flags & WT_HEDGE) ? "  保" : "投"; }
const char* ConditionText(uint8_t tc) { return tc == 1 ? "FAK" : tc == 2 ? "FOK" : ""; }

// A colour is given for gain or loss only; exactly zero stays normal.
char ProfitCode(double v) { return v > 0 ? LIST_RED : v < 0 ? LIST_BLUE : LIST_NORMAL; }

// A row without an account leaves these cells untouched. A negative column number means the list
// has no such column, as the trigger, parked and arbitrage lists have none for the name.
void PutAccount(char* block, int userCol, int nameCol, int brokerCol, const ST_ListAccount& a) {
  if (a.account == nullptr) return;
  PutField(block, userCol, a.account->userId, ACC_USER_ID_LEN);
  if (nameCol >= 0) PutField(block, nameCol, a.account->name, ACC_NAME_LEN);
  if (brokerCol >= 0 && a.brokerName != nullptr) Put(block, brokerCol, a.brokerName);
}

// The stop, take-profit and trailing cells of an order image (the offset rule included).
void PutExits(char* block, int col, const ST_WtOrder& o) {
  const bool offsets = (o.conditions & TRIG_OFFSETS) != 0;
  // The three exits take adjacent cells from col on, in the order stop, take-profit, trailing, so
  // a table must keep those columns together. Each is written only if its condition bit is set.
  // The trailing distance is written without a plus in either mode.
  if (o.conditions & TRIG_STOP_LOSS) {
    if (offsets) PutSignedPrice(block, col, o.stopLossOffset, o.decimals);
    else PutPrice(block, col, o.stopLoss, o.decimals);
  }
  if (o.conditions & TRIG_TAKE_PROFIT) {
    if (offsets) PutSignedPrice(block, col + 1, o.takeProfitOffset, o.decimals);
    else PutPrice(block, col + 1, o.takeProfit, o.decimals);
  }
  if (o.conditions & TRIG_TRAILING) PutPrice(block, col + 2, o.trailDistance, o.decimals);
}

}  // namespace

// Kinds 1 and 4 share the position columns. An unknown kind yields null together with a count of
// 0, so a loop over the count runs zero times.
const ST_ListColumn* ListColumns(int kind, int* count) {
  switch (kind) {
    case 0: *count = Count(kFunds); return kFunds;
    case 1:
    case 4: *count = Count(kPositions); return kPositions;
    case 2: *count = Count(kOrders); return kOrders;
    case 3: *count = Count(kTrades); return kTrades;
    case 5: *count = Count(kTriggers); return kTriggers;
    case 6: *count = Count(kParked); return kParked;
    case 7: *count = Count(kArbitrage); return kArbitrage;
    default: *count = 0; return nullptr;
  }
}

char OrderStatusColorCode(const ST_WtOrder& o) {
  // A held cancel is tested before the status and turns the row's status red, but only while the
  // order is not final; afterwards the status alone decides.
  if (o.cancelStatus == WT_CANCEL_HELD && !IsFinalWtStatus(o.status)) return LIST_RED;
  switch (o.status) {
    case 0: case 'U': case 'a': case 'g': case 'l': case 'n': case 's': return LIST_BLACK;
    case 'j': return LIST_SKY;
    case 'p': return LIST_NAVY;
    case 'b': return LIST_OLIVE;
    case 'c': return LIST_BLUE;
    default: return LIST_RED;
  }
}

// Filter 1 keeps orders that are still open, 2 keeps the final ones, and any other value lets each
// order pass.
bool PassesOrderFilter(const ST_WtOrder& o, int filter) {
  if (filter == 1) return !IsFinalWtStatus(o.status);
  if (filter == 2) return IsFinalWtStatus(o.status);
  return true;
}

// The block must reach at least to the end of slot col. One byte of the slot is kept for the
// terminator, and longer text is cut on a whole character.
void PutListCell(char* block, int col, const char* text) {
  char* slot = block + col * LIST_CELL_BYTES;
  const int n = CutWhole(text, LIST_CELL_BYTES - 1);
  std::memcpy(slot, text, static_cast<size_t>(n));
  slot[n] = 0;
}

void PutListCodeCell(char* block, int col, char code, const char* text) {
  char* slot = block + col * LIST_CELL_BYTES;
  slot[0] = code;
  // The colour byte and the terminator both come out of the slot, so the text has one byte less
  // than in a plain cell.
  const int n = CutWhole(text, LIST_CELL_BYTES - 2);
  std::memcpy(slot + 1, text, static_cast<size_t>(n));
  slot[n + 1] = 0;
}

// The account must be set here: it is dereferenced straight away, unlike in PutAccount, which
// accepts null.
void FormatFundsRow(char* block, const ST_ListAccount& a) {
  const ST_TradeAccount& t = *a.account;
  const ST_GwFundsRec& f = t.funds;
  PutField(block, 0, t.userId, ACC_USER_ID_LEN);
  PutMoney(block, 1, f.previousBalance);
  PutMoney(block, 2, f.available);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.2f", f.closeProfit);
  PutListCodeCell(block, 3, ProfitCode(f.closeProfit), buf);
  std::snprintf(buf, sizeof buf, "%.2f", f.positionProfit);
  PutListCodeCell(block, 4, ProfitCode(f.positionProfit), buf);
  // The margin cell adds the delivery margin: 12000 and 3000 show as 15000.00. The frozen cell
  // below is a sum in the same way.
  PutMoney(block, 5, f.margin + f.deliveryMargin);
  PutMoney(block, 6, f.frozenMargin + f.kept[0]);
  PutMoney(block, 7, f.deposits);
  PutMoney(block, 8, f.commission);
  PutMoney(block, 9, f.equity);
  PutMoney(block, 10, f.kept[1]);
  PutMoney(block, 11, t.ctpFunds[0]);
  PutMoney(block, 12, t.ctpFunds[1]);
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(f.riskRatio));
  Put(block, 13, buf);
  // Group numbers below 1 and weights not above 0 leave their cells blank instead of showing a
  // zero.
  if (t.group >= 1) PutInt(block, 14, t.group);
  if (t.weight > 0) {
    FormatTrimmedFloat(t.weight, buf, sizeof buf);
    Put(block, 15, buf);
  }
  PutField(block, 16, t.name, ACC_NAME_LEN);
  if (a.brokerName != nullptr) Put(block, 17, a.brokerName);
}

// One position record holds both directions, and each call formats one of them: side 0 is the long
// half, any other value the short half. The trigger may be null, and the last three cells are then
// not written.
void FormatPositionRow(char* block, const ST_CcPosition& p, int side, const ST_ListAccount& a, double lastPrice,
                       int decimals, const ST_CfTrigger* trigger, bool brokerType34) {
  const bool isLong = side == 0;
  PutField(block, 0, p.instrument, TRADE_INSTRUMENT_LEN);
  PutListCodeCell(block, 1, isLong ? LIST_RED : LIST_BLUE, isLong ? "买" : "　卖");
  // The unary plus makes each operand a plain value, so the conditional expression does not have
  // to name the record's field itself. The same form is used for the other fields below.
  const int qty = isLong ? +p.longQty : +p.shortQty;
  PutInt(block, 2, qty);
  PutInt(block, 3, isLong ? +p.longToday : +p.shortToday);
  // With the flag set, the record's own closable count is shown; otherwise it is worked out from
  // the holding. On the long side 10 held, 3 frozen and 2 frozen for exercise leave 5. The short
  // side subtracts only its own frozen hands.
  if (brokerType34) PutInt(block, 4, isLong ? +p.longClosable : +p.shortClosable);
  else PutInt(block, 4, isLong ? +p.longQty - p.longFrozen - p.execFrozen : p.shortQty - p.shortFrozen);
  char buf[40];
  const double mark = isLong ? +p.longMarkProfit : +p.shortMarkProfit;
  // A profit of exactly zero leaves the cell empty, which also keeps the colour byte out of it.
  // The floating profit follows the same rule.
  if (mark != 0) {
    std::snprintf(buf, sizeof buf, "%.0f", mark);
    PutListCodeCell(block, 5, ProfitCode(mark), buf);
  }
  const double floating = isLong ? +p.longFloatProfit : +p.shortFloatProfit;
  if (floating != 0) {
    std::snprintf(buf, sizeof buf, "%.0f", floating);
    PutListCodeCell(block, 6, ProfitCode(floating), buf);
  }
  const double hold = isLong ? +p.longHoldAvg : +p.shortHoldAvg;
  // The holding average appears only when it is above zero, while the opening average in the next
  // cell is written in any case.
  if (hold > 0) PutPrice(block, 7, hold, decimals);
  PutPrice(block, 8, isLong ? +p.longOpenAvg : +p.shortOpenAvg, decimals);
  PutPrice(block, 9, lastPrice, decimals);
  const double margin = isLong ? +p.longMargin : +p.shortMargin;
  if (margin != 0) {
    std::snprintf(buf, sizeof buf, "%.0f", margin);
    Put(block, 10, buf);
  }
  Put(block, 11, p.hedge == POS_HEDGE ? "  保" : p.hedge == POS_ARBITRAGE ? "套利" : p.hedge == POS_MARKET_MAKING ? "做市" : "投  ");
  // Only the long side can show an exercise or abandon request, and the exercise one wins if both
  // are pending.
  if (isLong && p.execFrozen > 0) Put(block, 14, "报执行");
  else if (isLong && p.abandonFrozen > 0) Put(block, 14, "报放弃");
  PutAccount(block, 16, 17, 18, a);
  if (trigger != nullptr) PutExits(block, 19, trigger->order);
}

void FormatOrderRow(char* block, const ST_WtOrder& o, const ST_ListAccount& a) {
  PutIntNonZero(block, 0, o.orderNo);
  PutField(block, 1, o.instrument, TRADE_INSTRUMENT_LEN);
  PutListCodeCell(block, 2, OrderStatusColorCode(o), WtOrderStatusText(o.status, o.cancelStatus));
  PutListCodeCell(block, 3, (o.flags & WT_SELL) ? LIST_BLUE : LIST_RED, SideText(o.flags));
  Put(block, 4, OffsetText(o.flags));
  PutPrice(block, 5, o.price, o.decimals);
  PutInt(block, 6, o.qty);
  PutInt(block, 7, o.filledQty);
  PutPrice(block, 8, o.fillPrice, o.decimals);
  PutIntNonZero(block, 9, o.batchNo);
  // The send time stands in until the order has a status time; if both are zero, PutTime leaves
  // the cell blank.
  PutTime(block, 10, o.statusTime != 0 ? +o.statusTime : +o.sendTime);
  PutExits(block, 11, o);
  PutTime(block, 14, o.cancelTime);
  Put(block, 15, HedgeText(o.flags));
  Put(block, 16, ConditionText(o.timeCondition));
  PutIntNonZero(block, 17, o.sysOrderNo);
  PutAccount(block, 18, 19, 20, a);
}

// The number of decimals is a parameter here, where the order rows take it from their own record.
void FormatTradeRow(char* block, const ST_CjTrade& t, int decimals, const ST_ListAccount& a) {
  PutInt(block, 0, t.tradeNo);
  PutField(block, 1, t.instrument, TRADE_INSTRUMENT_LEN);
  PutListCodeCell(block, 2, (t.flags & WT_SELL) ? LIST_BLUE : LIST_RED, SideText(t.flags));
  Put(block, 3, OffsetText(t.flags));
  PutPrice(block, 4, t.price, decimals);
  PutInt(block, 5, t.qty);
  PutTime(block, 6, t.time);
  PutInt(block, 7, t.orderNo);
  Put(block, 8, HedgeText(t.flags));
  PutAccount(block, 9, 10, 11, a);
}

void FormatTriggerRow(char* block, const ST_CfTrigger& t, int index, const ST_ListAccount& a) {
  const ST_WtOrder& o = t.order;
  // The index counts from 0 and is shown from 1.
  PutInt(block, 0, index + 1);
  PutField(block, 1, o.instrument, TRADE_INSTRUMENT_LEN);
  Put(block, 2, SideText(o.flags));
  // For a trigger that guards an existing position, the cell names the position instead of an open
  // or close flag.
  Put(block, 3, t.mode == TRIG_MODE_POSITION_EXIT ? "持仓" : OffsetText(o.flags));
  // The text returned by TrigStateText is a temporary that lives until this statement ends, and
  // Put copies it into the slot before that.
  Put(block, 4, t.mode == TRIG_MODE_ROLL ? "移仓" : TrigStateText(t.state, t.mode, t.reason, o.conditions).c_str());
  PutInt(block, 5, o.qty);
  PutPrice(block, 6, o.price, o.decimals);
  // Zero means there is no fill yet, so the cell stays blank; the trigger price and the exit fill
  // price are handled the same way.
  if (o.fillPrice != 0) PutPrice(block, 7, o.fillPrice, o.decimals);
  PutIntNonZero(block, 8, o.orderNo);
  if (t.triggerPrice != 0) PutPrice(block, 9, t.triggerPrice, o.decimals);
  PutExits(block, 10, o);
  if (t.exitFillPrice != 0) PutPrice(block, 13, t.exitFillPrice, o.decimals);
  PutIntNonZero(block, 14, t.exitOrderNo);
  PutAccount(block, 15, -1, 16, a);
}

void FormatParkedRow(char* block, const ST_WtOrder& o, const ST_ListAccount& a) {
  // The first column is of the checkbox type, so it gets "1" or "0" and not a row number; any
  // nonzero flagsB counts as ticked.
  Put(block, 0, o.flagsB != 0 ? "1" : "0");
  PutField(block, 1, o.instrument, TRADE_INSTRUMENT_LEN);
  Put(block, 2, SideText(o.flags));
  Put(block, 3, OffsetText(o.flags));
  PutPrice(block, 4, o.price, o.decimals);
  PutInt(block, 5, o.qty);
  Put(block, 6, ConditionText(o.timeCondition));
  PutExits(block, 7, o);
  Put(block, 10, HedgeText(o.flags));
  PutAccount(block, 11, -1, 12, a);
}

void FormatArbitrageRow(char* block, const ST_TaoliOrder& o, int index, const ST_ListAccount& a) {
  PutInt(block, 0, index + 1);
  // Each buffer is one byte longer than the field and starts zeroed, so an instrument that fills
  // the whole field still ends in a zero.
  char legA[TRADE_INSTRUMENT_LEN + 1] = {}, legB[TRADE_INSTRUMENT_LEN + 1] = {};
  std::memcpy(legA, o.legs[0].instrument, TRADE_INSTRUMENT_LEN);
  std::memcpy(legB, o.legs[1].instrument, TRADE_INSTRUMENT_LEN);
  // Two long instruments make a text longer than a slot: the cell is cut on a whole character.
  char pair[2 * TRADE_INSTRUMENT_LEN + 32];
  // Two legs of one and two hands come out as, for example, rb2501*1-hc2501*2.
  std::snprintf(pair, sizeof pair, "%s*%d-%s*%d", legA, o.legs[0].hands, legB, o.legs[1].hands);
  Put(block, 1, pair);
  Put(block, 2, o.direction == 0 ? "买-卖" : "卖-买");
  PutInt(block, 3, o.qty);
  static const char* const kModes[] = {"开-开", "平-平", "平今-平今", "平-平今", "平今-平"};
  // The check keeps the index inside the five texts; a larger value leaves the cell blank.
  if (o.openClose < 5) Put(block, 4, kModes[o.openClose]);
  if (o.conditions & TRIG_PRICE) PutPrice(block, 5, o.triggerSpread, o.decimals);
  if (o.stopLossSpread != 0) PutPrice(block, 6, o.stopLossSpread, o.decimals);
  if (o.takeProfitSpread != 0) PutPrice(block, 7, o.takeProfitSpread, o.decimals);
  if (o.trailDistance != 0) PutPrice(block, 8, o.trailDistance, o.decimals);
  // A spread needs a fill in both legs; with only one filled the cell stays blank. The exit spread
  // is worked out here, leg A minus leg B: 3500 and 3200 give 300.
  if (o.entryFillPrice[0] != 0 && o.entryFillPrice[1] != 0) PutPrice(block, 9, o.entrySpread, o.decimals);
  if (o.exitFillPrice[0] != 0 && o.exitFillPrice[1] != 0)
    PutPrice(block, 10, o.exitFillPrice[0] - o.exitFillPrice[1], o.decimals);
  const int step = o.state & TRIG_ST_STEP_MASK;
  // Any reason other than trailing or take-profit is shown as a stop loss. The text is used only
  // for steps 5 to 7.
  const char* reason = o.exitReason == TRIG_REASON_TRAILING ? "追止" : o.exitReason == TRIG_REASON_TAKE_PROFIT ? "止盈" : "止损";
  char state[32];
  // The low bits of the state hold the step. Steps 2 to 4 follow the entry, 5 to 7 the exit with
  // its reason in front, and 0 and 1 fall to the last branch as monitoring. Step 6 with a
  // take-profit reads 止盈报入. A step above 7 prints the whole state as a number, flag bits included.
  if (step > 7) std::snprintf(state, sizeof state, "%d", o.state);
  else if (step == 2) std::snprintf(state, sizeof state, "触发发送");
  else if (step == 3) std::snprintf(state, sizeof state, "触发报入");
  else if (step == 4) std::snprintf(state, sizeof state, "触发成交");
  else if (step >= 5) std::snprintf(state, sizeof state, "%s%s", reason, step == 5 ? "发送" : step == 6 ? "报入" : "成交");
  else std::snprintf(state, sizeof state, "触发监测");
  char text[48];
  // The two flag bits add a suffix to the step's text; 0x40 is tested first and hides 0x80 if both
  // are set.
  std::snprintf(text, sizeof text, "%s%s", state, (o.state & 0x40) ? " 撤单" : (o.state & 0x80) ? " 成交" : "");
  Put(block, 11, text);
  // Unlike in the trigger list, order numbers of zero are written as 0 in these four cells.
  PutInt(block, 12, o.entryOrderNo[0]);
  PutInt(block, 13, o.entryOrderNo[1]);
  PutInt(block, 14, o.exitOrderNo[0]);
  PutInt(block, 15, o.exitOrderNo[1]);
  PutAccount(block, 16, -1, 17, a);
}
