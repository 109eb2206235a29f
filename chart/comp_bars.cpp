/*
 * Builds the bars of a virtual contract from two legs, as a ratio or a spread. MakeCompScale first
 * fixes the factors that bring both legs to one price unit; BuildVirtualBars then walks the legs
 * from newest to oldest, matches stamps with CompareTimes and joins each matched pair with
 * CombineBar. The used counts it returns let a later call go on with older bars where this one
 * stopped.
 */
#include "chart/comp_bars.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// Drops the fraction towards zero. The clamp comes before the cast because converting a double
// outside the int32 range is undefined.
int32_t ClampPrice(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

int Sign(int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

std::tm LocalOf(int32_t t) {
  const time_t v = t;
  std::tm out{};
  localtime_r(&v, &out);
  return out;
}

// The largest distance in seconds at which two stamps can still share a period. For the default
// periods unequal stamps are told apart by sign whatever this value is.
int32_t ToleranceOf(int period) {
  switch (period) {
    case PERIOD_MIN1: return 60;
    case PERIOD_MIN3: return 180;
    case PERIOD_MIN5: return 300;
    case PERIOD_MIN15: return 900;
    case PERIOD_MIN30: return 1800;
    case PERIOD_MIN60: return 3600;
    case PERIOD_MIN120: return 7200;
    case PERIOD_DAY: return 86400;
    case PERIOD_WEEK: return 604800;
    case PERIOD_MONTH: return 2678400;
    default: return 10000000;
  }
}

// A bar with time 0, or one stamped earlier than the bar before it, takes no part in the pairing.
bool ValidAt(const ST_KLine* bars, int i) { return bars[i].time != 0 && (i == 0 || bars[i].time >= bars[i - 1].time); }

}  // namespace

// The bounds are exclusive: exactly 100 still gets divisor 100. Smaller ratios keep more decimals,
// so 2.5 is stored as 25000.
void SetRatioMagnitude(ST_CompScale* s, double x) {
  if (x > 10000) {
    s->divisor = 1, s->decimals = 0;
  } else if (x > 100) {
    s->divisor = 10, s->decimals = 1;
  } else if (x > 10) {
    s->divisor = 100, s->decimals = 2;
  } else {
    s->divisor = 10000, s->decimals = 4;
  }
}

ST_CompScale MakeCompScale(bool ratio, const ST_CompLegUnit& a, const ST_CompLegUnit& b, float multiplier, float constant) {
  ST_CompScale s;
  s.ratio = ratio;
  const double unitA = std::max(a.unit, 1), unitB = std::max(b.unit, 1);
  if (ratio) {
    // Brings raw leg prices to one unit. With units 100 and 10, k is 0.1; reference prices 5000
    // and 200 (50.00 and 20.0) give 0.1 x 5000 / 200 = 2.5, hence divisor 10000.
    s.k = unitB / unitA;
    if (a.priceBase > 0 && b.priceBase > 0) SetRatioMagnitude(&s, s.k * a.priceBase / b.priceBase);
    return s;
  }
  // A spread takes the finer of the two scales. With units 10 and 100 the divisor is 100, kA is 10
  // times the multiplier and kB is 1; the multiplier acts on leg A only.
  s.divisor = std::max(a.unit, b.unit);
  s.decimals = std::max(a.decimals, b.decimals);
  s.kA = s.divisor / unitA * multiplier;
  s.kB = s.divisor / unitB;
  s.constant = static_cast<int64_t>(std::trunc(double(s.divisor) * constant));
  return s;
}

bool CombineBar(const ST_KLine& a, const ST_KLine& b, const ST_CompScale& s, ST_KLine* out) {
  ST_KLine c{};
  c.time = a.time;
  if (s.ratio) {
    // These prices are divisors below. *out is left untouched on failure, and on success volume
    // and extra are 0.
    if (b.open <= 0 || b.close <= 0 || b.high <= 0 || b.low <= 0) return false;
    const double f = s.k * s.divisor;
    c.open = ClampPrice(f * a.open / b.open);
    c.close = ClampPrice(f * a.close / b.close);
    // The legs' extremes need not have fallen together, so high and low are the outer bounds: A's
    // high against B's low, and A's low against B's high.
    c.high = ClampPrice(f * a.high / b.low);
    c.low = ClampPrice(f * a.low / b.high);
  } else {
    // With kA 10, kB 1 and constant 150, legs at 3000 and 29550 give 30000 - 29550 + 150 = 600, or
    // 6.00 at divisor 100.
    auto spread = [&](int32_t x, int32_t y) { return ClampPrice(x * s.kA - y * s.kB + double(s.constant)); };
    c.open = spread(a.open, b.open);
    c.close = spread(a.close, b.close);
    c.high = spread(a.high, b.low);
    c.low = spread(a.low, b.high);
  }
  *out = c;
  return true;
}

int CompareTimes(int32_t a, int32_t b, int period) {
  // Legs of one exchange stamp the bars of a period alike.
  if (a == b) return 0;
  const int32_t tolerance = ToleranceOf(period);
  const int64_t d = int64_t{a} - b;
  // Stamps too far apart are settled here, without the cost of two calendar conversions.
  if (d > tolerance || d < -tolerance) return Sign(d);
  if (period == PERIOD_MIN1) return a / 60 == b / 60 ? 0 : Sign(d);
  // Bars match when they fall in the same block counted from 1970: for five minutes 300 and 599
  // are both block 1, while 600 is block 2.
  if (period >= PERIOD_MIN3 && period <= PERIOD_MIN120) return a / tolerance == b / tolerance ? 0 : Sign(d);
  const std::tm ta = LocalOf(a), tb = LocalOf(b);
  switch (period) {
    case PERIOD_DAY:
      return ta.tm_year == tb.tm_year && ta.tm_mon == tb.tm_mon && ta.tm_mday == tb.tm_mday ? 0 : Sign(d);
    case PERIOD_WEEK: {
      // Within the tolerance, weekdays that run the same way as the stamps mean one week, starting
      // on Sunday. Friday against the Wednesday before gives 5 - 3, positive like d, so 0; Monday
      // against the Friday before gives 1 - 5, against d, so they differ.
      const int w = ta.tm_wday - tb.tm_wday;
      return w == 0 || Sign(w) == Sign(d) ? 0 : Sign(d);
    }
    case PERIOD_MONTH:
      return ta.tm_year == tb.tm_year && ta.tm_mon == tb.tm_mon ? 0 : Sign(d);
    default:
      return Sign(d);
  }
}

// Time and extra are kept from the bar; the caller sets the time it needs.
ST_KLine FlatBar(const ST_KLine& bar) {
  ST_KLine f = bar;
  f.open = f.high = f.low = bar.close;
  f.volume = 0;
  return f;
}

ST_CompBuild BuildVirtualBars(const ST_CompLegBars& a, const ST_CompLegBars& b, bool cEmpty, int period,
                              const ST_CompScale& s) {
  ST_CompBuild out;
  out.usedA = a.used;
  out.usedB = b.used;
  // Used bars are counted from the newest end, so older bars added in front of a leg do not upset
  // the count.
  int ia = a.count - 1 - a.used, ib = b.count - 1 - b.used;
  // The flat bars take the newer leg's newest, the pairs at most one bar of it each.
  const size_t most = static_cast<size_t>(std::max(0, std::max(ia, ib) + 1));
  out.c.resize(most);
  out.a.resize(most);
  out.b.resize(most);
  size_t n = 0;
  // Built newest first, turned round at the end.
  auto put = [&](const ST_KLine& x, const ST_KLine& y) {
    // A pair that cannot be combined leaves n as it is, and the next one takes its slot. The
    // caller still counts the leg bars as used.
    if (!CombineBar(x, y, s, &out.c[n])) return;
    out.a[n] = x;
    out.b[n] = y;
    ++n;
  };
  if (cEmpty && ia >= 0 && ib >= 0) {
    if (CompareTimes(a.bars[ia].time, b.bars[ib].time, period) > 0) {
      // Leg B has nothing this new, so its last close stands in for each newer bar of A.
      const ST_KLine flat = FlatBar(b.bars[ib]);
      for (; ia >= 0 && CompareTimes(a.bars[ia].time, b.bars[ib].time, period) > 0; --ia, ++out.usedA) {
        ST_KLine x = a.bars[ia];
        ST_KLine y = flat;
        y.time = x.time;
        put(x, y);
      }
    } else if (CompareTimes(a.bars[ia].time, b.bars[ib].time, period) < 0) {
      const ST_KLine flat = FlatBar(a.bars[ia]);
      for (; ib >= 0 && CompareTimes(a.bars[ia].time, b.bars[ib].time, period) < 0; --ib, ++out.usedB) {
        ST_KLine x = flat;
        // CombineBar takes the time from its first leg, so the flat bar must carry B's stamp.
        x.time = b.bars[ib].time;
        put(x, b.bars[ib]);
      }
    }
  }
  while (ia >= 0 && ib >= 0) {
    if (!ValidAt(a.bars, ia)) {
      --ia, ++out.usedA;
      continue;
    }
    if (!ValidAt(b.bars, ib)) {
      --ib, ++out.usedB;
      continue;
    }
    // The newer of two unmatched bars is dropped and counted as used, as the other leg's remaining
    // bars are older still. The loop ends when either leg runs out, leaving the rest of the other
    // for a later call.
    const int cmp = CompareTimes(a.bars[ia].time, b.bars[ib].time, period);
    if (cmp > 0) {
      --ia, ++out.usedA;
    } else if (cmp < 0) {
      --ib, ++out.usedB;
    } else {
      put(a.bars[ia], b.bars[ib]);
      --ia, ++out.usedA;
      --ib, ++out.usedB;
    }
  }
  // The three arrays are cut and reversed alike, so index i in a and b still names the legs of
  // c[i].
  out.c.resize(n);
  out.a.resize(n);
  out.b.resize(n);
  std::reverse(out.c.begin(), out.c.end());
  std::reverse(out.a.begin(), out.a.end());
  std::reverse(out.b.begin(), out.b.end());
  return out;
}
