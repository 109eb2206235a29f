// The trade records the panel keeps and writes raw into the per-day files, and their array rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/afx/collections.h"
#include "core/market_records.h"
#include "trade/session/trade_codes.h"

constexpr int TRADE_INSTRUMENT_LEN = 31;  // exchange instrument code with its NUL

#pragma pack(push, 1)

// An order (委托); also the image of the order to send at the head of a conditional record.
// A new record is zero with followUp = -1.
struct ST_WtOrder {
  ST_ContractKey key{};
  uint16_t slot = 0;       // account slot hint
  uint16_t accountId = 0;  // account id, authoritative
  char exchange = 0;       // EXCH_CODE
  char instrument[TRADE_INSTRUMENT_LEN] = {};
  uint8_t flags = 0;       // WT_FLAGS
  double price = 0;        // limit price; 0 = market order
  int32_t qty = 0;         // hands
  int32_t orderNo = 0;     // gateway order number or CTP OrderLocalID; 0 = none yet
  char status = 0;         // WT_STATUS
  int32_t statusTime = 0;
  double fillPrice = 0;    // of the latest reported fill
  int32_t filledQty = 0;
  int32_t openQty = 0;     // still open at the exchange
  int32_t sysOrderNo = 0;  // exchange order number, last 10 digits when longer
  int32_t insertTime = 0;
  int32_t cancelTime = 0;  // position-exit trigger: today's part of the quantity
  int32_t orderRef = 0;    // CTP OrderRef; gateway: packet sequence in the low half
  uint8_t decimals = 0;
  char cancelStatus = 0;   // WT_CANCEL_HELD or 0
  int32_t sendTime = 0;    // position-exit trigger: total quantity to close
  uint8_t conditions = 0;  // TRIG_COND
  double stopLoss = 0;
  double takeProfit = 0;
  double trailDistance = 0;
  double stopLossOffset = 0;    // signed, from the fill price
  double takeProfitOffset = 0;  // signed, from the fill price
  double trailLevel = 0;
  uint8_t origin = 0;       // WT_ORIGIN
  uint8_t leg = 0;          // arbitrage leg 0 or 1
  uint8_t originState = 0;  // state of the originating record when sent, or WT_FOLLOWUP
  int16_t followUp = -1;    // index of the follow-up record; -1 none
  int16_t originIndex = 0;  // index of the originating conditional or arbitrage record
  uint8_t bookFlags = 0;    // WT_BOOK_*
  double frozenMargin = 0;
  int32_t frontId = 0;
  int32_t sessionId = 0;
  int32_t reportSeq = 0;    // CTP sequence number of the last order report
  uint8_t flagsA = 0;       // WT_A_*
  uint8_t flagsB = 0;       // WT_B_*
  int32_t batchNo = 0;
  double repricePrice = 0;
  int16_t rollTarget = 0;   // futures code-table index of the roll target (WT_FOLLOWUP_ROLL)
  uint8_t timeCondition = 0;  // WT_TC_*
};
static_assert(sizeof(ST_WtOrder) == 200);

// A conditional order: the order to send, then its trigger.
struct ST_CfTrigger {
  ST_WtOrder order;
  uint8_t state = 0;  // TRIG_STATE
  uint8_t mode = 0;   // TRIG_MODE
  double triggerPrice = 0;
  uint8_t compare = 0;  // 0 fire when last <= trigger, else when >=
  int32_t exitOrderNo = 0;
  uint8_t reserved1[4] = {};
  uint8_t exitFlags = 0;  // TRIG_EXIT_CANCELLED
  double exitFillPrice = 0;
  uint8_t reason = 0;     // TRIG_REASON
  int32_t createTime = 0;
  int32_t missingSince = 0;  // a protective order's position missing since then; 0 while it is there
};
static_assert(sizeof(ST_CfTrigger) == 237);

// One leg of an arbitrage order. The stored pointer fields are 4-byte placeholders kept 0; the
// links to the variety and the live quote live beside the record (TaoliLegLinks).
struct ST_TaoliLeg {
  ST_ContractKey key{};
  char instrument[TRADE_INSTRUMENT_LEN] = {};
  int16_t hands = 0;     // per spread unit
  uint8_t decimals = 0;  // copied to the order's decimals
  int32_t priceDivisor = 0;
  uint32_t varityPlaceholder = 0;
  double bid = 0;
  double ask = 0;
  uint32_t quotePlaceholder = 0;
  uint8_t reserved[8] = {};
};
static_assert(sizeof(ST_TaoliLeg) == 80);

