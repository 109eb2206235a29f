/*
 * Carries a report on an order over to the records and orders that depend on it. Both entry points
 * take an index into m_arrOrder, hold m_mutexOrder, set a flagsB bit so the step is not repeated,
 * and branch on origin to an arbitrage or conditional record found through originIndex. An order
 * report writes the order number into that record and moves it from sent to acknowledged. A trade
 * report advances only acknowledged steps, so the order report has to come first. For an order of
 * neither origin, a completed fill can create a reverse order, a roll or a protective conditional
 * record.
 */
#include "trade/session/report_followups.h"

#include <algorithm>
#include <cstring>

#include "core/code_tables.h"
#include "trade/session/gateway_connection.h"
#include "trade/session/order_desk.h"

namespace {

// These originState values tell the Link functions which order number of the record a report
// fills. The manual exit is accepted for conditional records only.
constexpr uint8_t kSentEntry = 2;
constexpr uint8_t kSentExit = 5;
constexpr uint8_t kSentManualExit = 11;
// Bytes 0 to 58 of an order: key, slot, id, exchange, instrument, flags, price and quantity.
constexpr size_t kOrderHead = 59;

bool IsCancelled(char status) { return status == WT_ST_PART_CANCELLED || status == WT_ST_CANCELLED; }

int32_t Now() { return CGatewayConnection::Now(); }

// The pointer leads into m_arrAccount, so it must not be kept once an account may have been added.
// Null means the account is not in the store.
ST_TradeAccount* AccountOf(CTradeStore& store, const ST_WtOrder& order) {
  ST_AccountKey key{order.slot, order.accountId};
  const int i = FindAccountIndex(store.m_arrAccount.GetData(), store.m_arrAccount.GetSize(), key);
  return i < 0 ? nullptr : &store.m_arrAccount[i];
}

// Appends an order made from the first bytes of `from`, sends it when it can; its index.
int AppendFollowUp(CTradeStore& store, const ST_WtOrder& from, COrderDesk* desk, uint8_t flags, double price,
                   int32_t qty) {
  ST_WtOrder o;
  // Order number, status, fills and origin lie beyond kOrderHead and are not copied, so the new
  // order does not pass for the old one. The members set below are the only others taken over.
  std::memcpy(static_cast<void*>(&o), &from, kOrderHead);
  o.flags = flags;
  o.price = price;
  o.qty = qty;
  o.decimals = from.decimals;
  o.batchNo = from.batchNo;
  o.sendTime = Now();
  // -1 means no follow-up yet; ProcessTradeReport refuses to reverse or roll an order whose
  // followUp is 0 or more.
  o.followUp = -1;
  const int index = store.AddOrder(o);
  // The desk gets the stored element, not the local copy. Without a desk or a matching account the
  // order stays in the store unsent, and its index is still returned.
  if (desk != nullptr)
    if (ST_TradeAccount* a = AccountOf(store, o)) desk->SendOrder(store.m_arrOrder[index], *a);
  return index;
}

// Writes the order number of one leg into its arbitrage record. originState, fixed when the order
// was made, selects entry or exit, not the record's present state.
void LinkArbitrageLeg(CTradeStore& store, const ST_WtOrder& o, COrderDesk* desk) {
  // leg indexes arrays of two, and originIndex may point past the records now held, so both are
  // checked before use.
  if (o.originIndex < 0 || o.originIndex >= store.m_arrArbitrage.GetSize() || o.leg > 1) return;
  ST_TaoliOrder& t = store.m_arrArbitrage[o.originIndex];
  const bool entry = o.originState == kSentEntry;
  if (!entry && o.originState != kSentExit) return;
  // The record is packed: its order numbers are read and written as members, never through a
  // pointer or reference, which would be misaligned.
  if ((entry ? t.entryOrderNo[o.leg] : t.exitOrderNo[o.leg]) == o.orderNo) return;
  if (entry)
    t.entryOrderNo[o.leg] = o.orderNo;
  else
    t.exitOrderNo[o.leg] = o.orderNo;
  if (IsCancelled(o.status)) t.legFlags[o.leg] |= ARB_LEG_CANCELLED;
  // The step counts as acknowledged only when both legs have numbers: with {501, 0} the state
  // stays sent, and when the second leg brings 502 it moves on.
  const bool bothKnown = entry ? t.entryOrderNo[0] != 0 && t.entryOrderNo[1] != 0
                               : t.exitOrderNo[0] != 0 && t.exitOrderNo[1] != 0;
  // The state is compared first so that a late number cannot pull a record back that has already
  // left the sent state.
  if (bothKnown && t.state == (entry ? ARB_ST_ENTRY_SENT : ARB_ST_EXIT_SENT))
    t.state = entry ? ARB_ST_ENTRY_ACKED : ARB_ST_EXIT_ACKED;
  if (desk != nullptr) desk->PostRefresh(7);
}

void LinkTrigger(CTradeStore& store, const ST_WtOrder& o, COrderDesk* desk) {
  if (o.originIndex < 0 || o.originIndex >= store.m_arrTrigger.GetSize()) return;
  ST_CfTrigger& t = store.m_arrTrigger[o.originIndex];
  // A record in this state is left alone here and in FillTrigger, whatever its order reports.
  if (t.state == TRIG_ST_POSITION_EXIT_FIRED) return;
  if (o.originState == kSentEntry) {
    if (t.order.orderNo == o.orderNo) return;
    t.order.orderNo = o.orderNo;
    if (IsCancelled(o.status)) t.order.status = static_cast<char>(t.order.status | TRIG_ST_CANCELLED);
    if (o.orderNo != 0 && t.state == TRIG_ST_ENTRY_SENT) t.state = TRIG_ST_ENTRY_ACKED;
  } else if (o.originState == kSentExit || o.originState == kSentManualExit) {
    if (t.exitOrderNo == o.orderNo) return;
    t.exitOrderNo = o.orderNo;
    if (IsCancelled(o.status)) t.exitFlags |= TRIG_EXIT_CANCELLED;
    // One increment serves both the ordinary and the manual exit, so it depends on the numbering
    // of the TRIG_ST_ states. A cancelled exit keeps its state.
    if (o.orderNo != 0 && (t.exitFlags & TRIG_EXIT_CANCELLED) == 0) ++t.state;
  } else {
    return;
  }
  if (desk != nullptr) desk->PostRefresh(5);
}

// A leg with nothing left open: its fill price, and the arbitrage record's next state once both
// legs of the step are done.
void FillArbitrageLeg(CTradeStore& store, const ST_WtOrder& o, COrderDesk* desk) {
  if (o.originIndex < 0 || o.originIndex >= store.m_arrArbitrage.GetSize() || o.leg > 1) return;
  ST_TaoliOrder& t = store.m_arrArbitrage[o.originIndex];
  // Here the record's own state picks entry or exit. A record in any other state ignores the fill.
  const bool entry = t.state == ARB_ST_ENTRY_SENT || t.state == ARB_ST_ENTRY_ACKED;
  const bool exit = t.state == ARB_ST_EXIT_SENT || t.state == ARB_ST_EXIT_ACKED;
  if (!entry && !exit) return;
  t.legFlags[o.leg] |= ARB_LEG_HAS_FILLS;
  t.legOpenQty[o.leg] = o.openQty;
  // The record is packed: its prices are copied, never reached through a pointer.
  double prices[2];
  std::memcpy(prices, entry ? t.entryFillPrice : t.exitFillPrice, sizeof prices);
  prices[o.leg] = o.fillPrice;
  std::memcpy(entry ? t.entryFillPrice : t.exitFillPrice, prices, sizeof prices);
  // Zero open hands alone do not prove a fill, so each leg must also have a price. With prices
  // {3510, 0} the step waits; once the second leg fills at 3480 it is done and entrySpread becomes
  // 30.
  const bool done = t.legOpenQty[0] == 0 && t.legOpenQty[1] == 0 && prices[0] != 0 && prices[1] != 0;
  if (entry && t.state == ARB_ST_ENTRY_ACKED && done) {
    t.entrySpread = prices[0] - prices[1];
    // Without exit conditions there is nothing left to watch, so the record ends here instead of
    // going on to monitoring.
    t.state = (t.conditions & TRIG_EXITS) == 0 ? ARB_ST_DONE_NO_EXITS : ARB_ST_MONITORING;
  } else if (exit && t.state == ARB_ST_EXIT_ACKED && done) {
    t.state = ARB_ST_EXITS_FILLED;
  }
  if (desk != nullptr) desk->PostRefresh(7);
}

// The conditional record that sent the order takes its fill; a step done moves the record on.
void FillTrigger(CTradeStore& store, const ST_WtOrder& o, COrderDesk* desk) {
  if (o.originIndex < 0 || o.originIndex >= store.m_arrTrigger.GetSize()) return;
  ST_CfTrigger& t = store.m_arrTrigger[o.originIndex];
  if (t.state == TRIG_ST_POSITION_EXIT_FIRED) return;
  // An entry fill updates the order held in the record, while an exit fill goes to exitFillPrice,
  // so the entry price stays available.
  if (t.state == TRIG_ST_ENTRY_ACKED) {
    t.order.openQty = o.openQty;
    t.order.fillPrice = o.fillPrice;
    t.order.filledQty = o.filledQty;
    if (o.openQty == 0 && o.fillPrice != 0)
      t.state = (t.order.conditions & TRIG_EXITS) == 0 ? (TRIG_ST_ENTRY_FILLED | TRIG_ST_COMPLETED) : TRIG_ST_ENTRY_FILLED;
  } else if (t.state == TRIG_ST_EXIT_ACKED || t.state == TRIG_ST_MANUAL_ACKED) {
    t.order.openQty = o.openQty;
    t.exitFillPrice = o.fillPrice;
    // As in LinkTrigger, the next state is reached by adding one, so the filled state must
    // directly follow the acknowledged one.
    if (o.openQty == 0 && o.fillPrice != 0) t.state = static_cast<uint8_t>((t.state + 1) | TRIG_ST_COMPLETED);
  }
  if (desk != nullptr) desk->PostRefresh(5);
}

}  // namespace

