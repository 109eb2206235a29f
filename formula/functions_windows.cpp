// Window functions: each bar's window is folded oldest first, as the bar-by-bar evaluation folds it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "formula/functions.h"
#include "formula/wide_loops.h"

int FnTrunc(double v) {
  if (!(v == v)) return 0;
  return int(std::trunc(std::clamp(v, -1e9, 1e9)));
}

namespace {

constexpr double M = FN_MISSING;
constexpr int kBlock = 256;

// f.template operator()<W>() at the width this CPU runs best.
template <class F>
KERNEL_LOOP void AtBestWidth(F f) {
  if (HasWideVectors()) f.template operator()<4>();
  else f.template operator()<2>();
}
template <class V>
KERNEL_LOOP V Load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V>
KERNEL_LOOP void Store(double* p, V v) {
  std::memcpy(p, &v, sizeof v);
}
// The deviation of one value, |d| or d * d, and a window sum's finish: s / N, or s itself (n 0).
struct AbsOf {
  template <class V>
  KERNEL_LOOP V operator()(V d) const {
    typedef int64_t I __attribute__((vector_size(sizeof(V))));
    return V(I(d) & INT64_MAX);
  }
};
struct SquareOf {
  template <class V>
  KERNEL_LOOP V operator()(V d) const {
    return d * d;
  }
};
struct MeanOf {
  double n;
  template <class V>
  KERNEL_LOOP V operator()(V s) const {
    return n ? s / n : s;
  }
};

// Highest value that is not missing; a missing value never wins. Written without branches so that
// the loops across bars vectorise. Both folds keep the earlier of equal values, so over values that
// are not NaN each is associative, with the missing value as its identity.
struct HigherOf {
  template <class T>
  T operator()(T r, T v) const {
    T t = v > r ? v : r;
    t = r == M ? v : t;
    return v == M ? r : t;
  }
};
struct LowerOf {
  template <class T>
  T operator()(T r, T v) const {
    return v < r ? v : r;
  }
};

// Bars that the warm-up guard or a bad window leaves at 0 are written by the callers; this runs the
// bars [lo, hi) whose whole window [i - N + 1, i] lies inside the bars. The bars are the inner loop,
// so it vectorises across bars while each window keeps its own order of operations.
template <class Fold, class Done>
KERNEL_LOOP void FoldWindows(const double* x, int N, int lo, int hi, double init, Fold fold, Done done) {
  double acc[kBlock];
  for (int b = lo; b < hi; b += kBlock) {
    const int m = std::min(kBlock, hi - b);
    for (int t = 0; t < m; ++t) acc[t] = init;
    const double* base = x + (b - N + 1);
    int j = 0;
    // Four window values per pass keep the accumulator in a register; the order per bar is the same.
    for (; j + 4 <= N; j += 4) {
      const double *c0 = base + j, *c1 = c0 + 1, *c2 = c0 + 2, *c3 = c0 + 3;
      for (int t = 0; t < m; ++t) acc[t] = fold(fold(fold(fold(acc[t], c0[t]), c1[t]), c2[t]), c3[t]);
    }
    for (; j < N; ++j) {
      const double* col = base + j;
      for (int t = 0; t < m; ++t) acc[t] = fold(acc[t], col[t]);
    }
    done(b, m, acc);
  }
}

// g(sum) of each bar's window [i - N + 1, i], summed oldest first from 0, into out over bars [lo, hi)
// whose windows lie inside the bars; g takes a sum or a vector. Tiles of six vectors of bars keep their
// sums in registers across the window (enough independent adds to fill the adders), then single bars,
// with the same operations.
template <int W, class G>
KERNEL_LOOP void SumWindows(const double* x, int N, int lo, int hi, double* out, G g) {
  using V = typename Wide<W>::V;
  constexpr int kTile = 6 * W;
  int i = lo;
  for (; i + kTile <= hi; i += kTile) {
    const double* base = x + (i - N + 1);
    V s0 = {}, s1 = {}, s2 = {}, s3 = {}, s4 = {}, s5 = {};
    for (const double* p = base; p < base + N; ++p) {
      s0 += Load<V>(p), s1 += Load<V>(p + W), s2 += Load<V>(p + 2 * W), s3 += Load<V>(p + 3 * W);
      s4 += Load<V>(p + 4 * W), s5 += Load<V>(p + 5 * W);
    }
    Store(out + i, g(s0)), Store(out + i + W, g(s1)), Store(out + i + 2 * W, g(s2)), Store(out + i + 3 * W, g(s3));
    Store(out + i + 4 * W, g(s4)), Store(out + i + 5 * W, g(s5));
  }
  for (; i < hi; ++i) {
    const double* base = x + (i - N + 1);
    double s = 0;
    for (int j = 0; j < N; ++j) s += base[j];
    out[i] = g(s);
  }
}

// The statistics' two passes over each bar's window [i - N + 1, i] for bars [lo, hi) whose windows lie
// inside the bars: the mean (sum oldest first, then / N), then q = sum of f(X - mean) oldest first.
// done(bar, count, means, qs) receives runs of bars. Tiles of four vectors of bars keep their sums in
// registers across the window, then single bars, with the same operations.
template <int W, class F, class Done>
KERNEL_LOOP void DevWindows(const double* x, int N, int lo, int hi, F f, Done done) {
  using V = typename Wide<W>::V;
  constexpr int kTile = 4 * W;
  int i = lo;
  for (; i + kTile <= hi; i += kTile) {
    const double* base = x + (i - N + 1);
    V s0 = {}, s1 = {}, s2 = {}, s3 = {};
    for (const double* p = base; p < base + N; ++p) {
      s0 += Load<V>(p), s1 += Load<V>(p + W), s2 += Load<V>(p + 2 * W), s3 += Load<V>(p + 3 * W);
    }
    const V d = V{} + double(N);
    const V m0 = s0 / d, m1 = s1 / d, m2 = s2 / d, m3 = s3 / d;
    s0 = s1 = s2 = s3 = V{};
    for (const double* p = base; p < base + N; ++p) {
      s0 += f(Load<V>(p) - m0), s1 += f(Load<V>(p + W) - m1), s2 += f(Load<V>(p + 2 * W) - m2);
      s3 += f(Load<V>(p + 3 * W) - m3);
    }
    double means[kTile], qs[kTile];
    Store(means, m0), Store(means + W, m1), Store(means + 2 * W, m2), Store(means + 3 * W, m3);
    Store(qs, s0), Store(qs + W, s1), Store(qs + 2 * W, s2), Store(qs + 3 * W, s3);
    done(i, kTile, means, qs);
  }
  for (; i < hi; ++i) {
    const double* base = x + (i - N + 1);
    double s = 0;
    for (int j = 0; j < N; ++j) s += base[j];
    const double mu = s / N;
    V q = {};
    for (int j = 0; j < N; ++j) q += f(V{base[j] - mu});
    const double q0 = q[0];
    done(i, 1, &mu, &q0);
  }
}

// The first bar at or after `from` from which a constant window N lies inside the bars and past the
// guard; bars before it go through the per-bar rule.
int WholeWindowStart(int N, int L, int from) { return std::max({from, L - 1, N - 1, 0}); }

double SumAt(const double* x, int first, int i) {
  double s = 0;
  for (int k = first; k <= i; ++k) s += x[k];
  return s;
}

// MA and the statistics: 0 below the guard, for N <= 0, and for a window before bar 0.
bool MeanWindow(FnSeries n, int L, int i, int* N) {
  if (i + 1 < L) return false;
  *N = FnTrunc(n.At(i));
  return *N > 0 && i - *N + 1 >= 0;
}

double MaAt(const double* x, int N, int i) { return SumAt(x, i - N + 1, i) / N; }

KERNEL_LOOP double DevFinish(FnDev kind, double q, int N) {
  switch (kind) {
    case FnDev::DEVSQ: return q;
    case FnDev::VARP: return q / N;
    case FnDev::VAR: return N > 1 ? q / (N - 1) : 0;
    case FnDev::STDP: return std::sqrt(q / N);
    case FnDev::STD: return N > 1 ? std::sqrt(q / (N - 1)) : 0;
    case FnDev::AVEDEV: return q / N;
  }
  return 0;
}

double DevAt(FnDev kind, const double* x, int N, int i) {
  const double mean = SumAt(x, i - N + 1, i) / N;
  double q = 0;
  for (int k = i - N + 1; k <= i; ++k) {
    const double d = x[k] - mean;
    q += kind == FnDev::AVEDEV ? std::fabs(d) : d * d;
  }
  return DevFinish(kind, q, N);
}

// SUM, COUNT, HHV, LLV and their bars: N = 0 is the whole history, otherwise the window is cut at bar 0.
int HistoryStart(int N, int i) { return N == 0 ? 0 : std::max(i - N + 1, 0); }

template <class Fold>
double FoldAt(const double* x, int first, int i, Fold fold) {
  double r = M;
  for (int k = first; k <= i; ++k) r = fold(r, x[k]);
  return r;
}

// The bar of the best value, earliest on ties, missing values skipped; the first bar when none.
template <class Better>
int BestBarAt(const double* x, int first, int i, Better better) {
  int best = first;
  double r = M;
  for (int k = first; k <= i; ++k)
    if (x[k] != M && (r == M || better(x[k], r))) r = x[best = k];
  return best;
}

// W stretches of bars side by side as the lanes of a vector: r[l] holds W values of stretch l, and
// after the transpose r[k] holds value k of each stretch (and back).
template <int W>
KERNEL_LOOP void Transpose(typename Wide<W>::V* r) {
  if constexpr (W == 2) {
    const auto a = r[0], b = r[1];
    r[0] = __builtin_shufflevector(a, b, 0, 2);
    r[1] = __builtin_shufflevector(a, b, 1, 3);
  } else {
    const auto t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 2, 6), t1 = __builtin_shufflevector(r[0], r[1], 1, 5, 3, 7);
    const auto t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 2, 6), t3 = __builtin_shufflevector(r[2], r[3], 1, 5, 3, 7);
    r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
  }
}