struct ST_TaoliOrder {
  uint16_t slot = 0;
  uint16_t accountId = 0;
  ST_TaoliLeg legs[2];     // A, B
  uint8_t conditions = 0;  // TRIG_COND bits 0x01, 0x02, 0x04, 0x08, 0x20
  uint8_t state = 0;       // ARB_STATE
  uint8_t direction = 0;   // 0 buy the spread (buy A, sell B), else sell it
  uint8_t openClose = 0;   // ARB_OC_*
  int32_t qty = 0;         // spread units
  uint8_t decimals = 0;
  uint8_t reserved1 = 0;
  double triggerSpread = 0;
  uint8_t compare = 0;  // 0 fire when spread <= trigger, else >=
  int32_t entryOrderNo[2] = {};
  int32_t entryTime = 0;
  double entryFillPrice[2] = {};
  double entrySpread = 0;  // A fill minus B fill
  double trailDistance = 0;
  double stopLossSpread = 0;
  double takeProfitSpread = 0;
  double trailLevel = 0;
  int32_t exitOrderNo[2] = {};
  int32_t exitTime = 0;
  double exitFillPrice[2] = {};
  uint8_t exitReason = 0;  // TRIG_REASON 1, 2 or 4
  uint8_t legFlags[2] = {};  // ARB_LEG_*
  int32_t legOpenQty[2] = {};
  int32_t createTime = 0;
  uint8_t reserved2[4] = {};
};
static_assert(sizeof(ST_TaoliOrder) == 298);

// A position of one account, contract and hedge kind, long and short side by side.
struct ST_CcPosition {
  ST_ContractKey key{};
  uint16_t slot = 0;
  uint16_t accountId = 0;
  char exchange = 0;
  char instrument[TRADE_INSTRUMENT_LEN] = {};
  int32_t longQty = 0;
  double longHoldAvg = 0;  // 持仓均价
  double longOpenAvg = 0;  // 开仓均价
  double longMarkProfit = 0;  // 盯市盈亏
  int32_t longToday = 0;
  int32_t shortQty = 0;
  double shortHoldAvg = 0;
  double shortOpenAvg = 0;
  double shortMarkProfit = 0;
  int32_t shortToday = 0;
  double lastPrice = 0;
  uint8_t hedge = 0;  // POS_HEDGE
  double markProfit = 0;
  int32_t lastTradeNo = 0;
  int32_t updateTime = 0;
  int32_t longFrozen = 0;
  int32_t shortFrozen = 0;
  int32_t longTodayFrozen = 0;
  int32_t shortTodayFrozen = 0;
  double longOldHoldAvg = 0;
  double shortOldHoldAvg = 0;
  double longTodayOpenAvg = 0;
  double shortTodayOpenAvg = 0;
  int32_t longClosable = 0;  // as supplied by the gateway
  int32_t shortClosable = 0;
  int32_t longTodayClosable = 0;
  int32_t shortTodayClosable = 0;
  double longOldHoldCost = 0;  // CTP PositionCost
  double shortOldHoldCost = 0;
  double longOldOpenCost = 0;  // CTP OpenCost
  double shortOldOpenCost = 0;
  double longTodayOpenCost = 0;
  double shortTodayOpenCost = 0;
  double longMargin = 0;
  double shortMargin = 0;
  double longFloatProfit = 0;  // 浮动盈亏
  double shortFloatProfit = 0;
  int16_t longTrigger = 0;   // index + 1 of the linked protective trigger; 0 none
  int16_t shortTrigger = 0;
  int32_t execFrozen = 0;
  int32_t abandonFrozen = 0;
};
static_assert(sizeof(ST_CcPosition) == 291);