void ReissueRemainder(CTradeStore& store, int index, COrderDesk* desk) {
  CSingleLock lock(&store.m_mutexOrder, TRUE);
  if (index < 0 || index >= store.m_arrOrder.GetSize()) return;
  // A copy, because appending the new order may move the array and leave a reference dangling.
  const ST_WtOrder cancelled = store.m_arrOrder[index];
  // Loaded records may hold any hands: a negative fill count is no remainder.
  if (cancelled.filledQty < 0 || cancelled.filledQty >= cancelled.qty) return;
  // An order for 10 hands cancelled after 4 were filled is reissued for 6.
  const int32_t remaining = cancelled.qty - cancelled.filledQty;
  const int at = AppendFollowUp(store, cancelled, desk, cancelled.flags, cancelled.repricePrice, remaining);
  if (index < store.m_arrOrder.GetSize()) store.m_arrOrder[index].followUp = static_cast<int16_t>(at);
}

void ProcessOrderReport(CTradeStore& store, int index, COrderDesk* desk) {
  CSingleLock lock(&store.m_mutexOrder, TRUE);
  if (index < 0 || index >= store.m_arrOrder.GetSize()) return;
  {
    ST_WtOrder& o = store.m_arrOrder[index];
    if ((o.flagsA & WT_A_REPRICE_REST) && !(o.flagsB & WT_B_REST_REISSUED) && IsCancelled(o.status)) {
      // Marked before the reissue, so a repeated cancel report cannot send the remainder twice.
      // ReissueRemainder takes m_mutexOrder again, which therefore has to allow re-entry by its
      // holder.
      o.flagsB |= WT_B_REST_REISSUED;
      ReissueRemainder(store, index, desk);
    }
  }
  // Looked up afresh, since the reissue may have moved the array. The remainder is tested on each
  // report because the cancel may come long after the first one; the linking below happens once.
  ST_WtOrder& o = store.m_arrOrder[index];
  if (o.flagsB & WT_B_FIRST_REPORT) return;
  o.flagsB |= WT_B_FIRST_REPORT;
  if (o.origin & WT_ORIGIN_ARBITRAGE) LinkArbitrageLeg(store, o, desk);
  else if (o.origin & WT_ORIGIN_TRIGGER) LinkTrigger(store, o, desk);
}