// Input positions per lane in one tile of BlockWindows: two columns of this many vectors.
constexpr int kTileSpan = 640;
// The widest window BlockWindows takes: a tile then still gives each lane twice its window in bars.
constexpr int kBlockWindowMax = kTileSpan / 3;

// HHV and LLV of a constant window 2 <= N <= kBlockWindowMax over bars [lo, hi) whose windows lie inside
// the bars, each bar in O(1): the bars are cut into blocks of N; a window is the tail of one block
// (its suffix fold) followed by the head of the next (its prefix fold), and one fold joins the two.
// The folds are associative, and each keeps the earlier value of a tie, so this gives the bits of the
// fold oldest first. A NaN breaks the associativity: a tile that holds one is folded window by window.
// W stretches of bars run side by side as vector lanes. Returns the bar from which the rest (fewer
// than W * W bars) is left to FoldWindows.
template <int W, class Fold>
KERNEL_LOOP int BlockWindows(const double* x, int N, int lo, int hi, double* out, Fold fold) {
  using V = typename Wide<W>::V;
  using I = typename Wide<W>::I;
  V in[kTileSpan], joined[kTileSpan];
  const V missing = V{} + M;
  int b = lo;
  while (true) {
    // W lanes of len bars each; lane l's windows read the span from its first bar minus N - 1.
    const int len = std::min(kTileSpan - (N - 1), (hi - b) / W) / W * W;
    if (len < W) return b;
    const int span = len + N - 1;
    const double* rows[W];
    for (int l = 0; l < W; ++l) rows[l] = x + (b + l * len - N + 1);
    // The lanes' values, each first folded into a missing value as the window fold starts.
    I nan = {};
    int t = 0;
    for (; t + W <= span; t += W) {
      V r[W];
      for (int l = 0; l < W; ++l) r[l] = Load<V>(rows[l] + t);
      Transpose<W>(r);
      for (int k = 0; k < W; ++k) {
        nan |= r[k] != r[k];
        in[t + k] = fold(missing, r[k]);
      }
    }
    for (; t < span; ++t) {
      V r;
      for (int l = 0; l < W; ++l) r[l] = rows[l][t];
      nan |= r != r;
      in[t] = fold(missing, r);
    }
    bool clean = true;
    for (int l = 0; l < W; ++l) clean &= nan[l] == 0;
    if (!clean) {
      FoldWindows(x, N, b, b + W * len, M, fold, [&](int at, int m, const double* acc) {
        std::copy(acc, acc + m, out + at);
      });
      b += W * len;
      continue;
    }
    // The suffix folds of each block, then the prefix folds joined to the suffix at each window's start.
    for (int s = 0; s < span; s += N) {
      const int e = std::min(s + N, span);
      V r = in[e - 1];
      joined[e - 1] = r;
      for (int k = e - 2; k >= s; --k) joined[k] = r = fold(in[k], r);
    }
    for (int s = 0; s < span; s += N) {
      const int e = std::min(s + N, span);
      V r = in[s];
      for (int k = s; k < e; ++k) {
        if (k > s) r = fold(r, in[k]);
        if (k >= N - 1) joined[k - N + 1] = fold(joined[k - N + 1], r);
      }
    }
    for (int k = 0; k < len; k += W) {
      V r[W];
      for (int l = 0; l < W; ++l) r[l] = joined[k + l];
      Transpose<W>(r);
      for (int l = 0; l < W; ++l) Store(out + b + l * len + k, r[l]);
    }
    b += W * len;
  }
}

