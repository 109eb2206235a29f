// The lowest and highest value of each block of a line's bars, kept beside the line so that the
// value range over many shown bars reads one pair a block instead of every value.
#pragma once

#include <cstdint>
#include <vector>

class LineExtremes {
 public:
  static constexpr int kBlock = 64;

  // What FloatSeriesMax(values, start, end, initialMax, min) answers, bit for bit. The blocks it
  // needs that are not yet taken, or were taken of another array, are taken from values first.
  float SeriesMax(const float* values, int start, int end, float initialMax, float* min);
  // The values from bar `from` on changed: the blocks holding them are taken again when next read.
  void Stale(int from);

 private:
  void Take(const float* values, int firstBlock, int endBlock);
  void TakeBlock(const float* values, int b);

  const float* values_ = nullptr;  // the array the blocks were taken of
  int from_ = 0, to_ = 0;          // the run of blocks taken
  // Per block, over the values that are values (below FLT_MAX); the infinities for a block of none.
  std::vector<float> lows_, highs_;
};
