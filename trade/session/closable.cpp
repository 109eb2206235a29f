/*
 * Works out how many lots of one contract an account can still close, and values a position at its
 * last price. Accounts whose back end keeps the figures are answered from the position as it
 * stands. For other gateway accounts the position is brought up to date from trades not yet
 * counted, written back to the store, and then reduced by pending closing orders. The position
 * lock is held throughout, with the trade lock and then the order lock taken inside it, one
 * released before the other. The profit calculation takes no lock itself.
 */
#include "trade/session/closable.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kContractBytes = 7;  // market byte and code

// Only for these two exchange marks are today's closable lots reported apart; for the rest the
// result carries 0 there.
bool KnowsCloseToday(char exchange) { return exchange == '0' || exchange == '3'; }

// Bytes of the key beyond the first seven play no part in the match.
bool SameContract(const ST_ContractKey& a, const ST_ContractKey& b) { return std::memcmp(&a, &b, kContractBytes) == 0; }

// Statuses whose open hands wait at the exchange (or on their way there).
bool HoldsHands(char status) {
  switch (status) {
    case WT_ST_QUEUED:
    case WT_ST_SENT:
    case WT_ST_WAIT_REPORT:
    case WT_ST_REPORTING:
    case WT_ST_REPORT_UNKNOWN:
    case WT_ST_PART_FILLED:
      return true;
    default:
      return false;
  }
}

// One side of a self-kept gateway position while it is rebuilt.
struct Side {
  // `today` is a part of `hands`, not an addition to it; the older part is hands - today.
  int32_t hands, today;
  // The old averages price the older part and todayOpenAvg today's part; openAvg and holdAvg cover
  // the whole side.
  double holdAvg, openAvg, oldHoldAvg, oldOpenAvg, todayOpenAvg;
};

// The older part's averages when the side was not opened today in full or not at all.
void SplitAverages(Side& s, double todayAverage) {
  // With the whole side opened today, its average is today's average and there is no older part to
  // price.
  if (s.hands > 0 && s.today == s.hands) {
    s.todayOpenAvg = s.openAvg;
    s.oldHoldAvg = 0;
  } else if (s.today == 0 || todayAverage <= 0) {
    // Nothing was opened today, or the day's trades gave no average to separate, so the average of
    // the whole side stands for the older part.
    s.oldOpenAvg = s.hands > 0 ? s.openAvg : 0;
    s.oldHoldAvg = s.hands > 0 ? s.holdAvg : 0;
    if (s.today == 0) s.todayOpenAvg = 0;
  } else {
    // Takes today's share out of the whole: 5 hands at 102, of which 2 opened today at 105, leave
    // 3 at (510 - 210) / 3 = 100. `rest` can't be 0, as equal counts were handled above.
    const double rest = s.hands - s.today;
    s.oldOpenAvg = (s.hands * s.openAvg - todayAverage * s.today) / rest;
    s.oldHoldAvg = (s.hands * s.holdAvg - todayAverage * s.today) / rest;
  }
}

}  // namespace