// HHV and LLV: per bar through the rule, a constant whole-history window as a running fold (cache),
// and a constant window through BlockWindows, the bars it leaves through FoldWindows.
template <class Fold>
KERNEL_LOOP void Extreme(const double* x, FnSeries n, int L, int from, int to, double* out, Fold fold) {
  const int N = FnTrunc(n.value);
  auto perBar = [&](int i) {
    if (i + 1 < L) return 0.0;
    const int w = FnTrunc(n.At(i));
    return w < 0 ? 0.0 : FoldAt(x, HistoryStart(w, i), i, fold);
  };
  if (n.col || N < 0) {
    for (int i = from; i < to; ++i) out[i] = perBar(i);
    return;
  }
  int i = from;
  for (; i < to && i + 1 < L; ++i) out[i] = 0;
  if (N == 0) {
    if (i < to) {
      out[i] = (i > 0 && i >= L) ? fold(out[i - 1], x[i]) : FoldAt(x, 0, i, fold);
      for (++i; i < to; ++i) out[i] = fold(out[i - 1], x[i]);
    }
    return;
  }
  const int lo = std::min(WholeWindowStart(N, L, i), to);
  for (; i < lo; ++i) out[i] = perBar(i);
  if (N >= 2 && N <= kBlockWindowMax)
    AtBestWidth([&]<int W>() KERNEL_LAMBDA { i = BlockWindows<W>(x, N, i, to, out, fold); });
  FoldWindows(x, N, i, to, M, fold, [&](int b, int m, const double* acc) {
    std::copy(acc, acc + m, out + b);
  });
}

