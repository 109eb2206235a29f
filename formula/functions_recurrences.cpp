// Recurrences: each keeps its running value in its own result column, so a recompute from a later
// bar continues from the bar before it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "formula/functions.h"
#include "formula/sar_calc.h"
#include "formula/wide_loops.h"

namespace {

constexpr double M = FN_MISSING;

// One recurrence call once past its seed: the running value, its constants and the bars still to step.
struct Lane {
  const double* x;
  double* out;
  double e;
  double a, b, c;
  int i, end;
  float* line;  // the value line of the call, or null
};

// A value line's stored float: FLT_MAX where the float is not finite.
KERNEL_LOOP float Stored(double v) {
  const float f = float(v);
  return std::isfinite(f) ? f : FLT_MAX;
}

// EMA: E + (X - E) * alpha.
struct EmaStep {
  template <class T>
  KERNEL_LOOP T operator()(T e, T x, T a, T, T) const {
    return e + (x - e) * a;
  }
};
// SMA: (X * M + (N - M) * S) / N.
struct SmaStep {
  template <class T>
  KERNEL_LOOP T operator()(T s, T x, T a, T b, T c) const {
    return (x * a + b * s) / c;
  }
};

constexpr int kMaxLanes = 8;

// K lanes stepped side by side, W to a vector: each lane's value at a bar is one vector lane, so the
// lanes' dependent steps run as one vector step. Lanes past K step zeros and store nothing.
template <int K, int W, class Step>
KERNEL_LOOP void StepLanes(Lane* lanes, int steps, Step step) {
  using Vec = typename Wide<W>::V;
  constexpr int V = (K + W - 1) / W;  // vectors
  double e0[W * V] = {}, a0[W * V] = {}, b0[W * V] = {}, c0[W * V];
  const double* x[W * V];
  double* out[K];
  float* line[K];
  bool lines = false;
  static const double kNone = 0;
  for (int k = 0; k < W * V; ++k) {
    c0[k] = 1;
    x[k] = &kNone;
  }
  for (int k = 0; k < K; ++k) {
    e0[k] = lanes[k].e, a0[k] = lanes[k].a, b0[k] = lanes[k].b, c0[k] = lanes[k].c;
    x[k] = lanes[k].x + lanes[k].i;
    out[k] = lanes[k].out + lanes[k].i;
    line[k] = lanes[k].line ? lanes[k].line + lanes[k].i : nullptr;
    lines = lines || line[k];
  }
  Vec e[V], a[V], b[V], c[V];
  for (int v = 0; v < V; ++v) {
    std::memcpy(&e[v], e0 + W * v, sizeof(Vec));
    std::memcpy(&a[v], a0 + W * v, sizeof(Vec));
    std::memcpy(&b[v], b0 + W * v, sizeof(Vec));
    std::memcpy(&c[v], c0 + W * v, sizeof(Vec));
  }
  // The line stores are taken out of the loop when no lane has one; with them they fill the time the
  // dependent steps leave.
  auto stepping = [&](auto withLines) KERNEL_LAMBDA {
    for (int t = 0; t < steps; ++t) {
      for (int v = 0; v < V; ++v) {
        Vec xv;
        for (int q = 0; q < W; ++q) {
          const int k = W * v + q;
          xv[q] = x[k][k < K ? t : 0];
        }
        e[v] = step(e[v], xv, a[v], b[v], c[v]);
      }
      for (int k = 0; k < K; ++k) out[k][t] = e[k / W][k % W];
      if constexpr (decltype(withLines)::value)
        for (int k = 0; k < K; ++k)
          if (line[k]) line[k][t] = Stored(e[k / W][k % W]);
    }
  };
  if (lines) stepping(std::true_type{});
  else stepping(std::false_type{});
  for (int k = 0; k < K; ++k) {
    lanes[k].e = e[k / W][k % W];
    lanes[k].i += steps;
  }
}

// Steps up to kMaxLanes lanes side by side, W to a vector, until each reaches its end.
template <int W, class Step>
KERNEL_LOOP void RunLanesAt(Lane* lanes, int active, Step step) {
  while (active > 0) {
    int steps = lanes[0].end - lanes[0].i;
    for (int k = 1; k < active; ++k) steps = std::min(steps, lanes[k].end - lanes[k].i);
    switch (active) {
      case 1: StepLanes<1, W>(lanes, steps, step); break;
      case 2: StepLanes<2, W>(lanes, steps, step); break;
      case 3: StepLanes<3, W>(lanes, steps, step); break;
      case 4: StepLanes<4, W>(lanes, steps, step); break;
      case 5: StepLanes<5, W>(lanes, steps, step); break;
      case 6: StepLanes<6, W>(lanes, steps, step); break;
      case 7: StepLanes<7, W>(lanes, steps, step); break;
      default: StepLanes<8, W>(lanes, steps, step); break;
    }
    int kept = 0;
    for (int k = 0; k < active; ++k)
      if (lanes[k].i < lanes[k].end) lanes[kept++] = lanes[k];
    active = kept;
  }
}

template <class Step>
KERNEL_LOOP void RunLanes(Lane* lanes, int active, Step step) {
  if (HasWideVectors()) RunLanesAt<4>(lanes, active, step);
  else RunLanesAt<2>(lanes, active, step);
}

// The bars of one call up to and including its seed bar L - 1 (seed gives its value there); the
// lane continues from the value before the first bar left. False when nothing is left to step.
template <class Seed>
bool Prefix(const double* x, int N, int L, int from, int to, double* out, Seed seed, Lane* lane) {
  L = std::max(L, 1);
  if (N <= 0) {
    std::fill(out + from, out + to, 0.0);
    return false;
  }
  int i = from;
  for (; i < to && i < L - 1; ++i) out[i] = 0;
  if (i >= to) return false;
  if (i == L - 1) out[i] = seed(L - 1), ++i;
  *lane = Lane{x, out, out[i - 1], 0, 0, 0, i, to, nullptr};
  return i < to;
}

// EMA's seed: the mean of the N values ending at L - 1, summed from the first.
double EmaSeed(const double* x, int N, int L) {
  const int s = L - N;
  if (s < 0) return 0;
  double sum = x[s];
  for (int k = s + 1; k <= L - 1; ++k) sum += x[k];
  return sum / N;
}

}  // namespace

