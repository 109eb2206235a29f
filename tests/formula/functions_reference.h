// The built-in functions' rules evaluated the slow way, one call at one bar at a time with the call's
// cache and next bar, as a recursive interpreter runs them: what the column kernels must equal.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

namespace ref {

// Marks a missing value. A double holds FLT_MAX exactly, so comparing with == finds it.
constexpr double M = FLT_MAX;
using Arg = std::function<double(int)>;  // an argument evaluated at a bar

// NaN becomes 0, and the clamp comes before the cast because converting an out-of-range double to
// int is undefined. 2.9 gives 2 and -2.9 gives -2.
inline int Trunc(double v) { return v != v ? 0 : int(std::trunc(std::clamp(v, -1e9, 1e9))); }
// Only exactly 1 is true here, while Count, BarsLast and FirstFrom0 take nonzero values.
inline bool True(double v) { return v == 1; }

// One call node: evaluated at the bars where `ran` says the interpreter reaches it, 0 elsewhere.
template <class Call>
std::vector<double> Run(int count, Call call, const std::vector<char>* ran = nullptr) {
  // Bars are visited in ascending order, which the caches rely on. A bar left out by ran stays 0
  // here, and a cache filled by its next index catches up at the following call.
  std::vector<double> r(size_t(count), 0.0);
  for (int i = 0; i < count; ++i)
    if (!ran || (*ran)[size_t(i)]) r[size_t(i)] = call(i);
  return r;
}

// ---- window functions: the guard, then the window [i - N + 1, i] ----
inline bool Guard(int i, int L) { return i + 1 < L; }

// L decides where results begin: with L = 3, bars 0 and 1 give 0 and bar 2 is the first to be
// worked out. N is read at bar i, and a window reaching before bar 0 gives 0 rather than a shorter
// mean.
inline double Ma(const Arg& x, const Arg& n, int L, int i) {
  if (Guard(i, L)) return 0;
  const int N = Trunc(n(i));
  if (N <= 0 || i - N + 1 < 0) return 0;
  double s = 0;
  for (int k = i - N + 1; k <= i; ++k) s += x(k);
  return s / N;
}

// N = 0 sums from the start, but never from before bar L - 1. With i = 5, N = 4 and L = 4 the
// window would start at 2 and is moved to 3.
inline double Sum(const Arg& x, const Arg& n, int L, int i) {
  if (Guard(i, L)) return 0;
  const int N = Trunc(n(i));
  if (N < 0) return 0;
  int start = N == 0 ? 0 : std::max(i - N + 1, 0);
  if (start < L - 1) start = L - 1;
  double s = 0;
  for (int k = start; k <= i; ++k) s += x(k);
  return s;
}

// Unlike Sum, the window may reach bars before L - 1. A missing value is nonzero and so is
// counted.
inline double Count(const Arg& x, const Arg& n, int L, int i) {
  if (Guard(i, L)) return 0;
  const int N = Trunc(n(i));
  if (N < 0) return 0;
  const int start = N == 0 ? 0 : std::max(i - N + 1, 0);
  double c = 0;
  for (int k = start; k <= i; ++k)
    if (x(k) != 0) c += 1;
  return c;
}

// A reference to before the first bar reads bar 0: i = 2 with N = 5 gives x(0).
inline double Ref(const Arg& x, const Arg& n, int L, int i) {
  if (Guard(i, L)) return 0;
  const int N = Trunc(n(i));
  if (N < 0) return 0;
  return x(std::max(i - N, 0));
}

// HHV: a missing value never wins (as in LLV).
inline double Hhv(const Arg& x, const Arg& n, int L, int i, bool high) {
  if (Guard(i, L)) return 0;
  const int N = Trunc(n(i));
  if (N < 0) return 0;
  const int start = N == 0 ? 0 : std::max(i - N + 1, 0);
  double r = x(start);
  for (int k = start + 1; k <= i; ++k) {
    // M is FLT_MAX and would win as a highest value, hence the explicit tests; for the lowest, v <
    // r already lets a smaller value replace it. A window with nothing but M gives M.
    const double v = x(k);
    if (high ? (v != M && (r == M || v > r)) : v < r) r = v;
  }
  return r;
}

// Strict comparisons keep the earliest of equal extremes: for the highest of 7, 9, 9 the result is
// 1, not 0.
inline double HhvBars(const Arg& x, const Arg& n, int L, int i, bool high) {
  if (Guard(i, L)) return 0;
  const int N = Trunc(n(i));
  if (N < 0) return 0;
  const int start = N == 0 ? 0 : std::max(i - N + 1, 0);
  int best = start;
  for (int k = start + 1; k <= i; ++k) {
    const double v = x(k), r = x(best);
    if (v != M && (r == M || (high ? v > r : v < r))) best = k;
  }
  return i - best;
}

enum Dev { AVEDEV, DEVSQ, VARP, VAR, STDP, STD };
inline double Deviation(Dev kind, const Arg& x, const Arg& n, int L, int i) {
  if (Guard(i, L)) return 0;
  const int N = Trunc(n(i));
  if (N <= 0 || i - N + 1 < 0) return 0;
  // Passing 1 for L opens Ma's guard at once, so the mean covers the same N bars as the loop
  // below.
  const double m = Ma(x, n, 1, i);
  double q = 0;
  for (int k = i - N + 1; k <= i; ++k) q += kind == AVEDEV ? std::fabs(x(k) - m) : (x(k) - m) * (x(k) - m);
  switch (kind) {
    case AVEDEV: return q / N;
    case DEVSQ: return q;
    case VARP: return q / N;
    // N - 1 would be a zero divisor for one bar, so that case gives 0. For 1, 2, 3 the squares sum
    // to 2: VARP is 2/3 and VAR is 1.
    case VAR: return N == 1 ? 0 : q / (N - 1);
    case STDP: return std::sqrt(q / N);
    case STD: return N == 1 ? 0 : std::sqrt(q / (N - 1));
  }
  return 0;
}

// Fits a least-squares line over absolute bar numbers; the forecast is its value one bar past i.
// Values 3, 5, 7 at bars 0 to 2 give ym = 5, slope (19 - 15) / 2 = 2 and forecast 5 + 2 * (3 - 1)
// = 9.
inline double Regression(bool forecast, const Arg& x, const Arg& n, int L, int i) {
  if (Guard(i, L)) return 0;
  const int N = Trunc(n(i));
  if (N <= 0 || i - N + 1 < 0) return 0;
  const int first = i - N + 1;
  const double xm = (first + i) / 2.0;
  double sy = 0, sxx = 0, sxy = 0;
  for (int k = first; k <= i; ++k) {
    sy += x(k);
    sxx += double(k) * double(k);
    sxy += double(k) * x(k);
  }
  const double ym = sy / N;
  double d = sxx - N * (xm * xm);
  // With N = 1 both numerator and d are 0; this makes the slope 0 and the forecast the value
  // itself.
  if (d == 0) d = 1;
  const double slope = (sxy - N * ym * xm) / d;
  return forecast ? ym + slope * (i + 1 - xm) : slope;
}

// ---- recurrences: a cache over the bars and the next bar to fill, filled up to i at each call ----
struct Cache {
  std::vector<double> v;
  // Bars below this are already filled. Where a loop catches up several bars, they take the N of
  // the calling bar.
  int next = 0;
  explicit Cache(int count) : v(size_t(count), 0.0) {}
  double& operator[](int k) { return v[size_t(k)]; }
};

// A period that is not positive gives 0, and the running value goes on from that 0.
inline double Zero(Cache& c, int i) {
  for (; c.next <= i; ++c.next) c[c.next] = 0;
  return 0;
}

// EMA steps as E + (X - E) * alpha with alpha = 2 / (N + 1) worked out once.
inline std::vector<double> Ema(const Arg& x, const Arg& n, int L, int count) {
  Cache c(count);
  return Run(count, [&](int i) {
    if (Guard(i, L)) return 0.0;
    const int N = Trunc(n(i));
    if (N <= 0) return Zero(c, i);
    // The seed is the mean of the N bars from s to L - 1, built as a running sum. With N = L = 3
    // and values 2, 4, 6 it is 12 / 3 = 4, and a following 8 gives 4 + 4 * 0.5 = 6. If N exceeds L
    // the window doesn't fit and the seed is 0. L must be at least 1, or c[k - 1] would reach
    // before bar 0.
    const int s = L - N;
    const double alpha = 2.0 / (N + 1);
    for (; c.next <= i; ++c.next) {
      const int k = c.next;
      if (k < s || (s < 0 && k < L - 1)) continue;
      if (s < 0 && k == L - 1) c[k] = 0;
      else if (k == s) c[k] = x(k);
      else if (k < L) c[k] = c[k - 1] + x(k);
      else c[k] = c[k - 1] + (x(k) - c[k - 1]) * alpha;
      if (k == L - 1 && s >= 0) c[k] = c[k] / N;
    }
    return c[i];
  });
}

// EXPMA: seeded at bar L; the bar before the seed shows a missing value.
inline std::vector<double> Expma(const Arg& x, const Arg& n, int L, int count) {
  Cache c(count);
  return Run(count, [&](int i) {
    if (Guard(i, L)) return 0.0;
    const int N = Trunc(n(i));
    if (N <= 0) return Zero(c, i);
    // With L = 3 and a positive N, bars 0 and 1 give 0, bar 2 gives M, bar 3 gives x(3), and
    // smoothing starts at bar 4.
    if (i == L - 1) return M;
    for (; c.next <= i; ++c.next) {
      const int k = c.next;
      if (k == L) c[k] = x(k);
      else if (k > L) c[k] = c[k - 1] + (x(k) - c[k - 1]) * (2.0 / (N + 1));
    }
    return c[i];
  });
}

// SMA, and MEMA (mema: M = 1 and the seed is the mean of the first N values).
inline std::vector<double> Sma(const Arg& x, const Arg& n, const Arg& m, int L, int count, bool mema) {
  Cache c(count);
  return Run(count, [&](int i) {
    if (Guard(i, L)) return 0.0;
    const int N = Trunc(n(i));
    if (N <= 0) return Zero(c, i);
    const double w = mema ? 1.0 : m(i);
    for (; c.next <= i; ++c.next) {
      const int k = c.next;
      // The guard keeps these earlier M values from being returned. From a seed of 10 with N = 4
      // and w = 1, a following 14 gives (14 + 3 * 10) / 4 = 11. A MEMA with N longer than L seeds
      // with 0.
      if (k < L - 1) c[k] = M;
      else if (k == L - 1) c[k] = mema ? (L - N >= 0 ? Ma(x, n, 1, k) : 0) : x(k);
      else c[k] = (x(k) * w + (N - w) * c[k - 1]) / N;
    }
    return c[i];
  });
}

// DMA seeds at the first X that is not missing.
inline std::vector<double> Dma(const Arg& x, const Arg& a, int count) {
  Cache c(count);
  // Captured by reference, so the seed found in one call holds for the later ones.
  int seed = -1;
  return Run(count, [&](int i) {
    for (; c.next <= i; ++c.next) {
      const int k = c.next;
      if (seed < 0) {
        if (x(k) == M) {
          c[k] = M;
          continue;
        }
        seed = k;
        c[k] = x(k);
        continue;
      }
      double w = a(k);
      // A missing weight, or one of size 1 or more, becomes 0 and the previous value is carried
      // on. From 10 with X = 20, a weight of 0.25 gives 12.5 and a weight of 1 leaves 10.
      if (w == M || std::abs(Trunc(w)) >= 1) w = 0;
      c[k] = (1 - w) * c[k - 1] + w * x(k);
    }
    return c[i];
  });
}

// BACKSET: the cache filled at the first call to the end of the range; bars before L that no signal
// covers show 0.
inline std::vector<double> Backset(const Arg& x, const Arg& n, int L, int count) {
  Cache c(count);
  return Run(count, [&](int i) {
    if (c.next < count) {
      const int N = Trunc(n(i));
      // The scan must run upward: a bar without a signal clears only itself, and a later signal
      // may set it again. With N = 3 a signal at bar 5 sets bars 3 to 5, even those below L. N
      // comes from the first calling bar and serves the whole range.
      for (int k = std::max(0, L); k < count; ++k) {
        if (True(x(k)))
          for (int j = k; j >= std::max(k - N + 1, 0); --j) c[j] = 1;
        else
          c[k] = 0;
      }
      c.next = count;
    }
    return c[i];
  });
}

inline std::vector<double> Winner(const Arg& p, const std::vector<double>& high, const std::vector<double>& low,
                                  const std::vector<double>& vol, double capital, int count) {
  Cache c(count);
  return Run(count, [&](int i) {
    if (capital == 0) return 0.0;
    for (; c.next <= i; ++c.next) {
      const int j = c.next;
      const double price = p(j);
      // The part of bar k's range that lies below the price: 15 in a range of 10 to 20 gives 0.5.
      // A flat bar has no range to divide by, so it counts as 0, 0.5 or 1.
      auto f = [&](int k) {
        const double h = high[size_t(k)], l = low[size_t(k)];
        if (h == l) return price == l ? 0.5 : (price > l ? 1.0 : 0.0);
        if (price <= l) return 0.0;
        if (price >= h) return 1.0;
        return (price - l) / (h - l);
      };
      double w = f(0);
      // The price changes with j, so the whole history is folded again for each bar. With t = 0.2,
      // a w of 0.4 and an f of 0.5 become 0.8 * 0.4 + 0.2 * 0.5 = 0.42.
      for (int k = 1; k <= j; ++k) {
        const double t = vol[size_t(k)] * 130 / capital;
        w = (1 - t) * w + t * f(k);
      }
      c[j] = w;
    }
    return c[i];
  });
}

// COST: bins indices are kept inside the 4000 bins.
inline std::vector<double> Cost(const Arg& p, const std::vector<double>& high, const std::vector<double>& low,
                                const std::vector<double>& vol, double capital, int count) {
  Cache c(count);
  return Run(count, [&](int i) {
    if (capital == 0) return 0.0;
    // The percentage is read at bar 0 alone and must lie strictly between 0 and 100, or the result
    // is 0.
    const double q = p(0) * 0.01;
    if (q <= 0 || q >= 1) return 0.0;
    if (i >= c.next) {
      std::vector<double> bins(4000, 0.0);
      auto bin = [](double v) { return v <= 0 ? 0 : std::min(int(std::min(v, 3999.0)), 3999); };
      double H = 0, Lo = 0, total = 0;
      for (int k = 0; k < count; ++k) {
        const double h = high[size_t(k)], l = low[size_t(k)], v = vol[size_t(k)];
        H = k == 0 ? h : std::max(H, h);
        Lo = k == 0 ? l : std::min(Lo, l);
        const double decay = 1 - v * 100 / capital;
        total = v + total * decay;
        // Bins are 0.01 wide until the highest high reaches 40, then H / 4010. The width is worked
        // out anew at each bar, while volume already stored keeps its bin index.
        const double w = H * 100 >= 4000 ? H / 4010 : 0.01;
        // Older volume shrinks by the factor already applied to total, before this bar's volume is
        // added. At bar 0 the bins are still empty.
        if (k > 0)
          for (int b = bin(Lo / w); b <= bin(H / w); ++b) bins[size_t(b)] *= decay;
        const double range = h == l ? 0.01 : h - l;
        // Each bin touched gets the volume of one bin width: 400 over a range of 0.04 with bins of
        // 0.01 puts 100 in each. A flat bar counts as 0.01 wide.
        for (int b = bin(l / w); b <= bin(h / w); ++b) bins[size_t(b)] += v / (range / w);
        c[k] = M;
        // Walks up from the lowest low until the bins hold more than the share q of the total; the
        // price reached is the result, and M stays if that never happens.
        double sum = 0, price = Lo;
        for (int b = bin(Lo / w); b <= bin(H / w); ++b, price += w) {
          sum += bins[size_t(b)];
          if (sum > total * q) {
            c[k] = price;
            break;
          }
        }
      }
      c.next = count;
    }
    return c[i];
  });
}

// ---- one-bar and two-argument functions ----
inline double SumBars(const Arg& x, const Arg& a, int i) {
  // Counts how many bars back from i are needed to reach the wanted sum: 3, 4, 5 with 8 wanted
  // gives 2. 0 means the whole history falls short.
  const double want = a(i);
  if (x(i) >= want) return 1;
  double s = 0;
  for (int k = i; k >= 0; --k) {
    s += x(k);
    if (s >= want) return i - k + 1;
  }
  return 0;
}

// Counts from the first match to i, both included: a first match at bar 2 gives 4 at bar 5. 0
// means no match yet.
inline double FirstFrom0(const Arg& x, int i, bool missing) {
  for (int k = 0; k <= i; ++k)
    if (missing ? x(k) != M : x(k) != 0) return i - k + 1;
  return 0;
}

// The current bar counts as 1, which leaves 0 to mean that X has not been nonzero so far.
inline double BarsLast(const Arg& x, int i) {
  for (int k = i; k >= 0; --k)
    if (x(k) != 0) return i - k + 1;
  return 0;
}

// FILTER as a filter: a true X is kept unless a kept signal lies in the N bars before it.
inline std::vector<double> Filter(const Arg& x, const Arg& n, int count) {
  std::vector<double> kept(size_t(count), 0.0);
  return Run(count, [&](int i) {
    const int N = std::max(Trunc(n(i)), 0);
    bool keep = True(x(i));
    // Looks at kept signals, not raw ones, so a dropped signal blocks nothing. With N = 2 and X
    // true at bars 0 to 3, bars 0 and 3 are kept.
    for (int k = std::max(i - N, 0); k < i && keep; ++k) keep = kept[size_t(k)] == 0;
    kept[size_t(i)] = keep ? 1 : 0;
    return kept[size_t(i)];
  });
}

// ---- conditions: every call sets next = i + 1; CROSS is 0 after a bar it did not run ----
inline std::vector<double> Cross(const Arg& a, const Arg& b, const Arg& n, bool longCross, int count,
                                 const std::vector<char>* ran) {
  Cache flag(count);
  return Run(
      count,
      [&](int i) {
        // Must be taken before next moves on. A first run at a bar after 0 counts as skipped too.
        const bool skipped = flag.next < i;
        for (int k = std::max(flag.next, 0); k <= i; ++k) flag[k] = b(k) > a(k) ? 1 : 0;
        flag.next = i + 1;
        // The flag means b is above a, so a merely reaching b after being below it is already a
        // cross.
        if (skipped || i == 0 || flag[i]) return 0.0;
        if (!longCross) return flag[i - 1] ? 1.0 : 0.0;
        const int N = Trunc(n(i));
        // LONGCROSS wants b above a on all N bars before i. Near the start the bars that exist are
        // enough, and with N = 0 there is nothing to check.
        for (int k = std::max(i - N, 0); k <= i - 1; ++k)
          if (!(b(k) > a(k))) return 0.0;  // flags of bars the call skipped are read from X
        return 1.0;
      },
      ran);
}

inline double ExistEvery(bool every, const Arg& x, const Arg& n, int i) {
  const int N = Trunc(n(i));
  // N may be at most i + 1, which puts the window's first bar at 0 or later.
  if (N < 1 || N >= i + 2) return 0;
  bool any = false, all = true;
  for (int k = i - N + 1; k <= i; ++k) {
    any = any || True(x(k));
    all = all && True(x(k));
  }
  return (every ? all : any) ? 1 : 0;
}

inline double Last(const Arg& x, const Arg& a, const Arg& b, int i) {
  const int A = Trunc(a(i)), B = Trunc(b(i));
  if (A < 1 || B < 1 || B >= A || A >= i + 2) return 0;
  // The window runs from A - 1 to B - 1 bars back: at bar 10 with A = 5 and B = 2, bars 6 to 9.
  for (int k = i - A + 1; k <= i - B + 1; ++k)
    if (!True(x(k))) return 0;
  return 1;
}

inline double NDay(bool up, const Arg& x, const Arg& n, int i) {
  const int N = Trunc(n(i));
  if (i - N < 0) return 0;
  // N steps compare N + 1 bars, and equal neighbours pass in both directions. The negated tests
  // make a NaN fail.
  for (int k = i - N; k < i; ++k)
    if (up ? !(x(k) <= x(k + 1)) : !(x(k) >= x(k + 1))) return 0;
  return 1;
}

// ---- the zigzag, straight from its steps ----
struct Zig {
  std::vector<double> value;
  // 2 marks a peak, 1 a trough and 0 neither.
  std::vector<int> mark;
};

inline Zig ZigOf(const std::vector<double>& X, double n) {
  const int count = int(X.size());
  Zig z{std::vector<double>(size_t(count), M), std::vector<int>(size_t(count), 0)};
  if (count == 0) return z;
  double p = n * 0.01;
  // p = 1 would make 1 - p a zero divisor, and p = 0 would set no threshold.
  if (p == 0 || p == 1) p = 0.5;
  auto x = [&](int k) { return X[size_t(k)]; };
  auto line = [&](int a, int b) {
    // Callers pass the ends in either order. The end bars take X itself, so rounding cannot shift
    // them and a line of one bar never divides by 0.
    if (a > b) std::swap(a, b);
    for (int j = a; j <= b; ++j)
      z.value[size_t(j)] = j == a ? x(a) : j == b ? x(b) : x(a) + (x(b) - x(a)) * (j - a) / (b - a);
  };
  int hi = 0, lo = 0;
  for (int k = 1; k < count; ++k) {
    if (x(k) > x(hi)) hi = k;
    if (x(k) < x(lo)) lo = k;
  }
  // Starts at the earlier of the highest and lowest bars and works outward both ways. In a flat
  // series both are bar 0, which is marked as a peak.
  const int S = std::min(hi, lo);
  const double v = x(S);
  z.mark[size_t(S)] = S == hi ? 2 : 1;
  z.value[size_t(S)] = v;
  for (int dir : {-1, 1}) {
    int fixed = S, cand = -1;
    bool peak = false;
    const int end = dir < 0 ? 0 : count - 1;
    for (int k = S + dir; dir < 0 ? k >= 0 : k < count; k += dir) {
      if (cand < 0) {
        // Going back, the thresholds divide so that the change is measured from the earlier bar:
        // with p = 0.1 and v = 90, a peak needs x(k) of at least 100, from which 90 is a 10% fall.
        const bool up = dir < 0 ? x(k) >= v / (1 - p) : x(k) >= v * (1 + p);
        const bool down = dir < 0 ? x(k) <= v / (1 + p) : x(k) <= v * (1 - p);
        if (up || down) cand = k, peak = up;
        continue;
      }
      const double c = x(cand);
      const bool moves = peak ? x(k) > c : x(k) < c;
      const bool turns = dir < 0 ? (peak ? x(k) < c / (1 + p) : x(k) > c / (1 - p))
                                 : (peak ? x(k) < c * (1 - p) : x(k) > c * (1 + p));
      // A further extreme moves the candidate; a reversal beyond the threshold confirms it and
      // makes bar k the opposite candidate. Going forward with p = 0.1, a peak candidate of 100 is
      // confirmed by a value below 90.
      if (moves) {
        cand = k;
      } else if (turns) {
        z.mark[size_t(cand)] = peak ? 2 : 1;
        line(cand, fixed);
        fixed = cand;
        cand = k;
        peak = !peak;
      }
    }
    if (fixed == end) continue;
    // The last candidate was never confirmed, so the line bends there but it gets no mark.
    if (cand >= 0) {
      line(cand, fixed);
      line(end, cand);
    } else {
      line(end, fixed);
    }
  }
  return z;
}

inline double ZigPick(const Zig& z, int mark, bool bars, const Arg& m, int i) {
  // The count is read at bar 0 for every i. 1 picks the latest mark at or before i, and too few
  // marks give M, for bars as well as values.
  const int M0 = Trunc(m(0));
  int counted = 0;
  for (int k = i; k >= 0; --k) {
    if (z.mark[size_t(k)] == mark) ++counted;
    if (counted == M0) return bars ? i - k : z.value[size_t(k)];
  }
  return M;
}

}  // namespace ref
