// The decisions of the trigger and arbitrage monitors: when a waiting or watched record fires at
// the live prices, how its trailing level follows the market, and the open/close flags of the legs.
#pragma once

#include <cstdint>

#include "trade/session/trade_records.h"

// Price comparisons allow this much so that a price equal to the trigger fires.
inline constexpr double TRIGGER_PRICE_EPSILON = 1e-11;

// What a monitor did to a record's trailing level at one price.
enum class TrailMove : uint8_t { kNone, kStarted, kMoved };

// The reason (TRIG_REASON) a conditional record fires at last price, 0 when it does not. Only
// states 0, 1 (with the price flag) and 4 decide; a trailing stop starts or follows the market on
// the way, as move says.
uint8_t DecideTrigger(ST_CfTrigger& t, double last, TrailMove* move);

// The entry and exit spreads of an arbitrage record at its legs' prices.
struct ST_Spreads {
  double entry = 0;
  double exit = 0;
};
ST_Spreads ArbitrageSpreads(const ST_TaoliOrder& o, double aBid, double aAsk, double bBid, double bAsk);

// The same for an arbitrage record in states 0, 1 and 4 at its spreads.
uint8_t DecideArbitrage(ST_TaoliOrder& o, const ST_Spreads& s, TrailMove* move);

// The open/close flags of a leg's entry order by the record's mode (ARB_OC_*).
uint8_t ArbitrageEntryFlags(uint8_t openClose, int leg);
