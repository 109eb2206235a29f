#include "chart/line_extremes.h"

#include <algorithm>
#include <cmath>

#include "pages/draw_graph.h"

void LineExtremes::Stale(int from) {
  to_ = std::min(to_, std::max(from, 0) / kBlock);
  if (to_ <= from_) from_ = to_ = 0;
}

void LineExtremes::TakeBlock(const float* values, int b) {
  // From the infinities, so that a block without values never stands for one.
  float lo = INFINITY;
  highs_[static_cast<size_t>(b)] = FloatSeriesMax(values, b * kBlock, (b + 1) * kBlock, -INFINITY, &lo);
  lows_[static_cast<size_t>(b)] = lo;
}

void LineExtremes::Take(const float* values, int firstBlock, int endBlock) {
  if (values != values_) {
    values_ = values;
    from_ = to_ = 0;
  }
  if (static_cast<size_t>(endBlock) > lows_.size()) {
    lows_.resize(static_cast<size_t>(endBlock));
    highs_.resize(static_cast<size_t>(endBlock));
  }
  // The blocks taken stay one run: a request apart from it starts a new one.
  if (from_ >= to_ || to_ < firstBlock || endBlock < from_) from_ = to_ = firstBlock;
  for (int b = firstBlock; b < from_; ++b) TakeBlock(values, b);
  for (int b = to_; b < endBlock; ++b) TakeBlock(values, b);
  from_ = std::min(from_, firstBlock);
  to_ = std::max(to_, endBlock);
}

float LineExtremes::SeriesMax(const float* values, int start, int end, float initialMax, float* min) {
  const int firstBlock = (start + kBlock - 1) / kBlock, endBlock = end / kBlock;
  // Short ranges, and a range whose extreme is a zero (the sign a fold in order keeps), walk the values.
  if (start < 0 || endBlock - firstBlock < 2) return FloatSeriesMax(values, start, end, initialMax, min);
  Take(values, firstBlock, endBlock);
  float lo = *min;
  float hi = FloatSeriesMax(values, start, firstBlock * kBlock, initialMax, &lo);
  hi = FloatSeriesMax(values, endBlock * kBlock, end, hi, &lo);
  for (int b = firstBlock; b < endBlock; ++b) {
    const float h = highs_[static_cast<size_t>(b)], l = lows_[static_cast<size_t>(b)];
    hi = h > hi ? h : hi;
    lo = l < lo ? l : lo;
  }
  if (hi == 0 || lo == 0) return FloatSeriesMax(values, start, end, initialMax, min);
  *min = lo;
  return hi;
}
