// The input columns of a formula run taken from a chart's bars or ticks, and on a comparison chart
// from the bars of the leg each field names.
#pragma once

#include <functional>

#include "chart/bar_records.h"
#include "core/market_records.h"
#include "formula/interpreter.h"

// One leg of a comparison chart: its bars, price divisor, decimals and contract.
struct FormerLeg {
  const ST_KLine* bars = nullptr;
  int count = 0;
  double divisor = 1;
  int decimals = 0;
  ST_ContractKey key{};
};
// A comparison chart's legs 1 to 5 at legs[leg - 1]; leg 3 is the chart's own contract.
struct FormerLegTables {
  FormerLeg legs[5];
};

// Codes logged when a field has no bars to read.
constexpr int FORMER_ERR_NO_BAR_DATA = 90;
constexpr int FORMER_ERR_NO_BAR_TIME = 91;
constexpr int FORMER_ERR_NO_LEG_BAR = 300;

struct FormerFieldSource {
  const ST_KLine* bars = nullptr;      // bars, or tick records laid out as ST_TickRec when tick
  bool tick = false;
  double divisor = 1;                   // the contract's price divisor
  double volumeDivisor = 1;
  // Comparison charts only: the legs, the object's own leg (for fields without one), the last aligned
  // bars of legs 4 and 5 (kept by the caller between runs), the live pre-close of a leg, and where
  // a field without bars is reported (code and key; the caller logs it).
  const FormerLegTables* legs = nullptr;
  int leg = 0;
  int* cursors = nullptr;
  std::function<double(int leg)> preClose = nullptr;
  std::function<void(int code, int key)> fail = nullptr;
};

// Fills every column the engine reads over [from, to): prices divided by the divisor, volume by the
// volume divisor, open interest raw, AMOUNT as the seventh field times 10000, date codes from the bar's
// local time (0 when negative). Tick records give codes 1 to 3 as the last price and 16 to 19 their
// own fields, codes 5 to 7 the fields at the bar's places; on bars codes 16 to 19 give 0.
// Without legs every field reads the bars whatever its leg. With legs: legs 1 and 2 read their own
// bars (0 past them), leg 3 the bars given, legs 4 and 5 their bar aligned in time with leg 1's
// (AlignLegBar; without one codes 1 to 4 give the leg's live pre-close, the others 0; their date codes
// read the bars given); no leg, another leg or a leg without bars gives 0 and is reported.
// Fields the engine reads from a window are filled by its runs from src, which must outlive them.
void FillFormerFields(FormerEngine& engine, const FormerFieldSource& src, int from, int to);
