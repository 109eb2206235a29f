// The virtual contract C of a comparison chart: its price scale, one bar combined from two leg
// bars as a ratio or a spread, the time match of two leg bars and the building of C from the legs.
#pragma once

#include <cstdint>
#include <vector>

#include "chart/bar_records.h"

// How C's prices come from the legs'.
struct ST_CompScale {
  bool ratio = true;
  double k = 1;         // ratio: unit(B) / unit(A)
  double kA = 1, kB = 1;  // spread: divisor / unit(A) x multiplier, divisor / unit(B)
  int64_t constant = 0;   // spread: divisor x the constant, truncated
  int32_t divisor = 0;    // C's price divisor; 0 until known
  int16_t decimals = 0;
};

// One leg's price scale as the scale needs it.
struct ST_CompLegUnit {
  int32_t unit = 1;      // the leg's price divisor, at least 1
  int16_t decimals = 0;
  int32_t priceBase = 0; // a reference price of the leg; 0 unknown
};

// The scale of C; a ratio whose legs' reference prices are unknown keeps divisor 0.
ST_CompScale MakeCompScale(bool ratio, const ST_CompLegUnit& a, const ST_CompLegUnit& b, float multiplier, float constant);

// A ratio's divisor and decimals from the magnitude of C's prices.
void SetRatioMagnitude(ST_CompScale* s, double magnitude);

// C's bar of two leg bars, time from a; false when a price it divides by is not above zero.
bool CombineBar(const ST_KLine& a, const ST_KLine& b, const ST_CompScale& s, ST_KLine* out);

// 0 when a and b are bars of the same period, else the sign of a - b.
int CompareTimes(int32_t a, int32_t b, int period);

// A leg as the build reads it: its bars, oldest first, and how many of the newest C has used.
struct ST_CompLegBars {
  const ST_KLine* bars = nullptr;
  int count = 0;
  int used = 0;
};

// C bars older than those held, oldest first, with the leg bars each was made of.
struct ST_CompBuild {
  std::vector<ST_KLine> c, a, b;
  int usedA = 0, usedB = 0;
};

// Walks both legs back from their newest unused bars and pairs bars of the same period; with C
// empty, the newer leg's bars past the other's newest are paired with that bar's close held flat.
ST_CompBuild BuildVirtualBars(const ST_CompLegBars& a, const ST_CompLegBars& b, bool cEmpty, int period,
                              const ST_CompScale& s);

// The flat bar at a bar's close, for a leg with no bar of the period.
ST_KLine FlatBar(const ST_KLine& bar);