// The bars [lo, hi) of a constant window N inside the bars, many bars at a time: each keeps its best
// value and the window offset of it, replaced only by a strictly better one (the earliest wins ties).
template <class Better>
KERNEL_LOOP void BestBarWindows(const double* x, int N, int lo, int hi, double* out, Better better) {
  double best[kBlock], at[kBlock];
  for (int b = lo; b < hi; b += kBlock) {
    const int m = std::min(kBlock, hi - b);
    const double* base = x + (b - N + 1);
    for (int t = 0; t < m; ++t) best[t] = M, at[t] = 0;
    for (int j = 0; j < N; ++j) {
      const double* col = base + j;
      const double off = j;
      for (int t = 0; t < m; ++t) {
        const double v = col[t], r = best[t];
        const bool take = (v != M) & ((r == M) | better(v, r));
        best[t] = take ? v : r;
        at[t] = take ? off : at[t];
      }
    }
    for (int t = 0; t < m; ++t) out[b + t] = (N - 1) - at[t];
  }
}

template <class Better>
KERNEL_LOOP void ExtremeBars(const double* x, FnSeries n, int L, int from, int to, double* out, Better better) {
  const bool running = !n.col && FnTrunc(n.value) == 0;
  int stop = to;
  if (!n.col && FnTrunc(n.value) > 0) stop = std::min(WholeWindowStart(FnTrunc(n.value), L, from), to);
  for (int i = from; i < stop; ++i) {
    if (i + 1 < L) {
      out[i] = 0;
      continue;
    }
    const int N = FnTrunc(n.At(i));
    if (N < 0) {
      out[i] = 0;
    } else if (running && i > 0 && i >= L) {
      int best = (i - 1) - int(out[i - 1]);
      const double r = x[best];
      if (x[i] != M && (r == M || better(x[i], r))) best = i;
      out[i] = i - best;
    } else {
      out[i] = i - BestBarAt(x, HistoryStart(N, i), i, better);
    }
  }
  if (stop < to) BestBarWindows(x, FnTrunc(n.value), stop, to, out, better);
}

}  // namespace