FORMER_WIDE_LOOPS void FnEmaBatch(const FnEmaJob* jobs, int count) {
  for (int g = 0; g < count; g += kMaxLanes) {
    Lane lanes[kMaxLanes];
    int active = 0;
    for (int j = g; j < std::min(count, g + kMaxLanes); ++j) {
      const FnEmaJob& job = jobs[j];
      const int N = FnTrunc(job.n);
      const int L = std::max(job.L, 1);
      if (Prefix(job.x, N, L, job.from, job.to, job.out, [&](int) { return EmaSeed(job.x, N, L); }, &lanes[active])) {
        lanes[active].a = 2.0 / (N + 1);
        lanes[active].line = job.line;
        ++active;
      }
    }
    RunLanes(lanes, active, EmaStep{});
  }
}

void FnEma(const double* x, double n, int L, int from, int to, double* out) {
  const FnEmaJob job{x, n, L, from, to, out};
  FnEmaBatch(&job, 1);
}

FORMER_WIDE_LOOPS void FnSmaBatch(const FnSmaJob* jobs, int count) {
  for (int g = 0; g < count; g += kMaxLanes) {
    Lane lanes[kMaxLanes];
    int active = 0;
    for (int j = g; j < std::min(count, g + kMaxLanes); ++j) {
      const FnSmaJob& job = jobs[j];
      const int N = FnTrunc(job.n);
      if (Prefix(job.x, N, job.L, job.from, job.to, job.out, [&](int k) { return job.x[k]; }, &lanes[active])) {
        lanes[active].a = job.m;
        lanes[active].b = N - job.m;
        lanes[active].c = N;
        lanes[active].line = job.line;
        ++active;
      }
    }
    RunLanes(lanes, active, SmaStep{});
  }
}

void FnSma(const double* x, double n, double m, int L, int from, int to, double* out) {
  const FnSmaJob job{x, n, m, L, from, to, out};
  FnSmaBatch(&job, 1);
}

FORMER_WIDE_LOOPS void FnMema(const double* x, double n, int L, int from, int to, double* out) {
  const int N = FnTrunc(n);
  Lane lanes[kMaxLanes];
  Lane& lane = lanes[0];
  auto seed = [&](int k) {
    const int s = k - N + 1;
    double sum = 0;
    if (s >= 0)
      for (int j = s; j <= k; ++j) sum += x[j];
    return s >= 0 ? sum / N : 0.0;
  };
  if (!Prefix(x, N, L, from, to, out, seed, &lane)) return;
  lane.a = 1.0;
  lane.b = N - 1.0;
  lane.c = N;
  RunLanes(lanes, 1, SmaStep{});
}

void FnExpma(const double* x, double n, int L, int from, int to, double* out) {
  const int N = FnTrunc(n);
  L = std::max(L, 1);
  if (N <= 0) {
    std::fill(out + from, out + to, 0.0);
    return;
  }
  const double alpha = 2.0 / (N + 1);
  int i = from;
  for (; i < to && i < L - 1; ++i) out[i] = 0;
  if (i < to && i == L - 1) out[i++] = M;
  if (i < to && i == L) {
    out[i] = x[i];
    ++i;
  }
  if (i >= to) return;
  double e = out[i - 1];
  for (; i < to; ++i) out[i] = e = e + (x[i] - e) * alpha;
}

void FnDma(const double* x, FnSeries a, int from, int to, double* out) {
  int i = from;
  double y = M;
  bool seeded = false;
  if (i > 0 && out[i - 1] != M) {
    y = out[i - 1];
    seeded = true;
  } else if (i > 0) {
    // A missing value before `from` is either the warm-up or, rarely, a running value that happens to
    // equal it: the first present X before `from` tells them apart.
    for (int k = 0; k < i && !seeded; ++k) seeded = x[k] != M;
  }
  for (; i < to; ++i) {
    if (!seeded) {
      if (x[i] == M) {
        out[i] = M;
        continue;
      }
      seeded = true;
      out[i] = y = x[i];
      continue;
    }
    double w = a.At(i);
    if (w == M || std::abs(FnTrunc(w)) >= 1) w = 0;
    out[i] = y = (1 - w) * y + w * x[i];
  }
}