void ProcessTradeReport(CTradeStore& store, int index, COrderDesk* desk) {
  CSingleLock lock(&store.m_mutexOrder, TRUE);
  if (index < 0 || index >= store.m_arrOrder.GetSize()) return;
  ST_WtOrder& o = store.m_arrOrder[index];
  if (o.flagsB & WT_B_FILL_FOLLOWUPS) return;
  o.flagsB |= WT_B_FILL_FOLLOWUPS;
  if (o.origin & WT_ORIGIN_ARBITRAGE) {
    FillArbitrageLeg(store, o, desk);
    return;
  }
  if (o.origin & WT_ORIGIN_TRIGGER) {
    FillTrigger(store, o, desk);
    return;
  }
  if (o.openQty != 0) return;
  // Both AppendFollowUp and AddTrigger work on the store, so the steps below read this copy and
  // find the element again by index.
  const ST_WtOrder filled = o;
  // A reverse or roll is made once, for an order that has no follow-up yet; a reissued remainder's
  // filled part still gets its protective exits.
  if ((filled.originState == WT_FOLLOWUP_REVERSE || filled.originState == WT_FOLLOWUP_ROLL) && filled.followUp >= 0)
    return;
  if (filled.originState == WT_FOLLOWUP_REVERSE) {
    // 反手: the same hands again, the same way, opening.
    const uint8_t flags = static_cast<uint8_t>(filled.flags & ~(WT_CLOSE | WT_CLOSE_TODAY));
    // Only the closing flags are dropped and the side is kept: a sell of 3 that closed a long
    // becomes a sell of 3 that opens a short, at the order's price rather than the fill price.
    const int at = AppendFollowUp(store, filled, desk, flags, filled.price, filled.qty);
    if (index < store.m_arrOrder.GetSize()) store.m_arrOrder[index].followUp = static_cast<int16_t>(at);
    if (desk != nullptr) desk->PostRefresh(2);
  } else if (filled.originState == WT_FOLLOWUP_ROLL) {
    // 移仓: the same hands, opened the other way round in the roll target, sent by the monitor.
    const int16_t target = filled.rollTarget;
    // The target must be a valid entry of the code table other than 0 and must differ from the
    // contract just closed; otherwise no roll is made.
    if (target < 1 || target >= g_nQhCodes || target == filled.key.index || g_pQhCodes == nullptr ||
        g_pQhContracts == nullptr)
      return;
    ST_CfTrigger roll{};
    std::memcpy(static_cast<void*>(&roll.order), &filled, kOrderHead);
    roll.order.followUp = 0;
    roll.mode = TRIG_MODE_ROLL;
    roll.createTime = Now();
    roll.order.key.market = g_pQhCodes[target].market;
    std::memcpy(roll.order.key.code, g_pQhCodes[target].code, sizeof roll.order.key.code);
    roll.order.key.index = target;
    // The roll trades the target contract: its own instrument code, not the one closed.
    const ST_QhContract& contract = g_pQhContracts[target];
    std::memset(roll.order.instrument, 0, sizeof roll.order.instrument);
    // The length is bounded by both fields, and one byte is held back so the cleared buffer keeps
    // its terminating NUL.
    std::memcpy(roll.order.instrument, contract.instrumentId,
                strnlen(contract.instrumentId, std::min<size_t>(sizeof contract.instrumentId, sizeof roll.order.instrument - 1)));
    // Closing a long was a sell, so flipping WT_SELL turns it into a buy that opens the long again
    // in the target.
    roll.order.flags = static_cast<uint8_t>((filled.flags & ~(WT_CLOSE | WT_CLOSE_TODAY)) ^ WT_SELL);
    roll.order.decimals = filled.decimals;
    const int at = store.AddTrigger(roll);
    ST_WtOrder& again = store.m_arrOrder[index];
    again.origin |= WT_ORIGIN_FOLLOWUP_MADE;
    again.followUp = static_cast<int16_t>(at);
    if (desk != nullptr) desk->PostRefresh(5);
  } else if (!(filled.origin & WT_ORIGIN_FOLLOWUP_MADE) && (filled.conditions & TRIG_EXITS)) {
    // The protective exits of a filled order wait in a conditional record.
    ST_CfTrigger guard{};
    guard.order = filled;
    guard.state = TRIG_ST_ENTRY_FILLED;
    guard.createTime = Now();
    guard.order.followUp = -1;
    uint8_t conditions = filled.conditions & TRIG_TRAILING;
    // Offsets are signed distances from the fill price: a fill at 3500 with stopLossOffset -20
    // gives a stop at 3480. Without TRIG_OFFSETS the order's absolute prices are used, and only
    // those above 0.
    if (filled.conditions & TRIG_OFFSETS) {
      if (filled.stopLossOffset != 0) {
        guard.order.stopLoss = filled.fillPrice + filled.stopLossOffset;
        conditions |= TRIG_STOP_LOSS;
      }
      if (filled.takeProfitOffset != 0) {
        guard.order.takeProfit = filled.fillPrice + filled.takeProfitOffset;
        conditions |= TRIG_TAKE_PROFIT;
      }
    } else {
      if ((filled.conditions & TRIG_STOP_LOSS) && filled.stopLoss > 0) conditions |= TRIG_STOP_LOSS;
      if ((filled.conditions & TRIG_TAKE_PROFIT) && filled.takeProfit > 0) conditions |= TRIG_TAKE_PROFIT;
    }
    guard.order.conditions = conditions;
    // The guard now holds absolute prices, so the offsets are cleared and TRIG_OFFSETS is not
    // carried into its conditions.
    guard.order.stopLossOffset = guard.order.takeProfitOffset = 0;
    const int at = store.AddTrigger(guard);
    ST_WtOrder& again = store.m_arrOrder[index];
    // This mark keeps a filled order from getting a second protective record.
    again.origin |= WT_ORIGIN_FOLLOWUP_MADE;
    again.followUp = static_cast<int16_t>(at);
    if (desk != nullptr) desk->PostRefresh(5);
  }
}
