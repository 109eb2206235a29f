#include "chart/bar_blocks.h"

#include <algorithm>
#include <climits>

namespace {

void FoldBars(const ST_KLine* bars, int start, int end, BarBlocks::Extremes& e) {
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

}  // namespace

void BarBlocks::Stale(int from) {
  to_ = std::min(to_, std::max(from, 0) / kBlock);
  if (to_ <= from_) from_ = to_ = 0;
}

BarBlocks::Block BarBlocks::Take(const ST_KLine* bars) {
  Block out{};
  Range ranges[2][kBlock];
  int counts[2] = {0, 0};
  Extremes all;
  FoldBars(bars, 0, kBlock, all);
  out.highest = all.high;
  out.lowest = all.low;
  out.highestAt = static_cast<uint8_t>(all.highBar);
  out.lowestAt = static_cast<uint8_t>(all.lowBar);
  out.highestCount = static_cast<uint8_t>(all.highCount);
  out.lowestCount = static_cast<uint8_t>(all.lowCount);
  for (int k = 0; k < kBlock; ++k) {
    const ST_KLine& b = bars[k];
    const int c = b.close < b.open ? 1 : 0;
    const bool whole = b.low <= b.high && std::min(b.open, b.close) >= b.low && std::max(b.open, b.close) <= b.high;
    if (!whole) out.single |= static_cast<uint8_t>(1 << c);
    ranges[c][counts[c]++] = Range{b.low, b.high};
  }
  for (int c = 0; c < 2; ++c) {
    out.joined[c][0] = out.joined[c][1] = Range{INT32_MAX, INT32_MIN};
    if (out.single & (1 << c)) continue;
    // Ranges that share a price have rows that share its row: their spans join into the span of
    // the lowest low to the highest high. Ranges only a price apart may not.
    Range* r = ranges[c];
    std::sort(r, r + counts[c], [](const Range& a, const Range& b) { return a.low < b.low; });
    int parts = 0;
    for (int k = 0; k < counts[c]; ++k) {
      if (parts > 0 && r[k].low <= out.joined[c][parts - 1].high) {
        out.joined[c][parts - 1].high = std::max(out.joined[c][parts - 1].high, r[k].high);
        continue;
      }
      if (parts == 2) {
        out.single |= static_cast<uint8_t>(1 << c);
        break;
      }
      out.joined[c][parts++] = r[k];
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

BarBlocks::Extremes BarBlocks::Fold(const ST_KLine* bars, int start, int end) {
  Extremes e;
  const int firstBlock = (start + kBlock - 1) / kBlock, endBlock = end / kBlock;
  if (start < 0 || endBlock - firstBlock < 4) {
    FoldBars(bars, start, end, e);
    return e;
  }
  FoldBars(bars, start, firstBlock * kBlock, e);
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
  FoldBars(bars, endBlock * kBlock, end, e);
  return e;
}
