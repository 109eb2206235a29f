// Condition functions: flags of X (or of B above A) read on every bar of their window.
#include <algorithm>

#include "formula/functions.h"

namespace {

// Gives each bar from from to to - 1 a 1 or 0, worked out afresh from the input columns and never
// from earlier results. Window tests pass a bar range and a predicate to All, which stops at the
// first failure and accepts an empty range.
inline bool True(double v) { return v == 1; }
inline bool Ran(const uint8_t* ran, int k) { return !ran || ran[k]; }

// Every bar of [first, last] passes.
template <class Pass>
bool All(int first, int last, Pass pass) {
  for (int k = first; k <= last; ++k)
    if (!pass(k)) return false;
  return true;
}

}  // namespace

// The earlier bar needs B strictly above A, while equality at the current bar already counts as
// crossed.
void FnCross(const double* a, const double* b, const uint8_t* ran, int from, int to, double* out) {
  for (int i = from; i < to; ++i)
    out[i] = (i > 0 && Ran(ran, i - 1) && b[i - 1] > a[i - 1] && !(b[i] > a[i])) ? 1 : 0;
}

void FnLongCross(const double* a, const double* b, FnSeries n, const uint8_t* ran, int from, int to,
                 double* out) {
  auto below = [&](int k) { return b[k] > a[k]; };
  for (int i = from; i < to; ++i) {
    const int N = FnTrunc(n.At(i));
    // N = 3 at bar 10 needs B above A on bars 7 to 9; the window is cut at bar 0.
    out[i] = (i > 0 && Ran(ran, i - 1) && !below(i) && All(std::max(i - N, 0), i - 1, below)) ? 1 : 0;
  }
}

void FnExist(const double* x, FnSeries n, int from, int to, double* out) {
  for (int i = from; i < to; ++i) {
    const int N = FnTrunc(n.At(i));
    // Some bar passes exactly when not all fail. N = i + 1 still fits, starting at bar 0.
    out[i] = (N >= 1 && N < i + 2 && !All(i - N + 1, i, [&](int k) { return !True(x[k]); })) ? 1 : 0;
  }
}

void FnEvery(const double* x, FnSeries n, int from, int to, double* out) {
  for (int i = from; i < to; ++i) {
    const int N = FnTrunc(n.At(i));
    out[i] = (N >= 1 && N < i + 2 && All(i - N + 1, i, [&](int k) { return True(x[k]); })) ? 1 : 0;
  }
}

void FnLast(const double* x, FnSeries a, FnSeries b, int from, int to, double* out) {
  for (int i = from; i < to; ++i) {
    const int A = FnTrunc(a.At(i)), B = FnTrunc(b.At(i));
    // A = 5 and B = 2 at bar 10 read bars 6 to 9.
    const bool ok = A >= 1 && B >= 1 && B < A && A < i + 2;
    out[i] = (ok && All(i - A + 1, i - B + 1, [&](int k) { return True(x[k]); })) ? 1 : 0;
  }
}

void FnUpNDay(const double* x, FnSeries n, int from, int to, double* out) {
  for (int i = from; i < to; ++i) {
    const int N = FnTrunc(n.At(i));
    // N = 3 at bar 10 compares three neighbouring pairs over bars 7 to 10; equal values pass.
    out[i] = (i - N >= 0 && All(i - N, i - 1, [&](int k) { return x[k] <= x[k + 1]; })) ? 1 : 0;
  }
}

void FnDownNDay(const double* x, FnSeries n, int from, int to, double* out) {
  for (int i = from; i < to; ++i) {
    const int N = FnTrunc(n.At(i));
    out[i] = (i - N >= 0 && All(i - N, i - 1, [&](int k) { return x[k] >= x[k + 1]; })) ? 1 : 0;
  }
}
