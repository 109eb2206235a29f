// The chart's bar paths: a live quote applied to the last bar, and day bars folded into weeks and months.
#include "chart/day_fold.h"
#include "chart/live_bar.h"
#include "core/code_tables.h"
#include "sim/bar_generator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

void UseShanghaiTime() {
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
}

const std::vector<SimSection> kFuturesDay = {{540, 615}, {630, 690}, {810, 900}};

// One simulated day of futures quotes, one per trade, through a five-minute chart that keeps its
// last bar as the chart would.
void BM_ApplyTickToBarFutures(benchmark::State& state) {
  UseShanghaiTime();
  CSimBarGenerator gen(11, 3500, 1, true);
  const auto quotes = CSimBarGenerator::QuotesOfTicks(gen.Ticks(20260310, 5000, kFuturesDay));
  ST_CodeRec code{};
  code.market = MKT_SHFE;
  code.attr = 1;
  const int period = static_cast<int>(state.range(0));
  LiveBarContext ctx;
  ctx.period = period;
  ctx.chartFlags = CHART_FLAG_OPEN_INTEREST;
  ST_KLine bar{};
  size_t i = 0;
  for (auto _ : state) {
    if (i == quotes.size()) {
      i = 0;
      bar = {};
      ctx.dayVol = 0;
    }
    ApplyTickToBar(bar, quotes[i++], code, ctx);
    benchmark::DoNotOptimize(bar);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyTickToBarFutures)->Arg(PERIOD_MIN5)->Arg(PERIOD_DAY)->Arg(PERIOD_WEEK)->Arg(PERIOD_MONTH);

// The same for a Shenzhen stock, whose quote carries a trading-minute index.
void BM_ApplyTickToBarStock(benchmark::State& state) {
  UseShanghaiTime();
  static ST_CodeRec table[1] = {};
  table[0].market = 0x21;
  g_pZqCodes = table;
  g_nZqCodes = 1;
  g_szMarketHead.date = 20260310;
  g_szMarketHead.cat[1] = {0, 1, 0, 100, 240, 0, 570, 690, 780, 900};
  CSimBarGenerator gen(12, 1500, 1, false);
  const auto ticks = gen.Ticks(20260310, 5000, {{570, 690}, {780, 900}});
  std::vector<ST_ZqHq> quotes;
  for (const ST_TickRec& t : ticks) {
    ST_ZqHq q{};
    const int32_t minute = static_cast<int32_t>((t.time + 8 * 3600) % 86400 / 60);
    q.SetWord(1, TimeToMinuteIndex(0x21, minute));
    q.SetWord(5, ticks.front().last);
    q.SetWord(6, t.last + 10);
    q.SetWord(7, t.last - 10);
    q.SetWord(8, t.last);
    q.SetWord(9, t.dayVolume * 100);
    q.SetWord(10, t.dayVolume * 15);
    quotes.push_back(q);
  }
  LiveBarContext ctx;
  ctx.period = static_cast<int>(state.range(0));
  ST_KLine bar{};
  size_t i = 0;
  for (auto _ : state) {
    if (i == quotes.size()) {
      i = 0;
      bar = {};
      ctx.dayVol = ctx.dayAmount = 0;
    }
    ApplyTickToBar(bar, quotes[i++], table[0], ctx);
    benchmark::DoNotOptimize(bar);
  }
  state.SetItemsProcessed(state.iterations());
  g_pZqCodes = nullptr;
  g_nZqCodes = 0;
}
BENCHMARK(BM_ApplyTickToBarStock)->Arg(PERIOD_MIN5)->Arg(PERIOD_DAY);

// 5,000 day bars (about twenty years) folded into weeks or months.
void BM_FoldDayBars(benchmark::State& state) {
  UseShanghaiTime();
  CSimBarGenerator gen(13, 2500, 1, true);
  const auto days = gen.DayBars(20060102, 5000);
  const int kind = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto folded = FoldDayBars(days.data(), static_cast<int>(days.size()), kind);
    benchmark::DoNotOptimize(folded.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(days.size()));
}
BENCHMARK(BM_FoldDayBars)->Arg(PERIOD_REQ_WEEK)->Arg(PERIOD_REQ_MONTH)->Unit(benchmark::kMicrosecond);

}  // namespace