// Without a position the contract is looked up and the stored averages are used; a position passed
// in also has its older and today's averages worked out afresh. It must be an element of
// m_arrPosition, because its index is taken from its address. For a self-kept account it may be
// removed here, so the caller must not use the pointer after an all-zero result.
ST_ClosableQty GetClosableQty(CTradeStore& store, ST_TradeAccount& account, const ST_ContractKey& contract,
                              ST_CcPosition* position) {
  ST_ClosableQty out;
  CSingleLock positions(&store.m_mutexPosition, TRUE);
  store.m_nPositionCount = store.m_arrPosition.GetSize();
  // Noted before the lookup, which fills the same pointer.
  const bool rebuild = position != nullptr;
  if (position == nullptr)
    for (int i = 0; i < store.m_arrPosition.GetSize() && position == nullptr; ++i) {
      ST_CcPosition& p = store.m_arrPosition[i];
      if (p.accountId == account.accountId && SameContract(p.key, contract)) position = &p;
    }
  // With no position to ask, the contract's market byte stands in for the exchange mark.
  const char exchange = position != nullptr ? position->exchange : static_cast<char>(contract.market);
  const bool split = KnowsCloseToday(exchange);
  // This broker type delivers closable hands itself, so they are passed on and neither trades nor
  // orders are looked at.
  if (account.brokerType == BROKER_GW_CLOSABLE) {
    if (position == nullptr) return out;
    out.longLots = position->longClosable;
    out.shortLots = position->shortClosable;
    out.longToday = split ? position->longTodayClosable : 0;
    out.shortToday = split ? position->shortTodayClosable : 0;
    return out;
  }
  Side l{}, s{};
  if (position != nullptr) {
    l = {position->longQty, position->longToday, position->longHoldAvg, position->longOpenAvg,
         position->longOldHoldAvg, position->longOldOpenCost, position->longTodayOpenAvg};
    s = {position->shortQty, position->shortToday, position->shortHoldAvg, position->shortOpenAvg,
         position->shortOldHoldAvg, position->shortOldOpenCost, position->shortTodayOpenAvg};
  }
  // For CTP the frozen hands are already in the position: 5 held with 2 frozen leaves 3. Nothing
  // is written back.
  if (account.IsCtp()) {
    if (position == nullptr) return out;
    out.longLots = std::max(0, l.hands - position->longFrozen);
    out.shortLots = std::max(0, s.hands - position->shortFrozen);
    out.longToday = split ? std::max(0, l.today - position->longTodayFrozen) : 0;
    out.shortToday = split ? std::max(0, s.today - position->shortTodayFrozen) : 0;
    return out;
  }
  int32_t highest = 0;
  const ST_CjTrade* firstApplied = nullptr;
  // A copy, because it is read again after the trade lock is released, when a pointer into the
  // array might no longer hold.
  ST_CjTrade firstCopy;
  {
    CSingleLock trades(&store.m_mutexTrade, TRUE);
    if (rebuild) {
      // Today's opening average of a side opened today in part, from the day's trades.
      double averages[2] = {0, 0};
      int32_t held[2] = {0, 0};
      for (int i = 0; i < store.m_arrTrade.GetSize(); ++i) {
        const ST_CjTrade& t = store.m_arrTrade[i];
        if (t.accountId != account.accountId || !SameContract(t.key, contract)) continue;
        const bool sell = (t.flags & WT_SELL) != 0;
        if (IsOpenFlags(t.flags)) {
          const int side = sell ? 1 : 0;
          // A close lowers the count but not the average: 2 opened at 100, 1 closed, then 1 opened
          // at 110 gives (100 + 110) / 2 = 105.
          averages[side] = (averages[side] * held[side] + t.price * t.qty) / (held[side] + t.qty);
          held[side] += t.qty;
        } else {
          // A closing sell reduces the long side, a closing buy the short one. The floor at 0
          // covers closes of lots opened before today.
          const int side = sell ? 0 : 1;
          held[side] = std::max(0, held[side] - t.qty);
        }
      }
      SplitAverages(l, averages[0]);
      SplitAverages(s, averages[1]);
    }
    // The trades the position has not taken in yet, in array order.
    const int32_t lastApplied = position != nullptr ? position->lastTradeNo : 0;
    for (int i = 0; i < store.m_arrTrade.GetSize(); ++i) {
      const ST_CjTrade& t = store.m_arrTrade[i];
      if (t.accountId != account.accountId || !SameContract(t.key, contract)) continue;
      // Either mark shows that a trade is already in the figures; counting it again would add its
      // hands twice. A position mark of 0 means that none has been noted there.
      if ((lastApplied != 0 && t.tradeNo <= lastApplied) || static_cast<uint32_t>(t.tradeNo) <= account.lastTradeNo)
        continue;
      highest = std::max(highest, int32_t{t.tradeNo});
      if (firstApplied == nullptr) {
        firstCopy = t;
        firstApplied = &firstCopy;
      }
      const bool sell = (t.flags & WT_SELL) != 0;
      if (IsOpenFlags(t.flags)) {
        Side& side = sell ? s : l;
        side.todayOpenAvg = (side.todayOpenAvg * side.today + t.price * t.qty) / (side.today + t.qty);
        side.hands += t.qty;
        side.today += t.qty;
      } else {
        Side& side = sell ? l : s;
        side.hands = std::max(0, side.hands - t.qty);
        // A close is taken in full from the total and from today's part: 5 hands with 2 from
        // today, less 3, leave 2 and 0.
        side.today = std::max(0, side.today - t.qty);
      }
    }
  }
  const int32_t applied = std::max(position != nullptr ? int32_t{position->lastTradeNo} : 0, highest);
  // When no trade was ever counted, the averages are left as loaded.
  if (applied != 0) {
    account.lastTradeNo = std::max(uint32_t{account.lastTradeNo}, static_cast<uint32_t>(applied));
    // A new position is made only if lots opened today are still there after the new trades;
    // trades that cancel out leave no entry.
    if ((l.today > 0 || s.today > 0) && position == nullptr && firstApplied != nullptr) {
      position = store.InsertPosition(account.slot);
      position->key = contract;
      position->slot = account.slot;
      position->accountId = account.accountId;
      position->exchange = firstApplied->exchange;
      std::memcpy(position->instrument, firstApplied->instrument, sizeof position->instrument);
    }
    for (Side* side : {&l, &s}) {
      if (side->today > 0) {
        // Keeps the older part from going negative, and the divisor below above 0.
        side->hands = std::max(side->hands, side->today);
        const double rest = side->hands - side->today;
        // The reverse of SplitAverages: 3 older at 100 and 2 from today at 105 give (300 + 210) /
        // 5 = 102.
        side->openAvg = (rest * side->oldOpenAvg + side->todayOpenAvg * side->today) / side->hands;
        side->holdAvg = (rest * side->oldHoldAvg + side->todayOpenAvg * side->today) / side->hands;
      } else if (side->hands > 0) {
        side->openAvg = side->oldOpenAvg;
        side->holdAvg = side->oldHoldAvg;
      } else {
        side->openAvg = side->holdAvg = 0;
      }
    }
  }
  out = {std::max(0, l.hands), std::max(0, s.hands), std::max(0, l.today), std::max(0, s.today)};
  if (position != nullptr) {
    // With both sides at zero the entry goes, and `position` is invalid from here on, hence the
    // return ahead of the order pass.
    if (out.longLots == 0 && out.shortLots == 0) {
      store.m_arrPosition.RemoveAt(static_cast<int>(position - store.m_arrPosition.GetData()));
      store.m_nPositionCount = store.m_arrPosition.GetSize();
      return ST_ClosableQty{};
    }
    // Stored before the orders are taken off: the position keeps the hands held, while `out` goes
    // on to become the closable ones.
    position->longQty = out.longLots;
    position->longToday = out.longToday;
    position->shortQty = out.shortLots;
    position->shortToday = out.shortToday;
    position->longOpenAvg = l.openAvg;
    position->longHoldAvg = l.holdAvg;
    position->shortOpenAvg = s.openAvg;
    position->shortHoldAvg = s.holdAvg;
    position->longOldHoldAvg = l.oldHoldAvg;
    position->shortOldHoldAvg = s.oldHoldAvg;
    position->longOldOpenCost = l.oldOpenAvg;
    position->shortOldOpenCost = s.oldOpenAvg;
    position->longTodayOpenAvg = l.todayOpenAvg;
    position->shortTodayOpenAvg = s.todayOpenAvg;
    position->lastTradeNo = std::max(int32_t{position->lastTradeNo}, highest);
  }
  // The hands pending closing orders hold.
  {
    CSingleLock orders(&store.m_mutexOrder, TRUE);
    for (int i = 0; i < store.m_arrOrder.GetSize(); ++i) {
      ST_WtOrder& o = store.m_arrOrder[i];
      if (o.accountId != account.accountId || !SameContract(o.key, contract) || IsOpenFlags(o.flags) ||
          !HoldsHands(o.status))
        continue;
      // In the other two statuses the order's own openQty is used as it stands. Here it is
      // recomputed and stored in the order: 5 ordered with 2 filled leaves 3.
      if (o.status != WT_ST_REPORT_UNKNOWN && o.status != WT_ST_PART_FILLED) o.openQty = o.qty - o.filledQty;
      const bool sell = (o.flags & WT_SELL) != 0;
      (sell ? out.longLots : out.shortLots) -= o.openQty;
      // A close-today order counts against the total and against today's part.
      if (o.flags & WT_CLOSE_TODAY) (sell ? out.longToday : out.shortToday) -= o.openQty;
    }
  }
  out.longLots = std::max(0, out.longLots);
  out.shortLots = std::max(0, out.shortLots);
  out.longToday = std::max(0, out.longToday);
  out.shortToday = std::max(0, out.shortToday);
  if (position != nullptr) {
    // Frozen is what is held but not closable: 5 held with 3 closable gives 2. The clamping above
    // keeps it from exceeding the hands held.
    position->longFrozen = std::max(0, position->longQty - out.longLots);
    position->shortFrozen = std::max(0, position->shortQty - out.shortLots);
    position->longTodayFrozen = std::max(0, position->longToday - out.longToday);
    position->shortTodayFrozen = std::max(0, position->shortToday - out.shortToday);
  }
  // Cleared only now, so the position's frozen hands of today are still right for exchanges
  // without the split.
  if (!split) out.longToday = out.shortToday = 0;
  return out;
}

