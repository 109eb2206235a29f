/*
 * Walks the store's arrays to mark unanswered orders, cancel in bulk, send copies of orders,
 * reprice positions and tie exit triggers to their positions again. Sends and cancels go through
 * COrderDesk, which can change the order array during a walk, so the cancelling walks read size
 * and element afresh at each step. Accounts or positions are locked before orders;
 * FindPositionForTrigger takes no lock and leaves that to its caller.
 */
#include "trade/session/record_upkeep.h"

#include <cstring>

#include "core/code_tables.h"
#include "core/futures_varieties.h"
#include "core/market_records.h"
#include "trade/session/closable.h"

namespace {

constexpr int kLastPriceWord = 8;
// Combined into state with OR, so the lower bits still show the state the trigger ended from: 0x02
// becomes 0x42. Any value from 0x40 up counts as ended.
constexpr uint8_t kTriggerEnded = 0x40;

// Statuses an order never leaves, or leaves only through a cancel already on its way.
bool IsDoneForCancel(char s) {
  // WT_ST_PARKED is not listed, which lets CancelAllOrders reach parked orders.
  switch (s) {
    case WT_ST_REFUSED_LOCALLY:
    case WT_ST_ERROR:
    case WT_ST_PART_CANCELLED:
    case WT_ST_FILLED:
    case WT_ST_CANCELLED:
    case WT_ST_CANCEL_SENT:
    case WT_ST_CANCELLED_UNREPORTED:
    case WT_ST_SYSTEM_CANCELLED:
    case WT_ST_EXCHANGE_REFUSED:
      return true;
    default:
      return false;
  }
}

const ST_TradeAccount* AccountOfId(const CTradeStore& store, uint16_t id) {
  for (int i = 0; i < store.m_arrAccount.GetSize(); ++i)
    if (store.m_arrAccount[i].accountId == id) return &store.m_arrAccount[i];
  return nullptr;
}

// Goes from contract to variety to lot size. It returns 0 when any step cannot be resolved, and
// RefreshPositionProfits then leaves the position alone.
int32_t MultiplierOf(const ST_ContractKey& key) {
  if (!IsQhMarket(key.market) || key.index < 0 || key.index >= g_nQhCodes || g_pQhContracts == nullptr) return 0;
  const int16_t v = g_pQhContracts[key.index].varity;
  return v >= 0 && static_cast<size_t>(v) < g_futVarities.size() ? g_futVarities[v].lotSize : 0;
}

}  // namespace

std::vector<std::string> MarkUnconfirmedOrders(CTradeStore& store, int32_t now) {
  std::vector<std::string> lines;
  CSingleLock lock(&store.m_mutexOrder, TRUE);
  for (int i = 0; i < store.m_arrOrder.GetSize(); ++i) {
    ST_WtOrder& o = store.m_arrOrder[i];
    if (o.orderNo != 0 || o.status != WT_ST_SENT || now - o.statusTime <= UNCONFIRMED_ORDER_SECONDS) continue;
    // The new status also keeps a later pass from reporting the same order twice.
    o.status = WT_ST_UNCONFIRMED;
    lines.push_back(FormatOrderLine(o, "委托超过10秒未确认", 0, nullptr));
  }
  return lines;
}

// A limit of zero or less turns this off. Age runs from sendTime and must exceed the limit: with
// seconds 5 and sendTime 100, the order stays at 105 and is cancelled at 106. The result counts
// cancels handed to the desk, not cancels that succeeded.
int CancelStaleOneClickOrders(CTradeStore& store, COrderDesk& desk, int32_t now, int32_t seconds) {
  if (seconds <= 0) return 0;
  int n = 0;
  CSingleLock accounts(&store.m_mutexAccount, TRUE);
  CSingleLock lock(&store.m_mutexOrder, TRUE);
  // The count is read again each step: a CTP return may append meanwhile.
  for (int i = 0; i < store.m_arrOrder.GetSize(); ++i) {
    ST_WtOrder& o = store.m_arrOrder[i];
    if (!(o.flagsA & WT_A_ONE_CLICK) || o.orderNo == 0 || now - o.sendTime <= seconds || IsDoneForCancel(o.status))
      continue;
    desk.CancelOrder(store.m_arrOrder[i], true);
    ++n;
  }
  return n;
}

