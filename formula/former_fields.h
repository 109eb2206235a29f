// The input columns of a formula run taken from a chart's bars or ticks.
#pragma once

#include "chart/bar_records.h"
#include "formula/interpreter.h"

struct FormerFieldSource {
  const ST_KLine* bars = nullptr;      // bars, or tick records laid out as ST_TickRec when tick
  bool tick = false;
  double divisor = 1;                   // the contract's price divisor
  double volumeDivisor = 1;
};

// Fills every column the engine reads over [from, to): prices divided by the divisor, volume by the
// volume divisor, open interest raw, AMOUNT as the seventh field times 10000, date codes from the bar's
// local time (0 when negative). Tick records give codes 1 to 3 as the last price and 16 to 19 their
// own fields, codes 5 to 7 the fields at the bar's places; on bars codes 16 to 19 give 0.
void FillFormerFields(FormerEngine& engine, const FormerFieldSource& src, int from, int to);