// Values each side that has hands and a known average; a side without them keeps its old figures.
// The result is true only if a figure changed, so a second call at the same price returns false.
bool CalcPositionProfit(ST_CcPosition& p, double multiplier) {
  const double price = p.lastPrice;
  // No usable price yet: the former profits stay instead of being worked out against 0.
  if (price <= 0) return false;
  bool changed = false;
  auto put = [&changed](double value, double current, auto write) {
    if (value == current) return;
    write(value);
    changed = true;
  };
  const int32_t longQty = p.longQty, shortQty = p.shortQty;
  if (longQty >= 1) {
    // Two long hands held at 100 with price 105 and multiplier 10 give 5 * 10 * 2 = 100. The short
    // side subtracts the other way round and would give -100.
    if (p.longHoldAvg > 0)
      put((price - p.longHoldAvg) * multiplier * longQty, p.longMarkProfit, [&p](double v) { p.longMarkProfit = v; });
    if (p.longOpenAvg > 0)
      put(longQty * ((price - p.longOpenAvg) * multiplier), p.longFloatProfit, [&p](double v) { p.longFloatProfit = v; });
  }
  if (shortQty > 0) {
    if (p.shortHoldAvg > 0)
      put((p.shortHoldAvg - price) * multiplier * shortQty, p.shortMarkProfit, [&p](double v) { p.shortMarkProfit = v; });
    if (p.shortOpenAvg > 0)
      put(shortQty * ((p.shortOpenAvg - price) * multiplier), p.shortFloatProfit,
          [&p](double v) { p.shortFloatProfit = v; });
  }
  return changed;
}
