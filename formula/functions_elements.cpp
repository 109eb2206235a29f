// Element-wise functions: one value per bar from the same bar's arguments.
#include <cmath>

#include "formula/functions.h"
#include "formula/wide_loops.h"

namespace {

// Computes each bar's result from that bar's arguments alone, so any range can be recomputed
// without the bars before it. The math functions and FnPow pass their results through Present,
// which turns NaN and infinities into FN_MISSING. FnMax, FnMin, FnSelect and FnFill store what
// they pick or are given, with no such check.
inline double Present(double v) { return std::isfinite(v) ? v : FN_MISSING; }

template <class F>
KERNEL_LOOP void Each(const double* x, int from, int to, double* out, F f) {
  for (int i = from; i < to; ++i) out[i] = Present(f(x[i]));
}

// f(a at i, b at i) over the bars, one loop for each way the two arguments are given, so that no loop
// asks per bar whether an argument is a column.
template <class F>
KERNEL_LOOP void Each2(FnSeries a, FnSeries b, int from, int to, double* out, F f) {
  // A null col marks an argument that is constant over the bars and is read from value instead.
  const double *x = a.col, *y = b.col, u = a.value, v = b.value;
  if (x && y)
    for (int i = from; i < to; ++i) out[i] = f(x[i], y[i], i);
  else if (x)
    for (int i = from; i < to; ++i) out[i] = f(x[i], v, i);
  else if (y)
    for (int i = from; i < to; ++i) out[i] = f(u, y[i], i);
  else
    for (int i = from; i < to; ++i) out[i] = f(u, v, i);
}

}  // namespace

FORMER_WIDE_LOOPS void FnMathColumn(FnMath f, const double* x, int from, int to, double* out) {
  // There is no default case: a value outside the list leaves out untouched.
  switch (f) {
    case FnMath::SIN: return Each(x, from, to, out, [](double v) { return std::sin(v); });
    case FnMath::COS: return Each(x, from, to, out, [](double v) { return std::cos(v); });
    case FnMath::TAN: return Each(x, from, to, out, [](double v) { return std::tan(v); });
    case FnMath::ASIN: return Each(x, from, to, out, [](double v) { return std::asin(v); });
    case FnMath::ACOS: return Each(x, from, to, out, [](double v) { return std::acos(v); });
    case FnMath::ATAN: return Each(x, from, to, out, [](double v) { return std::atan2(v, 1.0); });
    case FnMath::EXP: return Each(x, from, to, out, [](double v) { return std::exp(v); });
    // The logarithm of 0 is minus infinity and that of a negative number is NaN; Each stores both
    // as FN_MISSING.
    case FnMath::LN: return Each(x, from, to, out, [](double v) { return std::log(v); });
    case FnMath::LOG: return Each(x, from, to, out, [](double v) { return std::log10(v); });
    case FnMath::ABS: return Each(x, from, to, out, [](double v) { return std::fabs(v); });
    case FnMath::SQRT: return Each(x, from, to, out, [](double v) { return std::sqrt(v); });
  }
}

FORMER_WIDE_LOOPS void FnMax(FnSeries a, FnSeries b, int from, int to, double* out) {
  // FN_MISSING is compared like any other number. A NaN on either side makes the test false, so
  // b's value is stored.
  Each2(a, b, from, to, out, [](double x, double y, int) { return x >= y ? x : y; });
}

FORMER_WIDE_LOOPS void FnMin(FnSeries a, FnSeries b, int from, int to, double* out) {
  // Here a NaN on either side leaves a's value, the opposite of FnMax.
  Each2(a, b, from, to, out, [](double x, double y, int) { return x > y ? y : x; });
}

void FnPow(FnSeries a, FnSeries b, int from, int to, double* out) {
  // A negative base with a fractional exponent gives NaN, and 0 to a negative power gives
  // infinity; both become FN_MISSING.
  for (int i = from; i < to; ++i) out[i] = Present(std::pow(a.At(i), b.At(i)));
}

FORMER_WIDE_LOOPS void FnSelect(bool negate, const double* cond, FnSeries a, FnSeries b, int from, int to,
                                double* out) {
  // Only a condition of exactly 1 counts as true: 2 picks b, or a when negate is set.
  Each2(a, b, from, to, out, [&](double x, double y, int i) { return ((cond[i] == 1) != negate) ? x : y; });
}

FORMER_WIDE_LOOPS void FnFill(double v, int from, int to, double* out) {
  for (int i = from; i < to; ++i) out[i] = v;
}
