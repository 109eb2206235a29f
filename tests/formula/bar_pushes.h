// Bars fed the way a live chart feeds its indicators, for checking incremental computation.
#pragma once

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "sim/bar_generator.h"

// Starts with `initial` seeded day bars, then makes `pushes` pushes: the last bar changes in place
// (a new price and more volume) or the next bar opens. After the start and after each push,
// compute(bars, first changed bar) runs. Returns the bars as they end.
inline std::vector<ST_KLine> FeedPushedBars(uint32_t seed, int initial, int pushes,
                                            const std::function<void(const std::vector<ST_KLine>&, int)>& compute) {
  CSimBarGenerator gen(seed, 20000, 10, true);
  std::vector<ST_KLine> pool = gen.DayBars(20240102, initial + pushes);
  std::vector<ST_KLine> bars(pool.begin(), pool.begin() + initial);
  size_t next = initial;
  std::mt19937 rng(seed);
  compute(bars, 0);
  for (int i = 0; i < pushes; ++i) {
    if (rng() % 3 == 0 && next < pool.size()) {
      bars.push_back(pool[next++]);
    } else {
      ST_KLine& last = bars.back();
      last.close += static_cast<int32_t>(rng() % 41) * 10 - 200;
      last.high = std::max(last.high, last.close);
      last.low = std::min(last.low, last.close);
      last.volume += static_cast<int32_t>(rng() % 500);
    }
    // Now and then a reply replaces a few bars before the last.
    int back = rng() % 10 == 0 ? static_cast<int>(rng() % 5) : 0;
    compute(bars, std::max(0, static_cast<int>(bars.size()) - 1 - back));
  }
  return bars;
}