FORMER_WIDE_LOOPS void FnMa(const double* x, FnSeries n, int L, int from, int to, double* out) {
  const int N = FnTrunc(n.value);
  int i = from;
  const int lo = (n.col || N <= 0) ? to : std::min(WholeWindowStart(N, L, from), to);
  for (; i < lo; ++i) {
    int w;
    out[i] = MeanWindow(n, L, i, &w) ? MaAt(x, w, i) : 0;
  }
  AtBestWidth([&]<int W>() KERNEL_LAMBDA { SumWindows<W>(x, N, lo, to, out, MeanOf{double(N)}); });
}

FORMER_WIDE_LOOPS void FnSum(const double* x, FnSeries n, int L, int from, int to, double* out) {
  const int first = std::max(L - 1, 0);
  auto perBar = [&](int i) {
    if (i + 1 < L) return 0.0;
    const int N = FnTrunc(n.At(i));
    if (N < 0) return 0.0;
    return SumAt(x, std::max(HistoryStart(N, i), first), i);
  };
  const int N = FnTrunc(n.value);
  if (n.col || N < 0) {
    for (int i = from; i < to; ++i) out[i] = perBar(i);
    return;
  }
  int i = from;
  for (; i < to && i + 1 < L; ++i) out[i] = 0;
  if (N == 0) {
    double s = i > first ? out[i - 1] : 0.0;
    for (; i < to; ++i) out[i] = s += x[i];
    return;
  }
  // From lo on every window starts at i - N + 1 >= L - 1, so the L - 1 rule no longer cuts it.
  const int lo = std::min(WholeWindowStart(N, L + N - 1, i), to);
  for (; i < lo; ++i) out[i] = perBar(i);
  AtBestWidth([&]<int W>() KERNEL_LAMBDA { SumWindows<W>(x, N, lo, to, out, MeanOf{0}); });
}

void FnCount(const double* x, FnSeries n, int L, int from, int to, double* out) {
  const int N = FnTrunc(n.value);
  // A count is exact, so a constant window slides: each bar adds its flag and drops the one N back.
  const bool slides = !n.col && N >= 0;
  int c = 0, at = -1;  // c counts the window of bar `at`
  for (int i = from; i < to; ++i) {
    if (i + 1 < L) {
      out[i] = 0;
      continue;
    }
    const int w = slides ? N : FnTrunc(n.At(i));
    if (w < 0) {
      out[i] = 0;
      continue;
    }
    if (slides && at == i - 1) {
      c += x[i] != 0;
      if (w > 0 && i - w >= 0) c -= x[i - w] != 0;
    } else {
      c = 0;
      for (int k = HistoryStart(w, i); k <= i; ++k) c += x[k] != 0;
    }
    at = i;
    out[i] = c;
  }
}

FORMER_WIDE_LOOPS void FnRef(const double* x, FnSeries n, int L, int from, int to, double* out) {
  // A constant distance copies the column N bars back from the first bar past the guard and bar N.
  const int N = FnTrunc(n.value);
  const int lo = (n.col || N < 0) ? to : std::min(std::max({from, L - 1, N}), to);
  for (int i = from; i < lo; ++i) {
    const int w = i + 1 < L ? -1 : FnTrunc(n.At(i));
    out[i] = w < 0 ? 0 : x[std::max(i - w, 0)];
  }
  if (lo < to) std::copy(x + (lo - N), x + (to - N), out + lo);
}

FORMER_WIDE_LOOPS void FnHhv(const double* x, FnSeries n, int L, int from, int to, double* out) {
  Extreme(x, n, L, from, to, out, HigherOf{});
}

FORMER_WIDE_LOOPS void FnLlv(const double* x, FnSeries n, int L, int from, int to, double* out) {
  Extreme(x, n, L, from, to, out, LowerOf{});
}

FORMER_WIDE_LOOPS void FnHhvBars(const double* x, FnSeries n, int L, int from, int to, double* out) {
  ExtremeBars(x, n, L, from, to, out, [](double v, double r) { return v > r; });
}

FORMER_WIDE_LOOPS void FnLlvBars(const double* x, FnSeries n, int L, int from, int to, double* out) {
  ExtremeBars(x, n, L, from, to, out, [](double v, double r) { return v < r; });
}

