// The trend pages' hot paths on the simulator's side: a 1-minute reply of six days for a stock and
// for a night futures contract under the market clock, and a named day's trend.
#include "chart/bar_calendar.h"
#include "sim/chart_service.h"
#include "sim/market_hours.h"
#include "sim/market_model.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

struct Clocked {
  Clocked() : market(1, 20261218, 1797556200), chart(1) {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    const time_t now = std::time(nullptr);
    const int64_t start = MarketClockStart(600, now);
    market = CSimMarket(1, TradingDateAt(start), static_cast<int32_t>(start));
    market.UseMarketClock(start - now);
    chart.SeedToday(market);
  }
  CSimMarket market;
  CSimChartService chart;
};

std::vector<uint8_t> Request(uint16_t type, const uint8_t key[7], int16_t count) {
  std::vector<uint8_t> r(kSimDayTrendRequestSize, 0);
  std::memcpy(r.data(), &type, 2);
  std::memcpy(r.data() + 10, &count, 2);
  std::memcpy(r.data() + 12, key, 7);
  return r;
}

void Key(const Clocked& c, bool futures, uint8_t key[7]) {
  if (!futures) {
    key[0] = c.market.Stocks()[1000].market;
    std::memcpy(key + 1, c.market.Stocks()[1000].code, 6);
    return;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(c.market.Contracts().size()); ++i) {
    if (std::memcmp(c.market.Contracts()[static_cast<size_t>(i)].code, "117", 3) != 0) continue;
    key[0] = c.market.Contracts()[static_cast<size_t>(i)].type;
    std::memcpy(key + 1, &i, 4);
    return;
  }
}

// range(0): 0 stock (6 x 240 minutes), 1 copper with its night (6 x 465).
void BM_SimSixDayMinuteReply(benchmark::State& state) {
  Clocked c;
  const bool futures = state.range(0) != 0;
  uint8_t key[7] = {};
  Key(c, futures, key);
  const auto request = Request(futures ? 0x8913 : 0x0913, key, static_cast<int16_t>(-6 * (futures ? 465 : 240)));
  int client = 0;
  for (auto _ : state) {
    auto replies = c.chart.Answer(c.market, ++client, request.data(), request.size());
    benchmark::DoNotOptimize(replies);
  }
}
BENCHMARK(BM_SimSixDayMinuteReply)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SimDayTrendReply(benchmark::State& state) {
  Clocked c;
  uint8_t key[7] = {};
  Key(c, false, key);
  auto request = Request(kSimDayTrendRequest, key, 2);
  const std::vector<ST_KLine> days = c.chart.DayHistory(c.market, false, 1000);
  const int32_t day = BarDayAt(days[days.size() - 3].time, kSimExchangeUtcOffset).day;
  const CivilDate d = CivilFromDay(day);
  const int32_t date = d.year * 10000 + d.month * 100 + d.mday;
  std::memcpy(request.data() + 19, &date, 4);
  for (auto _ : state) {
    auto replies = c.chart.Answer(c.market, 1, request.data(), request.size());
    benchmark::DoNotOptimize(replies);
  }
}
BENCHMARK(BM_SimDayTrendReply)->Unit(benchmark::kMillisecond);

}  // namespace