int FnBackset(const double* x, double n, int L, int from, int to, double* out) {
  const int N = FnTrunc(n);
  const int lo = N >= 1 ? std::max(from - N + 1, 0) : from;
  int next = -1;  // the nearest bar at or after k, from L on, where X is true
  int changed = from;
  for (int k = to - 1; k >= lo; --k) {
    if (k >= L && x[k] == 1) next = k;
    const double v = (N >= 1 && next >= 0 && next <= k + N - 1) ? 1 : 0;
    if (k < from && out[k] != v) changed = k;
    out[k] = v;
  }
  return changed;
}

namespace {

// The part of a bar's range below price p.
inline double Below(double p, double high, double low) {
  if (high == low) return p == low ? 0.5 : (p > low ? 1.0 : 0.0);
  if (p <= low) return 0;
  if (p >= high) return 1;
  return (p - low) / (high - low);
}

}  // namespace

void FnWinner(const double* p, const FnBarColumns& bars, double capital, int from, int to, double* out) {
  if (capital == 0) {
    std::fill(out + from, out + to, 0.0);
    return;
  }
  // Eight consecutive bars' series run side by side over the shared bars, each with its own price;
  // lane l holds bar j0 + l's series and is read off when the walk reaches that bar.
  constexpr int K = 8;
  for (int j0 = from; j0 < to; j0 += K) {
    const int m = std::min(K, to - j0);
    double price[K], w[K];
    for (int l = 0; l < K; ++l) {
      price[l] = p[j0 + std::min(l, m - 1)];
      w[l] = Below(price[l], bars.high[0], bars.low[0]);
    }
    if (j0 == 0) out[0] = w[0];
    const int last = j0 + m - 1;
    for (int k = 1; k <= last; ++k) {
      const double t = bars.volume[k] * 130 / capital;
      const double hi = bars.high[k], lo = bars.low[k];
      for (int l = 0; l < K; ++l) w[l] = (1 - t) * w[l] + t * Below(price[l], hi, lo);
      if (k >= j0) out[k] = w[k - j0];
    }
  }
}

namespace {

int Bin(double v) {
  if (!(v > 0)) return 0;
  return int(std::min(v, double(FnCostBins::kBins - 1)));
}

}  // namespace

void FnCost(double p0, const FnBarColumns& bars, double capital, int from, int to, double* out,
            FnCostBins& bins) {
  const double q = p0 * 0.01;
  if (capital == 0 || q <= 0 || q >= 1) {
    std::fill(out + from, out + to, 0.0);
    return;
  }
  // Resume from the distribution after bar from - 1 when the last call kept it, else from bar 0.
  using State = FnCostBins::State;
  State& run = bins.run;
  const bool same = bins.p0 == p0 && bins.capital == capital;
  if (same && from > 0 && bins.kept[1].next == from) run = bins.kept[1];
  else if (same && from > 0 && bins.kept[0].next == from) run = bins.kept[0];
  else run = State{};
  bins.p0 = p0;
  bins.capital = capital;
  bins.kept[0].next = bins.kept[1].next = -1;
  for (int k = run.next; k < to; ++k) {
    if (k == to - 1) bins.kept[0] = run;
    const double high = bars.high[k], low = bars.low[k], vol = bars.volume[k];
    run.high = k == 0 ? high : std::max(run.high, high);
    run.low = k == 0 ? low : std::min(run.low, low);
    const double decay = 1 - vol * 100 / capital;
    run.total = vol + run.total * decay;
    const double w = run.high * 100 >= 4000 ? run.high / 4010 : 0.01;
    const int first = Bin(run.low / w), top = Bin(run.high / w);
    if (k > 0)
      for (int b = first; b <= top; ++b) run.bin[b] *= decay;
    const double share = vol / ((high == low ? 0.01 : high - low) / w);
    for (int b = Bin(low / w), e = Bin(high / w); b <= e; ++b) run.bin[b] += share;
    run.next = k + 1;
    if (k < from) continue;
    const double target = run.total * q;
    double sum = 0, price = run.low, result = M;
    for (int b = first; b <= top; ++b, price += w) {
      sum += run.bin[b];
      if (sum > target) {
        result = price;
        break;
      }
    }
    out[k] = result;
  }
  bins.kept[1] = run;
}

void FnSar(CSarCalc& calc, const ST_KLine* bars, double divisor, int from, int to, double* out) {
  if (from >= to) return;
  calc.Compute(bars, from, to);
  const double d = divisor == 0 ? 1 : divisor;
  for (int i = from; i < to; ++i) {
    const float v = calc.Value(i);
    out[i] = v == FLT_MAX ? M : v / d;
  }
}
