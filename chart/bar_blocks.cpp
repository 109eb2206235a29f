#include "chart/bar_blocks.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Four of a block's bars side by side.
using Lanes = int32_t __attribute__((vector_size(16)));
static_assert(BarBlocks::kBlock == 8);

}  // namespace

void BarBlocks::Stale(int from) {
  to_ = std::min(to_, std::max(from, 0) / kBlock);
  if (to_ <= from_) from_ = to_ = 0;
}

BarBlocks::Block BarBlocks::Take(const ST_KLine* bars) {
  Block out{};
  int32_t low[kBlock], high[kBlock];
  int colour[kBlock];
  unsigned ofColour[2] = {0, 0};
  out.highest = INT32_MIN;
  out.lowest = INT32_MAX;
  for (int k = 0; k < kBlock; ++k) {
    const ST_KLine& b = bars[k];
    low[k] = b.low;
    high[k] = b.high;
    out.highest = std::max(out.highest, b.high);
    out.lowest = std::min(out.lowest, b.low);
    colour[k] = b.close < b.open ? 1 : 0;
    ofColour[colour[k]] |= 1u << k;
    const int whole = b.low <= b.high && std::min(b.open, b.close) >= b.low && std::max(b.open, b.close) <= b.high;
    out.single |= static_cast<uint8_t>((whole ^ 1) << colour[k]);
  }
  // The bars holding the extremes, as a walk in order finds them: the first and how many.
  unsigned atHighest = 0, atLowest = 0;
  for (int k = 0; k < kBlock; ++k) {
    atHighest |= static_cast<unsigned>(high[k] == out.highest) << k;
    atLowest |= static_cast<unsigned>(low[k] == out.lowest) << k;
  }
  out.highestAt = static_cast<uint8_t>(__builtin_ctz(atHighest));
  out.lowestAt = static_cast<uint8_t>(__builtin_ctz(atLowest));
  out.highestCount = static_cast<uint8_t>(__builtin_popcount(atHighest));
  out.lowestCount = static_cast<uint8_t>(__builtin_popcount(atLowest));
  // Ranges that share a price have rows that share its row: their spans join into the span of the
  // lowest low to the highest high; ranges only a price apart may not. Taken in order of their lows
  // (a tie by bar), a range starts a part of the union when no range before it of its colour reaches
  // its low. Compared all with all, without branches on the prices.
  Lanes lows[2], highs[2], colours[2];
  std::memcpy(lows, low, sizeof lows);
  std::memcpy(highs, high, sizeof highs);
  std::memcpy(colours, colour, sizeof colours);
  const Lanes index[2] = {{0, 1, 2, 3}, {4, 5, 6, 7}};
  unsigned starts = 0;
  for (int i = 0; i < kBlock; ++i) {
    Lanes reaching = {0, 0, 0, 0};
    for (int h = 0; h < 2; ++h) {
      const Lanes before = (lows[h] < low[i]) | ((lows[h] == low[i]) & (index[h] < i));
      reaching |= (colours[h] == colour[i]) & before & (highs[h] >= low[i]);
    }
    starts |= static_cast<unsigned>((reaching[0] | reaching[1] | reaching[2] | reaching[3]) == 0) << i;
  }
  for (int c = 0; c < 2; ++c) {
    out.joined[c][0] = out.joined[c][1] = Range{INT32_MAX, INT32_MIN};
    const unsigned own = starts & ofColour[c];
    if ((out.single & (1 << c)) || own == 0) continue;
    if (__builtin_popcount(own) > 2) {
      out.single |= static_cast<uint8_t>(1 << c);
      continue;
    }
    // The second part, when there is one, holds the ranges from its start's low on.
    const int a = __builtin_ctz(own), z = 31 - __builtin_clz(own);
    const int32_t split = a == z ? INT32_MAX : std::max(low[a], low[z]);
    for (int k = 0; k < kBlock; ++k) {
      // Bars of the other colour leave the parts as they are.
      const bool mine = colour[k] == c;
      Range& part = out.joined[c][low[k] < split ? 0 : 1];
      part.low = std::min(part.low, mine ? low[k] : INT32_MAX);
      part.high = std::max(part.high, mine ? high[k] : INT32_MIN);
    }
  }
  return out;
}

const BarBlocks::Block* BarBlocks::Blocks(const ST_KLine* bars, int firstBlock, int endBlock) {
  if (bars != bars_) {
    bars_ = bars;
    from_ = to_ = 0;
  }
  // The blocks taken stay one run: a request apart from it starts a new one.
  if (from_ >= to_ || to_ < firstBlock || endBlock < from_) {
    from_ = to_ = firstBlock;
    blocks_.clear();
  }
  if (firstBlock < from_) {
    blocks_.insert(blocks_.begin(), static_cast<size_t>(from_ - firstBlock), Block{});
    for (int b = firstBlock; b < from_; ++b) blocks_[static_cast<size_t>(b - firstBlock)] = Take(bars + b * kBlock);
    from_ = firstBlock;
  }
  if (static_cast<size_t>(endBlock - from_) > blocks_.size()) blocks_.resize(static_cast<size_t>(endBlock - from_));
  for (int b = to_; b < endBlock; ++b) blocks_[static_cast<size_t>(b - from_)] = Take(bars + b * kBlock);
  to_ = std::max(to_, endBlock);
  return blocks_.data() + (firstBlock - from_);
}

void BarBlocks::FoldEach(const ST_KLine* bars, int start, int end, Extremes& e) {
  for (int i = start; i < end; ++i) {
    const ST_KLine& b = bars[i];
    if (b.high > e.high) {
      e.high = b.high;
      e.highBar = i;
      e.highCount = 0;
    }
    if (b.high == e.high) ++e.highCount;
    if (b.low < e.low) {
      e.low = b.low;
      e.lowBar = i;
      e.lowCount = 0;
    }
    if (b.low == e.low) ++e.lowCount;
  }
}

BarBlocks::Extremes BarBlocks::Fold(const ST_KLine* bars, int start, int end) {
  Extremes e;
  const int firstBlock = (start + kBlock - 1) / kBlock, endBlock = end / kBlock;
  if (start < 0 || endBlock - firstBlock < 4) {
    FoldEach(bars, start, end, e);
    return e;
  }
  FoldEach(bars, start, firstBlock * kBlock, e);
  const Block* blocks = Blocks(bars, firstBlock, endBlock);
  for (int k = firstBlock; k < endBlock; ++k) {
    const Block& b = blocks[k - firstBlock];
    // A block's first holder comes after every holder in the blocks before it.
    if (b.highest > e.high) {
      e.high = b.highest;
      e.highBar = k * kBlock + b.highestAt;
      e.highCount = 0;
    }
    if (b.highest == e.high) e.highCount += b.highestCount;
    if (b.lowest < e.low) {
      e.low = b.lowest;
      e.lowBar = k * kBlock + b.lowestAt;
      e.lowCount = 0;
    }
    if (b.lowest == e.low) e.lowCount += b.lowestCount;
  }
  FoldEach(bars, endBlock * kBlock, end, e);
  return e;
}