// A group or batch of 0 means no filter; when both are given, an order must match both.
int CancelAllOrders(CTradeStore& store, COrderDesk& desk, int16_t group, int32_t batch) {
  int n = 0;
  bool parkedCancelled = false;
  {
    // The account first: each cancel looks its account up under that lock.
    CSingleLock accounts(&store.m_mutexAccount, TRUE);
    CSingleLock lock(&store.m_mutexOrder, TRUE);
    for (int i = 0; i < store.m_arrOrder.GetSize(); ++i) {
      ST_WtOrder& o = store.m_arrOrder[i];
      if (batch != 0 && o.batchNo != batch) continue;
      if (group != 0) {
        const ST_TradeAccount* a = AccountOfId(store, o.accountId);
        if (a == nullptr || a->group != group) continue;
      }
      if (IsDoneForCancel(o.status)) continue;
      ++n;
      if (o.status == WT_ST_PARKED) {
        // A parked order has not gone to a back end, so it is closed here with no cancel request.
        SetWtStatus(o, WT_ST_CANCELLED_UNREPORTED);
        parkedCancelled = true;
        continue;
      }
      desk.CancelOrder(store.m_arrOrder[i], true);
    }
  }
  desk.MarkOrdersDirty();
  if (parkedCancelled) desk.PostRefresh(2);
  return n;
}

int SendOrderCopy(CTradeStore& store, COrderDesk& desk, const ST_WtOrder& image, ST_TradeAccount& account) {
  CSingleLock accounts(&store.m_mutexAccount, TRUE);
  CSingleLock lock(&store.m_mutexOrder, TRUE);
  ST_WtOrder* o = desk.AddPendingOrder();
  // The new record's own follow-up value is put back after the copy, so the new order does not
  // share the image's follow-up.
  const int16_t followUp = o->followUp;
  *o = image;
  o->followUp = followUp;
  // Clears what the image went through, so the copy starts as an unsent order. A leftover
  // filledQty equal to qty, for instance, would make CancelOrder refuse it as having no open lots.
  o->orderNo = 0;
  o->status = WT_ST_UNSENT;
  o->filledQty = 0;
  o->openQty = 0;
  o->cancelStatus = 0;
  o->flagsB = 0;
  o->bookFlags = 0;
  const int index = store.m_arrOrder.GetSize() - 1;
  desk.SendOrder(*o, account);
  desk.PostRefresh(2);
  return index;
}

double LivePositionPrice(const ST_ContractKey& key) {
  if (!IsQhMarket(key.market) || g_pQhHq == nullptr || key.index < 0 || key.index >= g_nQhCodes) return 0;
  // The lookup gets a copy, so the caller's key stays unchanged whatever it writes, and k.index is
  // used from here on.
  ST_ContractKey k = key;
  if (FindCodeRec(&k, true) == nullptr) return 0;
  int16_t decimals = 0;
  const int32_t unit = GetQhPriceUnit(k.index, &decimals);
  if (unit <= 0) return 0;
  const ST_QhHq& q = g_pQhHq[k.index];
  // Quote words are integers scaled by unit: 35250 with unit 10 gives 3525.0. Without a last price
  // the previous settlement stands in, and 0 means no price at all.
  int32_t price = q.Word(kLastPriceWord);
  if (price <= 0) price = q.Word(QH_WORD_PREV_SETTLEMENT);
  return price > 0 ? static_cast<double>(price) / unit : 0;
}

