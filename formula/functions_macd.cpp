// MACD's three statements in one loop over the bars: the running values of its three EMAs stay in
// registers and only the lines' floats are stored.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "formula/functions.h"
#include "formula/wide_loops.h"

namespace {

constexpr double M = FN_MISSING;

// A value line's stored float: FLT_MAX where the float is not finite.
KERNEL_LOOP float Stored(double v) {
  const float f = float(v);
  return std::isfinite(f) ? f : FLT_MAX;
}

// One EMA call: its running value after bar i from the value after bar i - 1 and its input at i.
// Before the seed bar L - 1 the value is the sum of the inputs from the seed window's first bar
// s = L - N (0 before s, and everywhere when the window reaches before bar 0); at L - 1 it is that
// sum over N.
struct Call {
  int N, L;
  double alpha;
  KERNEL_LOOP double Step(double e, double v, int i) const {
    if (i >= L) return e + (v - e) * alpha;
    const int s = L - N;
    if (s < 0 || i < s) return 0;
    const double sum = i == s ? v : e + v;
    return i == L - 1 ? sum / N : sum;
  }
  // What the call gives at bar i: 0 before its seed bar.
  KERNEL_LOOP double Given(double e, int i) const { return i + 1 < L ? 0 : e; }
};

using V2 = double __attribute__((vector_size(16)));
using V4 = double __attribute__((vector_size(32)));
using L4 = int64_t __attribute__((vector_size(32)));
using F4 = float __attribute__((vector_size(16)));

constexpr V4 kMissing{M, M, M, M};
// The doubles whose float is finite are those below the midpoint of FLT_MAX and 2^128 in magnitude.
constexpr double kFloatEnd = 0x1.ffffffp127;
// The first two calls' values below 2^100 in magnitude make DIF's floats finite and never missing;
// with DEA's call's values below it too, DEA's and MACD's floats are finite and MACD's operands and
// difference never missing while |K| <= 2^20: four bars of them take the steps without the checks.
constexpr double kPlain = 0x1p100;
constexpr double kPlainFactor = 0x1p20;

KERNEL_LOOP V4 Magnitude(V4 v) {
  L4 bits;
  std::memcpy(&bits, &v, sizeof bits);
  bits &= L4{INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX};
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Stored() of four values, FLT_MAX also where `none` is set.
KERNEL_LOOP F4 StoredOr(V4 v, L4 none) {
  const L4 finite = Magnitude(v) < V4{kFloatEnd, kFloatEnd, kFloatEnd, kFloatEnd};
  return __builtin_convertvector((finite & ~none) ? v : kMissing, F4);
}

KERNEL_LOOP bool All(L4 m) { return (m[0] & m[1] & m[2] & m[3]) != 0; }

}  // namespace

FORMER_WIDE_LOOPS void FnMacd(const FnMacdCalls& c, const double* x, const double* y, int from, int to,
                              FnMacdState* state, float* dif, float* dea, float* macd, FnMacdState* tail) {
  const Call A{c.n[0], c.L[0], 2.0 / (c.n[0] + 1)}, B{c.n[1], c.L[1], 2.0 / (c.n[1] + 1)},
      C{c.n[2], c.L[2], 2.0 / (c.n[2] + 1)};
  const double k = c.k;
  double ea = state->e[0], eb = state->e[1], ec = state->e[2];
  // One bar with each rule as it stands: a call in its seed window, a line not yet begun, a missing
  // operand, a float that is not finite.
  auto exact = [&](int i) KERNEL_LAMBDA {
    ea = A.Step(ea, x[i], i);
    eb = B.Step(eb, y[i], i);
    float fd = FLT_MAX;
    if (i >= c.first[0]) {
      const double p = A.Given(ea, i), q = B.Given(eb, i);
      fd = Stored(p == M || q == M ? M : p - q);
    }
    dif[i] = fd;
    ec = C.Step(ec, double(fd), i);
    const float fe = i >= c.first[1] ? Stored(C.Given(ec, i)) : FLT_MAX;
    dea[i] = fe;
    float fm = FLT_MAX;
    if (i >= c.first[2]) {
      const double v = fd, w = fe;
      const double t = v == M || w == M ? M : v - w;
      fm = Stored(t == M || k == M ? M : t * k);
    }
    macd[i] = fm;
  };
  int steady = std::max(std::max(c.L[0], c.L[1]), c.L[2]);
  for (int f : c.first) steady = std::max(steady, f);
  if (k == M) steady = to;
  // The running values after each of the last bars are kept for a later run from one of them.
  const int keep = tail ? std::max(from, to - FN_MACD_TAIL) : to;
  int i = from;
  for (; i < std::min(steady, keep); ++i) exact(i);

  // Past the warm-ups, four bars at a time: the calls on X and Y step as the two lanes of a vector,
  // DIF's floats of the four bars follow as a vector, then DEA's call steps over them and DEA's and
  // MACD's floats follow. DEA's call runs eight bars behind the other two, interleaved with them, so
  // that its chain of dependent steps overlaps theirs and the vector work of earlier bars.
  constexpr int kAhead = 8;
  if (keep - i >= kAhead + 4) {
    const V2 alpha{A.alpha, B.alpha};
    // Past this bound the checks are kept.
    const double plainBound = std::fabs(k) <= kPlainFactor ? kPlain : 0;
    const V4 plainEnd{plainBound, plainBound, plainBound, plainBound};
    V2 ab{ea, eb};
    // The first two calls over bars [b, b + 4): their values there in pa and pb.
    auto first2 = [&](int b, V4& pa, V4& pb) KERNEL_LAMBDA {
      V4 p, q;
      for (int j = 0; j < 4; ++j) {
        ab = ab + (V2{x[b + j], y[b + j]} - ab) * alpha;
        p[j] = ab[0];
        q[j] = ab[1];
      }
      pa = p;
      pb = q;
    };
    // DEA's call over four bars whose DIF floats are v: its values there.
    auto third = [&](V4 v) KERNEL_LAMBDA {
      V4 r;
      for (int j = 0; j < 4; ++j) {
        ec = ec + (v[j] - ec) * C.alpha;
        r[j] = ec;
      }
      return r;
    };
    // Both at once, DEA's call kAhead bars behind.
    auto all3 = [&](int b, V4 v, V4& pa, V4& pb) KERNEL_LAMBDA {
      V4 p, q, r;
      for (int j = 0; j < 4; ++j) {
        ab = ab + (V2{x[b + j], y[b + j]} - ab) * alpha;
        p[j] = ab[0];
        q[j] = ab[1];
        ec = ec + (v[j] - ec) * C.alpha;
        r[j] = ec;
      }
      pa = p;
      pb = q;
      return r;
    };
    // DIF's floats at bars [b, b + 4), read again as doubles.
    auto difs = [&](int b, V4 pa, V4 pb, bool plain) KERNEL_LAMBDA {
      const F4 fd = plain ? __builtin_convertvector(pa - pb, F4)
                          : StoredOr(pa - pb, (pa == kMissing) | (pb == kMissing));
      std::memcpy(dif + b, &fd, sizeof fd);
      return __builtin_convertvector(fd, V4);
    };
    // DEA's and MACD's floats at bars [b, b + 4), DIF's there being v and DEA's call's values pc.
    auto deas = [&](int b, V4 v, V4 pc, bool plain) KERNEL_LAMBDA {
      const F4 fe = plain ? __builtin_convertvector(pc, F4) : StoredOr(pc, L4{});
      std::memcpy(dea + b, &fe, sizeof fe);
      const V4 w = __builtin_convertvector(fe, V4);
      const V4 t = v - w;
      const F4 fm = plain ? __builtin_convertvector(t * k, F4)
                          : StoredOr(t * k, (v == kMissing) | (w == kMissing) | (t == kMissing));
      std::memcpy(macd + b, &fm, sizeof fm);
    };
    // DIF's floats of the two next four bars as doubles, and whether the first two calls' values
    // there were under the bound.
    V4 pa, pb;
    first2(i, pa, pb);
    V4 v0 = difs(i, pa, pb, false);
    first2(i + 4, pa, pb);
    V4 v1 = difs(i + 4, pa, pb, false);
    bool plain0 = false, plain1 = false;
    for (; i + kAhead + 4 <= keep; i += 4) {
      const V4 pc = all3(i + kAhead, v0, pa, pb);
      const bool plain = All((Magnitude(pa) < plainEnd) & (Magnitude(pb) < plainEnd) & (Magnitude(pc) < plainEnd));
      deas(i, v0, pc, plain && plain0);
      v0 = v1;
      plain0 = plain1;
      v1 = difs(i + kAhead, pa, pb, plain);
      plain1 = plain;
    }
    deas(i, v0, third(v0), false);
    deas(i + 4, v1, third(v1), false);
    i += kAhead;
    ea = ab[0];
    eb = ab[1];
  }
  for (; i < to; ++i) {
    exact(i);
    if (i >= keep) tail[i % FN_MACD_TAIL] = FnMacdState{{ea, eb, ec}};
  }
  *state = FnMacdState{{ea, eb, ec}};
}
