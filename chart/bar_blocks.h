// The price ranges of each block of a chart's bars, rising and falling bars apart, and its extremes,
// kept beside the bars so that a pixel column of many one-pixel candles reads a range or two a block
// and the range of many shown bars a pair a block.
#pragma once

#include <cstdint>
#include <vector>

#include "chart/bar_records.h"

class BarBlocks {
 public:
  static constexpr int kBlock = 8;
  // Prices from low to high; low above high: none.
  struct Range {
    int32_t low, high;
  };
  // Colour 0 holds the rising bars (close at or above open), 1 the falling ones.
  struct Block {
    // The union of the ranges (low to high) of the block's bars of each colour, at most two apart,
    // the lower one first.
    Range joined[2][2];
    // The highest high and the lowest low of all its bars, the first bar holding each and how many do.
    int32_t highest, lowest;
    uint8_t highestAt, lowestAt, highestCount, lowestCount;
    // Bit c: the bars of colour c must be drawn one by one, as one is damaged (a price outside its
    // low and high) or their ranges make more than two apart.
    uint8_t single;
  };
  // The highest high and the lowest low of a run of bars, the first bar holding each (-1 none) and
  // how many bars hold it.
  struct Extremes {
    int32_t high = INT32_MIN, low = INT32_MAX;
    int highBar = -1, lowBar = -1, highCount = 0, lowCount = 0;
  };

  // The blocks [firstBlock, endBlock) of bars, the first at the pointer: block k holds bars
  // [k * kBlock, (k + 1) * kBlock) of the array. Blocks not yet taken, or taken of another array,
  // are taken from bars first.
  const Block* Blocks(const ST_KLine* bars, int firstBlock, int endBlock);
  // The extremes of bars [start, end), the blocks inside read in place of their bars.
  Extremes Fold(const ST_KLine* bars, int start, int end);
  // Bars [start, end) folded into e one by one, as Fold does at a run's ends.
  static void FoldEach(const ST_KLine* bars, int start, int end, Extremes& e);
  // The bars from `from` on changed: the blocks holding them are taken again when next read.
  void Stale(int from);

 private:
  static Block Take(const ST_KLine* bars);

  const ST_KLine* bars_ = nullptr;  // the array the blocks were taken of
  int from_ = 0, to_ = 0;           // the run of blocks taken
  std::vector<Block> blocks_;       // from block from_ on, so that only the blocks read are held
};
static_assert(sizeof(BarBlocks::Block) == 48);
