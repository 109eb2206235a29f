#include "chart/line_extremes.h"

#include <algorithm>
#include <cmath>

#include "pages/draw_graph.h"

void LineExtremes::Stale(int from) { taken_ = std::min(taken_, std::max(from, 0) / kBlock); }

void LineExtremes::Take(const float* values, int blocks) {
  if (values != values_) {
    values_ = values;
    taken_ = 0;
  }
  if (blocks <= taken_) return;
  lows_.resize(static_cast<size_t>(std::max<size_t>(lows_.size(), static_cast<size_t>(blocks))));
  highs_.resize(lows_.size());
  for (int b = taken_; b < blocks; ++b) {
    // From the infinities, so that a block without values never stands for one.
    float lo = INFINITY;
    highs_[static_cast<size_t>(b)] = FloatSeriesMax(values, b * kBlock, (b + 1) * kBlock, -INFINITY, &lo);
    lows_[static_cast<size_t>(b)] = lo;
  }
  taken_ = blocks;
}

float LineExtremes::SeriesMax(const float* values, int start, int end, float initialMax, float* min) {
  const int firstBlock = (start + kBlock - 1) / kBlock, endBlock = end / kBlock;
  // Short ranges, and a range whose extreme is a zero (the sign a fold in order keeps), walk the values.
  if (start < 0 || endBlock - firstBlock < 2) return FloatSeriesMax(values, start, end, initialMax, min);
  Take(values, endBlock);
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
