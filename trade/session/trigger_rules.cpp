/*
 * Turns one live price, or one pair of spreads, into a firing reason by the record's state: an
 * entry still waiting is tested against its trigger, a filled or monitored one against its exits.
 * The trailing stop is tried first, then take profit, then stop loss, and the first match returns.
 * The trailing flag and level live in the record itself, so the same record must be passed at each
 * new price. ArbitrageSpreads supplies what DecideArbitrage judges, and both read the record's
 * direction.
 */
#include "trade/session/trigger_rules.h"

#include "trade/session/trade_codes.h"

namespace {

// The tolerance widens both tests, so 0.1 + 0.2 still counts as at most 0.3 despite its rounding
// error.
bool AtMost(double v, double x) { return v <= x + TRIGGER_PRICE_EPSILON; }
bool AtLeast(double v, double x) { return v >= x - TRIGGER_PRICE_EPSILON; }

}  // namespace

uint8_t DecideTrigger(ST_CfTrigger& t, double last, TrailMove* move) {
  *move = TrailMove::kNone;
  ST_WtOrder& o = t.order;
  if (t.state == 0 || t.state == 1) {
    if (!(o.conditions & TRIG_PRICE)) return 0;
    const bool hit = t.compare == 0 ? AtMost(last, t.triggerPrice) : AtLeast(last, t.triggerPrice);
    return hit ? TRIG_REASON_PRICE : 0;
  }
  if (t.state != TRIG_ST_ENTRY_FILLED) return 0;
  const bool isLong = (o.flags & WT_SELL) == 0;
  // A price of 0 must not touch the trail: for a long it would lie below nearly every level and
  // fire at once.
  if ((o.conditions & TRIG_TRAILING) && last != 0) {
    if (!(o.conditions & TRIG_TRAIL_STARTED)) {
      o.conditions |= TRIG_TRAIL_STARTED;
      o.trailLevel = isLong ? o.fillPrice - o.trailDistance : o.fillPrice + o.trailDistance;
      *move = TrailMove::kStarted;
    }
    if (isLong) {
      if (AtMost(last, o.trailLevel)) return TRIG_REASON_TRAILING;
      // The level only ever tightens. A long filled at 100 with distance 5 starts at 95; a price
      // of 108 lifts it to 103, 104 leaves it there, and 103 fires.
      if (o.trailLevel < last - o.trailDistance) {
        o.trailLevel = last - o.trailDistance;
        *move = TrailMove::kMoved;
      }
    } else {
      if (AtLeast(last, o.trailLevel)) return TRIG_REASON_TRAILING;
      if (o.trailLevel > last + o.trailDistance) {
        o.trailLevel = last + o.trailDistance;
        *move = TrailMove::kMoved;
      }
    }
  }
  if (isLong) {
    if ((o.conditions & TRIG_TAKE_PROFIT) && AtLeast(last, o.takeProfit)) return TRIG_REASON_TAKE_PROFIT;
    if ((o.conditions & TRIG_STOP_LOSS) && AtMost(last, o.stopLoss)) return TRIG_REASON_STOP_LOSS;
  } else {
    if ((o.conditions & TRIG_TAKE_PROFIT) && AtMost(last, o.takeProfit)) return TRIG_REASON_TAKE_PROFIT;
    if ((o.conditions & TRIG_STOP_LOSS) && AtLeast(last, o.stopLoss)) return TRIG_REASON_STOP_LOSS;
  }
  return 0;
}

ST_Spreads ArbitrageSpreads(const ST_TaoliOrder& o, double aBid, double aAsk, double bBid, double bAsk) {
  // Each leg is priced at the side it would trade on. With A at 100/101 and B at 90/91, direction
  // 0 enters at 101 - 90 = 11 and exits at 100 - 91 = 9; the other direction swaps the two.
  if (o.direction == 0) return {aAsk - bBid, aBid - bAsk};
  return {aBid - bAsk, aAsk - bBid};
}

uint8_t DecideArbitrage(ST_TaoliOrder& o, const ST_Spreads& s, TrailMove* move) {
  *move = TrailMove::kNone;
  if (o.state == 0 || o.state == 1) {
    // Unlike DecideTrigger, a record without a price condition enters at once here.
    if (!(o.conditions & TRIG_PRICE)) return TRIG_REASON_PRICE;
    const bool hit = o.compare == 0 ? AtMost(s.entry, o.triggerSpread) : AtLeast(s.entry, o.triggerSpread);
    return hit ? TRIG_REASON_PRICE : 0;
  }
  if (o.state != ARB_ST_MONITORING) return 0;
  const bool bought = o.direction == 0;
  if (o.conditions & TRIG_TRAILING) {
    if (!(o.conditions & TRIG_TRAIL_STARTED)) {
      o.conditions |= TRIG_TRAIL_STARTED;
      o.trailLevel = bought ? o.entrySpread - o.trailDistance : o.entrySpread + o.trailDistance;
      *move = TrailMove::kStarted;
    }
    if (bought) {
      if (AtMost(s.exit, o.trailLevel)) return TRIG_REASON_TRAILING;
      if (s.exit - o.trailDistance > o.trailLevel) {
        o.trailLevel = s.exit - o.trailDistance;
        *move = TrailMove::kMoved;
      }
    } else {
      if (AtLeast(s.exit, o.trailLevel)) return TRIG_REASON_TRAILING;
      if (s.exit + o.trailDistance < o.trailLevel) {
        o.trailLevel = s.exit + o.trailDistance;
        *move = TrailMove::kMoved;
      }
    }
  }
  if (bought) {
    if ((o.conditions & TRIG_TAKE_PROFIT) && AtLeast(s.exit, o.takeProfitSpread)) return TRIG_REASON_TAKE_PROFIT;
    if ((o.conditions & TRIG_STOP_LOSS) && AtMost(s.exit, o.stopLossSpread)) return TRIG_REASON_STOP_LOSS;
  } else {
    if ((o.conditions & TRIG_TAKE_PROFIT) && AtMost(s.exit, o.takeProfitSpread)) return TRIG_REASON_TAKE_PROFIT;
    if ((o.conditions & TRIG_STOP_LOSS) && AtLeast(s.exit, o.stopLossSpread)) return TRIG_REASON_STOP_LOSS;
  }
  return 0;
}

// The two legs read the mode differently: mode 3 gives close for leg 0 and close-today for leg 1,
// while modes 5 and 6 close only leg 0 and let leg 1 open. Other values, 0 among them, open both.
uint8_t ArbitrageEntryFlags(uint8_t openClose, int leg) {
  if (leg == 0) {
    if (openClose == 1 || openClose == 3 || openClose == 5) return WT_CLOSE;
    if (openClose == 2 || openClose == 4 || openClose == 6) return WT_CLOSE_TODAY;
    return 0;
  }
  if (openClose == 1 || openClose == 4) return WT_CLOSE;
  if (openClose == 2 || openClose == 3) return WT_CLOSE_TODAY;
  return 0;
}
