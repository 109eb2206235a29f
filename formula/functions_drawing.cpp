// Drawing records: what a drawing-function line draws at each bar.
#include <algorithm>
#include <cstring>

#include "formula/functions.h"

namespace {

// Zeroes the records of bars from to to - 1, after which the callers fill those at or after first
// whose condition holds, so a bar with nothing to draw keeps an all-zero record. The bound at 0
// stops a reversed range from turning into a huge unsigned size.
void Clear(int from, int to, ST_FormerDrawRec* out) {
  std::memset(static_cast<void*>(out + from), 0, sizeof(ST_FormerDrawRec) * size_t(std::max(to - from, 0)));
}

// Copies the bits unconverted, so a reader must know the type: float from FnStickLine, int32_t
// from FnPartLine.
template <class T>
void PutSecond(ST_FormerDrawRec& r, T v) {
  static_assert(sizeof(T) == sizeof(r.abSecond));
  std::memcpy(r.abSecond, &v, sizeof v);
}

}  // namespace

void FnDrawFlag(const double* cond, FnSeries value, int first, int from, int to, ST_FormerDrawRec* out) {
  Clear(from, to, out);
  for (int i = std::max(first, from); i < to; ++i)
    if (cond[i] == 1) {
      out[i].byFlag = 1;
      out[i].fValue = float(value.At(i));
    }
}

void FnStickLine(const double* cond, FnSeries a, FnSeries b, int first, int from, int to,
                 ST_FormerDrawRec* out) {
  Clear(from, to, out);
  for (int i = std::max(first, from); i < to; ++i)
    if (cond[i] == 1) {
      out[i].byFlag = 0x11;
      out[i].fValue = float(a.At(i));
      PutSecond(out[i], float(b.At(i)));
    }
}

void FnPartLine(FnSeries price, const FnSeries* pairs, int argCount, int first, int from, int to,
                ST_FormerDrawRec* out) {
  Clear(from, to, out);
  // The price takes one argument and each pair two, so argCount 5 gives k = 2.
  const int k = std::min((argCount - 1) / 2, FN_PARTLINE_MAX_PAIRS);
  for (int i = std::max(first, from); i < to; ++i)
    for (int j = 0; j < k; ++j)
      if (FnTrunc(pairs[2 * j].At(i)) != 0) {
        // The first pair with a nonzero condition wins, and its number counted from 1 becomes the
        // flag.
        out[i].byFlag = uint8_t(j + 1);
        out[i].fValue = float(price.At(i));
        PutSecond(out[i], int32_t(FnTrunc(pairs[2 * j + 1].At(i))));
        break;
      }
}
