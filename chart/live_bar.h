// The live bar rule: a pushed quote updates the chart's last bar or opens a new one, for every period.
#pragma once

#include <cstdint>

#include "chart/bar_records.h"
#include "core/market_records.h"

// What the rule reads and keeps of the chart beside its last bar.
struct LiveBarContext {
  int32_t period = PERIOD_DAY;  // PERIOD_*, 4 and above
  int32_t customMinutes = 0;    // of PERIOD_CUSTOM_MIN
  uint8_t chartFlags = 0;       // futures: the contract's flags byte (0x02 open interest); stocks 0
  int32_t exchOffset = 0;       // futures: seconds added to the times of day and longer bars
  int32_t dayVol = 0;           // the day's running volume at the last update
  int32_t dayAmount = 0;        // stocks: the day's running amount at the last update
};

constexpr uint8_t CHART_FLAG_OPEN_INTEREST = 0x02;

// Applies a live quote to bar, a copy of the chart's last bar (all zero when there is none), and
// advances the context's running day volume and amount. Returns true when a new bar was opened:
// bar then holds it and the old last bar stays as it was in the chart. A day volume or amount below
// the running one adds nothing to the bar. A stock quote needs its market's head (the trading date);
// without one the bar and the context stay as they are and the answer is false.
bool ApplyTickToBar(ST_KLine& bar, const ST_QhHq& quote, const ST_CodeRec& code, LiveBarContext& ctx);
bool ApplyTickToBar(ST_KLine& bar, const ST_ZqHq& quote, const ST_CodeRec& code, LiveBarContext& ctx);
