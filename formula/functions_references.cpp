// Functions that look back for a bar: their result column tells where the last search ended.
#include <algorithm>

#include "formula/functions.h"

namespace {

// Counts bars back to a match, the current bar counting as 1, which leaves 0 to mean that none was
// found. Apart from FnSumBars, the functions resume from results stored before from, so those must
// already be in out.
constexpr double M = FN_MISSING;

// BARSCOUNT and BARSSINCE: i - k + 1 for the first bar k from 0 that passes, 0 before it.
template <class Pass>
void SinceFirst(const double* x, int from, int to, double* out, Pass pass) {
  int first = -1;
  int k = 0;
  if (from > 0) {
    // Turns the stored count back into a bar: from = 10 with out[9] = 4 gives bar 6. A stored 0
    // means no earlier bar passed, so the search starts at from.
    if (out[from - 1] > 0) first = from - 1 - int(out[from - 1]) + 1;
    k = from;
  }
  for (int i = from; i < to; ++i) {
    if (first < 0)
      for (; k <= i; ++k)
        if (pass(x[k])) {
          first = k;
          break;
        }
    out[i] = first >= 0 ? i - first + 1 : 0;
  }
}

}  // namespace

void FnBarsCount(const double* x, int from, int to, double* out) {
  SinceFirst(x, from, to, out, [](double v) { return v != M; });
}

void FnBarsSince(const double* x, int from, int to, double* out) {
  SinceFirst(x, from, to, out, [](double v) { return v != 0; });
}

void FnBarsLast(const double* x, int from, int to, double* out) {
  int last = from > 0 && out[from - 1] > 0 ? from - 1 - int(out[from - 1]) + 1 : -1;
  for (int i = from; i < to; ++i) {
    if (x[i] != 0) last = i;
    out[i] = last >= 0 ? i - last + 1 : 0;
  }
}

void FnSumBars(const double* x, FnSeries a, int from, int to, double* out) {
  for (int i = from; i < to; ++i) {
    const double want = a.At(i);
    double r = 0, s = 0;
    // Values 3, 4, 5 with 8 wanted give 2 at the last bar, since 5 + 4 reaches it. Falling short
    // at bar 0 leaves 0.
    for (int k = i; k >= 0; --k) {
      s += x[k];
      if (s >= want) {
        r = i - k + 1;
        break;
      }
    }
    out[i] = r;
  }
}

void FnFilter(const double* x, double n, int from, int to, double* out) {
  const int N = std::max(FnTrunc(n), 0);
  int kept = -1;
  // A kept bar more than N before from can no longer suppress anything, so the search stops there.
  for (int k = from - 1; k >= 0 && k >= from - N; --k)
    if (out[k] == 1) {
      kept = k;
      break;
    }
  for (int i = from; i < to; ++i) {
    // With N = 3 and bar 10 kept, bars 11 to 13 are dropped and 14 may pass; dropped bars do not
    // extend the wait.
    const bool keep = x[i] == 1 && (kept < 0 || kept < i - N);
    if (keep) kept = i;
    out[i] = keep ? 1 : 0;
  }
}
