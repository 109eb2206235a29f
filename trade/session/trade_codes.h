// The codes shared by the trade records, with their list texts and the status ranks.
#pragma once

#include <cstdint>
#include <string>

// EXCH_CODE: the market byte of futures keys and the exchange byte of the records.
constexpr char EXCH_SHFE = '0';   // 上期所
constexpr char EXCH_DCE = '1';    // 大商所
constexpr char EXCH_CZCE = '2';   // 郑商所
constexpr char EXCH_INE = '3';    // 沪能源
constexpr char EXCH_CFFEX = '5';  // 中金所

// SHFE and INE tell closing today's position from closing older ones and accept no market orders.
constexpr bool IsCloseTodayExchange(char exchange) {
  return exchange == EXCH_SHFE || exchange == EXCH_INE;
}

// WT_FLAGS: the order flags byte. Open is neither WT_CLOSE nor WT_CLOSE_TODAY.
constexpr uint8_t WT_SELL = 0x01;
constexpr uint8_t WT_CLOSE = 0x02;
constexpr uint8_t WT_HEDGE = 0x04;
constexpr uint8_t WT_CLOSE_TODAY = 0x08;

constexpr bool IsOpenFlags(uint8_t flags) { return (flags & (WT_CLOSE | WT_CLOSE_TODAY)) == 0; }

// WT_STATUS: the order status character.
constexpr char WT_ST_UNSENT = 0;
constexpr char WT_ST_PARKED = 'j';
constexpr char WT_ST_SENT = 'g';
constexpr char WT_ST_WAIT_REPORT = 'n';
constexpr char WT_ST_REPORTING = 's';
constexpr char WT_ST_UNCONFIRMED = 'U';
constexpr char WT_ST_REPORT_UNKNOWN = 'l';
constexpr char WT_ST_QUEUED = 'a';
constexpr char WT_ST_PART_FILLED = 'p';
constexpr char WT_ST_CANCEL_SENT = 'f';
constexpr char WT_ST_REFUSED_LOCALLY = 'C';
constexpr char WT_ST_ERROR = 'X';
constexpr char WT_ST_PART_CANCELLED = 'b';
constexpr char WT_ST_FILLED = 'c';
constexpr char WT_ST_CANCELLED = 'd';
constexpr char WT_ST_CANCELLED_UNREPORTED = 'k';
constexpr char WT_ST_SYSTEM_CANCELLED = 'm';
constexpr char WT_ST_EXCHANGE_REFUSED = 'q';

// The rank of a final status; a pushed report ranked below the stored status is stale.
constexpr int WT_RANK_FINAL = 80;

// The cancel-status character of an order: its cancel waits for the exchange to reopen.
constexpr char WT_CANCEL_HELD = 'h';

// The list text of a status ("未知" for a code not in the table).
const char* WtStatusText(char status);
// The rank of a status (0 for a code not in the table).
int WtStatusRank(char status);
inline bool IsFinalWtStatus(char status) { return WtStatusRank(status) == WT_RANK_FINAL; }

// The text shown for an order: "待开盘撤" while a cancel is held and the status is not final.
const char* WtOrderStatusText(char status, char cancelStatus);

// TRIG_COND: condition flags of an order image and of an arbitrage record.
constexpr uint8_t TRIG_TRAILING = 0x01;
constexpr uint8_t TRIG_STOP_LOSS = 0x02;
constexpr uint8_t TRIG_TAKE_PROFIT = 0x04;
constexpr uint8_t TRIG_PRICE = 0x08;
constexpr uint8_t TRIG_OFFSETS = 0x10;  // stop-loss and take-profit are offsets from the fill price
constexpr uint8_t TRIG_TRAIL_STARTED = 0x20;
constexpr uint8_t TRIG_EXITS = TRIG_TRAILING | TRIG_STOP_LOSS | TRIG_TAKE_PROFIT;

// TRIG_REASON: why a conditional or arbitrage record fired.
constexpr uint8_t TRIG_REASON_TRAILING = 1;
constexpr uint8_t TRIG_REASON_STOP_LOSS = 2;
constexpr uint8_t TRIG_REASON_TAKE_PROFIT = 4;
constexpr uint8_t TRIG_REASON_PRICE = 8;

// TRIG_MODE of a conditional record.
constexpr uint8_t TRIG_MODE_CONDITIONAL = 0;
constexpr uint8_t TRIG_MODE_ROLL = 1;        // 移仓, sent at once
constexpr uint8_t TRIG_MODE_POSITION_EXIT = 2;