bool RefreshPositionProfits(CTradeStore& store) {
  bool changed = false;
  CSingleLock lock(&store.m_mutexPosition, TRUE);
  for (int i = 0; i < store.m_arrPosition.GetSize(); ++i) {
    ST_CcPosition& p = store.m_arrPosition[i];
    const double price = LivePositionPrice(p.key);
    if (price <= 0 || price == p.lastPrice) continue;
    const int32_t multiplier = MultiplierOf(p.key);
    if (multiplier <= 0) continue;
    // Stored only once the multiplier is known; otherwise the next pass would see an unchanged
    // price and skip the profit.
    p.lastPrice = price;
    // The calculation stands first in the || so that it runs for every repriced position.
    changed = CalcPositionProfit(p, multiplier) || changed;
  }
  return changed;
}

// Applies the same match as CPositionFinder by a plain walk, for single lookups. The caller must
// keep the position array unchanged while it uses the pointer.
ST_CcPosition* FindPositionForTrigger(CTradeStore& store, uint16_t accountId, const uint8_t key[7], bool shortSide) {
  for (int i = 0; i < store.m_arrPosition.GetSize(); ++i) {
    ST_CcPosition& p = store.m_arrPosition[i];
    if (p.accountId != accountId || std::memcmp(&p.key, key, 7) != 0) continue;
    if ((shortSide ? p.shortQty : p.longQty) >= 1) return &p;
  }
  return nullptr;
}

// Links each live exit trigger of the account to its position and copies the current lots into it.
// A caller that passes a finder lets its table be reused between calls; it is rebuilt here each
// time.
void RelinkPositionTriggers(CTradeStore& store, uint16_t accountId, int32_t now, CPositionFinder* finder) {
  CSingleLock positions(&store.m_mutexPosition, TRUE);
  CSingleLock orders(&store.m_mutexOrder, TRUE);
  // One table of the account's positions for the walk: a lookup per order over every position
  // made a large book's answer cost a millisecond.
  CPositionFinder local;
  CPositionFinder& find = finder != nullptr ? *finder : local;
  find.Build(store.m_arrPosition.GetData(), store.m_arrPosition.GetSize(), accountId);
  for (int i = 0; i < store.m_arrTrigger.GetSize(); ++i) {
    ST_CfTrigger& t = store.m_arrTrigger[i];
    if (t.state >= kTriggerEnded || t.mode != TRIG_MODE_POSITION_EXIT || t.order.accountId != accountId ||
        (t.order.conditions & TRIG_EXITS) == 0)
      continue;
    const bool shortSide = (t.order.flags & WT_SELL) != 0;
    const int found = find.Find(reinterpret_cast<const uint8_t*>(&t.order.key), shortSide);
    ST_CcPosition* p = found >= 0 ? &store.m_arrPosition[found] : nullptr;
    // The grace counts from when the position went: a positions answer refilling the list or a
    // new login leaves it missing for a moment, however old the order is.
    if (p == nullptr) {
      // If the position is first missed at 1000, the trigger ends on the first pass more than
      // TRIGGER_POSITION_GRACE_SECONDS later. A stamp ahead of now, as after the clock was set
      // back, starts the wait again.
      if (t.missingSince == 0 || t.missingSince > now) t.missingSince = now;
      else if (now - t.missingSince > TRIGGER_POSITION_GRACE_SECONDS) t.state |= kTriggerEnded;
      continue;
    }
    // Cleared so that the next gap gets the full grace.
    t.missingSince = 0;
    if (shortSide) {
      // Stored as index plus one, so trigger 0 is kept as 1. If several triggers match the same
      // side, the last one walked stays linked.
      p->shortTrigger = static_cast<int16_t>(i + 1);
      // In these triggers sendTime and cancelTime carry lots, not times: the whole side and
      // today's part of it.
      t.order.sendTime = p->shortQty;
      t.order.cancelTime = p->shortToday;
    } else {
      p->longTrigger = static_cast<int16_t>(i + 1);
      t.order.sendTime = p->longQty;
      t.order.cancelTime = p->longToday;
    }
  }
}
