// The zigzag family: one whole series of turning points, rebuilt at every compute.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "formula/functions.h"

namespace {

// Writes the new series over the previous one and remembers the earliest bar that differs. The
// previous marks wait in the high nibble until the walk is over.
struct ZigWriter {
  const double* x;
  double* values;
  uint8_t* marks;
  int changed;

  void Put(int k, double v) {
    if (std::bit_cast<uint64_t>(values[k]) != std::bit_cast<uint64_t>(v)) changed = std::min(changed, k);
    values[k] = v;
  }
  void Mark(int k, uint8_t m) { marks[k] = uint8_t((marks[k] & 0xF0) | m); }
  // The straight line between the X values at bars a < b.
  void Line(int a, int b) {
    const double ya = x[a], yb = x[b];
    Put(a, ya);
    Put(b, yb);
    for (int j = a + 1; j < b; ++j) Put(j, ya + (yb - ya) * (j - a) / (b - a));
  }
};

}  // namespace

int FnZig(const double* x, int count, double n, double* values, uint8_t* marks) {
  if (count <= 0) return std::max(count, 0);
  double p = n * 0.01;
  if (p == 0 || p == 1) p = 0.5;
  for (int k = 0; k < count; ++k) marks[k] = uint8_t(marks[k] << 4);
  ZigWriter w{x, values, marks, count};

  int hi = 0, lo = 0;
  for (int k = 1; k < count; ++k) {
    if (x[k] > x[hi]) hi = k;
    if (x[k] < x[lo]) lo = k;
  }
  const int start = std::min(hi, lo);
  const double v = x[start];
  w.Mark(start, start == hi ? FN_ZIG_PEAK : FN_ZIG_TROUGH);
  w.Put(start, v);

  int fixed = start, cand = -1;
  bool peak = false;
  for (int k = start - 1; k >= 0; --k) {
    if (cand < 0) {
      if (x[k] >= v / (1 - p)) cand = k, peak = true;
      else if (x[k] <= v / (1 + p)) cand = k, peak = false;
      continue;
    }
    const double c = x[cand];
    if (peak ? x[k] > c : x[k] < c) {
      cand = k;
    } else if (peak ? x[k] < c / (1 + p) : x[k] > c / (1 - p)) {
      w.Mark(cand, peak ? FN_ZIG_PEAK : FN_ZIG_TROUGH);
      w.Line(cand, fixed);
      fixed = cand;
      cand = k;
      peak = !peak;
    }
  }
  if (fixed != 0) {
    if (cand >= 0) {
      w.Line(cand, fixed);
      if (cand != 0) w.Line(0, cand);
    } else {
      w.Line(0, fixed);
    }
  }

  fixed = start, cand = -1;
  const int last = count - 1;
  for (int k = start + 1; k <= last; ++k) {
    if (cand < 0) {
      if (x[k] >= v * (1 + p)) cand = k, peak = true;
      else if (x[k] <= v * (1 - p)) cand = k, peak = false;
      continue;
    }
    const double c = x[cand];
    if (peak ? x[k] > c : x[k] < c) {
      cand = k;
    } else if (peak ? x[k] < c * (1 - p) : x[k] > c * (1 + p)) {
      w.Mark(cand, peak ? FN_ZIG_PEAK : FN_ZIG_TROUGH);
      w.Line(fixed, cand);
      fixed = cand;
      cand = k;
      peak = !peak;
    }
  }
  if (fixed != last) {
    if (cand >= 0) {
      w.Line(fixed, cand);
      if (cand != last) w.Line(cand, last);
    } else {
      w.Line(fixed, last);
    }
  }

  for (int k = 0; k < count; ++k) {
    const uint8_t now = marks[k] & 0x0F;
    if ((marks[k] >> 4) != now) w.changed = std::min(w.changed, k);
    marks[k] = now;
  }
  return w.changed;
}

void FnZigPick(const double* values, const uint8_t* marks, uint8_t mark, bool bars, double m, int from,
               int to, double* out) {
  const int M = FnTrunc(m);
  int counted = 0;
  for (int k = 0; k < from; ++k) counted += marks[k] == mark;
  // pos is the bar of mark number ord (1-based, from bar 0); it only moves forward.
  int ord = 0, pos = -1;
  for (int i = from; i < to; ++i) {
    counted += marks[i] == mark;
    int bar = -1;
    if (M == 0) {
      if (marks[i] != mark) bar = i;
    } else if (M > 0 && counted >= M) {
      while (ord < counted - M + 1)
        if (marks[++pos] == mark) ++ord;
      bar = pos;
    }
    out[i] = bar < 0 ? FN_MISSING : (bars ? double(i - bar) : values[bar]);
  }
}