// TRIG_STATE: the low five bits are the step; a high bit marks a finished record.
constexpr uint8_t TRIG_ST_WAITING = 0;  // 1 also waits
constexpr uint8_t TRIG_ST_ENTRY_SENT = 2;
constexpr uint8_t TRIG_ST_ENTRY_ACKED = 3;
constexpr uint8_t TRIG_ST_ENTRY_FILLED = 4;
constexpr uint8_t TRIG_ST_EXIT_SENT = 5;
constexpr uint8_t TRIG_ST_EXIT_ACKED = 6;
constexpr uint8_t TRIG_ST_EXIT_FILLED = 7;
constexpr uint8_t TRIG_ST_MANUAL_SENT = 11;
constexpr uint8_t TRIG_ST_MANUAL_ACKED = 12;
constexpr uint8_t TRIG_ST_MANUAL_FILLED = 13;
constexpr uint8_t TRIG_ST_POSITION_EXIT_FIRED = 14;
constexpr uint8_t TRIG_ST_STEP_MASK = 0x1F;
constexpr uint8_t TRIG_ST_CANCELLED = 0x40;
constexpr uint8_t TRIG_ST_COMPLETED = 0x80;

// A record with either high bit set is never checked again.
constexpr bool IsFinishedTrigState(uint8_t state) {
  return (state & (TRIG_ST_CANCELLED | TRIG_ST_COMPLETED)) != 0;
}

// The list text of a conditional record from its state, mode, reason and the condition flags of its
// order image, with " 撤单" or " 成交" appended for a finished record.
std::string TrigStateText(uint8_t state, uint8_t mode, uint8_t reason, uint8_t conditions);

// ARB_STATE of an arbitrage record.
constexpr uint8_t ARB_ST_WAITING = 0;  // 1 also waits
constexpr uint8_t ARB_ST_ENTRY_SENT = 2;
constexpr uint8_t ARB_ST_ENTRY_ACKED = 3;
constexpr uint8_t ARB_ST_MONITORING = 4;
constexpr uint8_t ARB_ST_EXIT_SENT = 5;
constexpr uint8_t ARB_ST_EXIT_ACKED = 6;
constexpr uint8_t ARB_ST_DONE_NO_EXITS = 0x84;
constexpr uint8_t ARB_ST_EXITS_FILLED = 0x87;

constexpr bool IsFinishedArbState(uint8_t state) { return (state & 0xC0) != 0; }

// Open/close mode of the two arbitrage legs (leg A / leg B).
constexpr uint8_t ARB_OC_OPEN_OPEN = 0;
constexpr uint8_t ARB_OC_CLOSE_CLOSE = 1;
constexpr uint8_t ARB_OC_TODAY_TODAY = 2;
constexpr uint8_t ARB_OC_CLOSE_TODAY = 3;
constexpr uint8_t ARB_OC_TODAY_CLOSE = 4;
constexpr uint8_t ARB_OC_CLOSE_OPEN = 5;
constexpr uint8_t ARB_OC_TODAY_OPEN = 6;

// Leg flags of an arbitrage record.
constexpr uint8_t ARB_LEG_CANCELLED = 0x40;
constexpr uint8_t ARB_LEG_HAS_FILLS = 0x80;

// WT_ORIGIN: who sent an order.
constexpr uint8_t WT_ORIGIN_TRIGGER = 0x01;
constexpr uint8_t WT_ORIGIN_FOLLOWUP_MADE = 0x02;
constexpr uint8_t WT_ORIGIN_ARBITRAGE = 0x10;

// WT_FOLLOWUP: what a plain order does after its close fills.
constexpr uint8_t WT_FOLLOWUP_REVERSE = 0x80;  // 反手
constexpr uint8_t WT_FOLLOWUP_ROLL = 0xC0;     // 移仓 into the roll target contract

// Local bookkeeping flags of an order (CTP accounts).
constexpr uint8_t WT_BOOK_FROZEN = 0x01;
constexpr uint8_t WT_BOOK_RELEASED = 0x02;
constexpr uint8_t WT_BOOK_FILL_APPLIED = 0x04;

// Flags A of an order.
constexpr uint8_t WT_A_ONE_CLICK = 0x01;
constexpr uint8_t WT_A_REPRICE_REST = 0x10;
constexpr uint8_t WT_A_REF_RIGHT_ALIGNED = 0x80;

// Flags B of an order.
constexpr uint8_t WT_B_FIRST_REPORT = 0x01;
constexpr uint8_t WT_B_FILL_FOLLOWUPS = 0x02;
constexpr uint8_t WT_B_REST_REISSUED = 0x10;

// Time condition of an order.
constexpr uint8_t WT_TC_DAY = 0;
constexpr uint8_t WT_TC_FAK = 1;
constexpr uint8_t WT_TC_FOK = 2;

// POS_HEDGE: hedge kind of a position.
constexpr uint8_t POS_SPECULATION = 0;
constexpr uint8_t POS_HEDGE = 0x04;
constexpr uint8_t POS_ARBITRAGE = 0x10;
constexpr uint8_t POS_MARKET_MAKING = 0x20;

// Exit flags of a conditional record.
constexpr uint8_t TRIG_EXIT_CANCELLED = 0x40;

// Flags of an exercise record besides the WT_FLAGS bits 0x02, 0x04 and 0x08.
constexpr uint8_t EXEC_ABANDON = 0x40;  // 放弃; clear = 执行
constexpr uint8_t EXEC_REF_RIGHT_ALIGNED = 0x80;