namespace {

// One statistic over the windows that lie inside the bars; the kind is a constant here so that each
// bar's finish inlines into the loop.
template <FnDev K>
KERNEL_LOOP void DevWindowsOf(const double* x, int N, int lo, int hi, double* out, double* mean) {
  auto finish = [&](int at, int count, const double* mu, const double* q) {
    for (int k = 0; k < count; ++k) out[at + k] = DevFinish(K, q[k], N);
    if (mean) std::copy(mu, mu + count, mean + at);
  };
  AtBestWidth([&]<int W>() KERNEL_LAMBDA {
    if constexpr (K == FnDev::AVEDEV) DevWindows<W>(x, N, lo, hi, AbsOf{}, finish);
    else DevWindows<W>(x, N, lo, hi, SquareOf{}, finish);
  });
}

}  // namespace

FORMER_WIDE_LOOPS void FnDeviation(FnDev kind, const double* x, FnSeries n, int L, int from, int to, double* out, double* mean) {
  const int N = FnTrunc(n.value);
  int i = from;
  const int lo = (n.col || N <= 0) ? to : std::min(WholeWindowStart(N, L, from), to);
  for (; i < lo; ++i) {
    int w;
    const bool ok = MeanWindow(n, L, i, &w);
    out[i] = ok ? DevAt(kind, x, w, i) : 0;
    if (mean) mean[i] = ok ? MaAt(x, w, i) : 0;
  }
  switch (kind) {
    case FnDev::AVEDEV: DevWindowsOf<FnDev::AVEDEV>(x, N, i, to, out, mean); break;
    case FnDev::DEVSQ: DevWindowsOf<FnDev::DEVSQ>(x, N, i, to, out, mean); break;
    case FnDev::VARP: DevWindowsOf<FnDev::VARP>(x, N, i, to, out, mean); break;
    case FnDev::VAR: DevWindowsOf<FnDev::VAR>(x, N, i, to, out, mean); break;
    case FnDev::STDP: DevWindowsOf<FnDev::STDP>(x, N, i, to, out, mean); break;
    case FnDev::STD: DevWindowsOf<FnDev::STD>(x, N, i, to, out, mean); break;
  }
}

namespace {

// The least-squares line of one bar's window from its sums, and its value wanted.
double RegressionOf(bool forecast, int N, int i, double sy, double sxx, double sxy) {
  const int first = i - N + 1;
  const double xm = (first + i) / 2.0;
  const double ym = sy / N;
  double d = sxx - N * (xm * xm);
  if (d == 0) d = 1;
  const double slope = (sxy - N * ym * xm) / d;
  return forecast ? ym + slope * (i + 1 - xm) : slope;
}

}  // namespace

FORMER_WIDE_LOOPS void FnRegression(bool forecast, const double* x, FnSeries n, int L, int from, int to, double* out) {
  const int N = FnTrunc(n.value);
  const int lo = (n.col || N <= 0) ? to : std::min(WholeWindowStart(N, L, from), to);
  for (int i = from; i < lo; ++i) {
    int w;
    if (!MeanWindow(n, L, i, &w)) {
      out[i] = 0;
      continue;
    }
    double sy = 0, sxx = 0, sxy = 0;
    for (int k = i - w + 1; k <= i; ++k) {
      sy += x[k];
      sxx += double(k) * double(k);
      sxy += double(k) * x[k];
    }
    out[i] = RegressionOf(forecast, w, i, sy, sxx, sxy);
  }
  // The three sums of many bars at a time, each window oldest first.
  double sy[kBlock], sxx[kBlock], sxy[kBlock];
  for (int b = lo; b < to; b += kBlock) {
    const int m = std::min(kBlock, to - b);
    for (int t = 0; t < m; ++t) sy[t] = sxx[t] = sxy[t] = 0;
    for (int j = 0; j < N; ++j) {
      const int k0 = b - N + 1 + j;
      const double* col = x + k0;
      for (int t = 0; t < m; ++t) {
        const double k = double(k0 + t);
        sy[t] += col[t];
        sxx[t] += k * k;
        sxy[t] += k * col[t];
      }
    }
    for (int t = 0; t < m; ++t) out[b + t] = RegressionOf(forecast, N, b + t, sy[t], sxx[t], sxy[t]);
  }
}