// A fill (成交).
struct ST_CjTrade {
  ST_ContractKey key{};
  uint16_t slot = 0;
  uint16_t accountId = 0;
  char exchange = 0;
  char instrument[TRADE_INSTRUMENT_LEN] = {};
  uint8_t flags = 0;  // WT_FLAGS
  double price = 0;
  int32_t qty = 0;
  int32_t time = 0;
  int32_t tradeNo = 0;
  int32_t sysOrderNo = 0;
  int32_t orderNo = 0;
  int32_t orderOpenQty = 0;  // still open after this fill; -1 unknown
  char orderStatus = 0;      // gateway reports; 0 for CTP
  int32_t reportSeq = 0;
};
static_assert(sizeof(ST_CjTrade) == 84);

// An option exercise or abandon request (执行宣告).
struct ST_ExecOrder {
  ST_ContractKey key{};
  uint16_t slot = 0;
  uint16_t accountId = 0;
  char instrument[TRADE_INSTRUMENT_LEN] = {};
  int32_t todayLong = 0;  // requests only
  uint8_t reserved1[4] = {};
  uint8_t flags = 0;      // WT_CLOSE, WT_HEDGE, WT_CLOSE_TODAY, EXEC_ABANDON
  uint8_t reserved2 = 0;
  int32_t qty = 0;
  int32_t insertTime = 0;
  int32_t cancelTime = 0;
  int32_t localNo = 0;  // CTP ExecOrderLocalID
  int32_t sysNo = 0;    // last 10 digits
  char localState = 0;  // EXEC_STATE
  char result = 0;      // EXEC_RESULT
  int32_t frontId = 0;
  int32_t sessionId = 0;
  int32_t execRef = 0;
  uint8_t refFlags = 0;  // EXEC_REF_RIGHT_ALIGNED
};
static_assert(sizeof(ST_ExecOrder) == 90);

struct ST_MarginRatio {
  ST_ContractKey key{};  // lookups compare the market byte and code only
  double ratio = 0;      // margin per unit of contract value
  double funds = 0;      // gateway: the funds figure it was derived from; else 0
};
static_assert(sizeof(ST_MarginRatio) == 26);

#pragma pack(pop)

// The records are written raw; copying them byte for byte must stay valid.
static_assert(std::is_trivially_copyable_v<ST_WtOrder> && std::is_trivially_copyable_v<ST_CfTrigger> &&
              std::is_trivially_copyable_v<ST_TaoliOrder> && std::is_trivially_copyable_v<ST_CcPosition> &&
              std::is_trivially_copyable_v<ST_CjTrade> && std::is_trivially_copyable_v<ST_ExecOrder> &&
              std::is_trivially_copyable_v<ST_MarginRatio>);

// Run-time links of an arbitrage record's legs, held beside it: re-established before use, never
// read from or written to a file.
struct TaoliLegLinks {
  const ST_FutVarity* varity[2] = {};
  const ST_QhHq* quote[2] = {};
};

// Sets an order's status; a final status drops a held cancel.
void SetWtStatus(ST_WtOrder& order, char status);

// Clears the leg placeholders of a record read from a file, which may hold any old address.
void ClearLegPlaceholders(ST_TaoliOrder& order);

using CMarginRatioArray = CArray<ST_MarginRatio, const ST_MarginRatio&>;

// The first margin ratio whose market byte and code equal the key's, or nullptr (also for a
// missing array); index, when given, receives its position.
const ST_MarginRatio* FindMarginRatio(const CMarginRatioArray* ratios, const ST_ContractKey& key,
                                      int* index = nullptr);

// Grow-by of the panel's record arrays; 0 is the default rule (size / 8 within 4..1024).
constexpr int ORDER_GROW_BY = 3000;
constexpr int TRADE_GROW_BY = 2000;
constexpr int ORDER_GROW_BY_LARGE = 12000;  // with the performance option
constexpr int TRADE_GROW_BY_LARGE = 8000;
constexpr int POSITION_GROW_BY = 800;
constexpr int TRIGGER_GROW_BY = 200;  // conditional, parked and arbitrage orders
constexpr int EXEC_GROW_BY = 100;

extern int g_nOrderGrowBy;  // ORDER_GROW_BY, or ORDER_GROW_BY_LARGE with the performance option
extern int g_nTradeGrowBy;  // TRADE_GROW_BY, or TRADE_GROW_BY_LARGE

// The record arrays of the trade panel.
enum class TradeArray { Account, Order, Position, Trade, Trigger, Parked, Arbitrage, ExecOrder };

// The grow-by the panel sets on an array before loading or adding.
int TradeArrayGrowBy(TradeArray array);
