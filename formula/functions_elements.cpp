// Element-wise functions: one value per bar from the same bar's arguments.
#include <cmath>

#include "formula/functions.h"

namespace {

inline double Present(double v) { return std::isfinite(v) ? v : FN_MISSING; }

template <class F>
void Each(const double* x, int from, int to, double* out, F f) {
  for (int i = from; i < to; ++i) out[i] = Present(f(x[i]));
}

}  // namespace

void FnMathColumn(FnMath f, const double* x, int from, int to, double* out) {
  switch (f) {
    case FnMath::SIN: return Each(x, from, to, out, [](double v) { return std::sin(v); });
    case FnMath::COS: return Each(x, from, to, out, [](double v) { return std::cos(v); });
    case FnMath::TAN: return Each(x, from, to, out, [](double v) { return std::tan(v); });
    case FnMath::ASIN: return Each(x, from, to, out, [](double v) { return std::asin(v); });
    case FnMath::ACOS: return Each(x, from, to, out, [](double v) { return std::acos(v); });
    case FnMath::ATAN: return Each(x, from, to, out, [](double v) { return std::atan2(v, 1.0); });
    case FnMath::EXP: return Each(x, from, to, out, [](double v) { return std::exp(v); });
    case FnMath::LN: return Each(x, from, to, out, [](double v) { return std::log(v); });
    case FnMath::LOG: return Each(x, from, to, out, [](double v) { return std::log10(v); });
    case FnMath::ABS: return Each(x, from, to, out, [](double v) { return std::fabs(v); });
    case FnMath::SQRT: return Each(x, from, to, out, [](double v) { return std::sqrt(v); });
  }
}

void FnMax(FnSeries a, FnSeries b, int from, int to, double* out) {
  for (int i = from; i < to; ++i) {
    const double x = a.At(i), y = b.At(i);
    out[i] = x >= y ? x : y;
  }
}

void FnMin(FnSeries a, FnSeries b, int from, int to, double* out) {
  for (int i = from; i < to; ++i) {
    const double x = a.At(i), y = b.At(i);
    out[i] = x > y ? y : x;
  }
}

void FnPow(FnSeries a, FnSeries b, int from, int to, double* out) {
  for (int i = from; i < to; ++i) out[i] = Present(std::pow(a.At(i), b.At(i)));
}

void FnSelect(bool negate, const double* cond, FnSeries a, FnSeries b, int from, int to, double* out) {
  for (int i = from; i < to; ++i) out[i] = ((cond[i] == 1) != negate) ? a.At(i) : b.At(i);
}

void FnFill(double v, int from, int to, double* out) {
  for (int i = from; i < to; ++i) out[i] = v;
}
