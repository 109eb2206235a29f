// The price-alert check that runs after every applied push packet: 500 alerts over stocks and
// futures with live quotes, none of them reaching a bound.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bench/counting_new.h"
#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/init_data.h"
#include "core/price_alerts.h"
#include "core/quote_store.h"
#include "sim/market_model.h"
#include "sim/market_packets.h"

namespace {

// The data of the initial-data packets as read from the cache, so no file is written.
SimPacket FromCache(SimPacket p) {
  int16_t mark = -1;
  std::memcpy(p.data() + 2, &mark, 2);
  return p;
}

// The first 7 bytes of a code record are the market and the six-character code, which is what the
// key needs. The upper bound of 2,000,000,000 still fits a signed 32-bit number and is far beyond
// the simulated prices; fields not set here stay zero.
ST_PredictAlert AlertOn(const ST_CodeRec& rec, int index) {
  ST_PredictAlert a{};
  std::memcpy(&a.key, &rec, 7);
  a.key.index = static_cast<int16_t>(index);
  a.upper = 2000000000;
  return a;
}

void BM_CheckPriceAlerts500(benchmark::State& state) {
  CSimMarket sim(1, 20261218, 1797561000);
  CInitDataHost host;
  CInitData init(&host);
  // Drops tables an earlier benchmark in the same process may have left, so the counts below come
  // from this market.
  FreeInitDataTables();
  SimPacket zq = FromCache(EncodeZqInit(sim)), qh = FromCache(EncodeQhInit(sim));
  init.ProcInitData(zq.data(), zq.size());
  init.ProcInitData(qh.data(), qh.size());
  // Repeated pushes give many codes a quote; the selection below takes just those whose stamp is
  // no longer 0.
  for (int i = 0; i < 64; ++i) {
    SimPacket p = EncodeRandomPush(sim, 120, 80, 8);
    OnPushQuote(p.data(), p.size());
  }
  std::vector<ST_PredictAlert> alerts;
  // Futures fill at most 250 places and stocks the rest: 180 quoted futures leave 320 for stocks.
  for (int i = 0; alerts.size() < 500 && i < g_nQhCodes; ++i)
    if (g_pQhHq[i].stamp != 0 && alerts.size() < 250) alerts.push_back(AlertOn(g_pQhCodes[i], i));
  for (int i = 0; alerts.size() < 500 && i < g_nZqCodes; ++i)
    if (g_pZqHq[i].stamp != 0) alerts.push_back(AlertOn(g_pZqCodes[i], i));
  // If too few codes have quotes, the list is repeated from its start: 400 found means entries 0
  // to 99 are added again. At least one must have been found.
  for (size_t i = 0; alerts.size() < 500; ++i) alerts.push_back(alerts[i]);
  g_bPredictAlertOn = 1;
  SimPacket packet = EncodeRandomPush(sim, 120, 80, 8);
  OnPushQuote(packet.data(), packet.size());
  long fired = 0;
  // Read right before and after the loop, so the allocations of the set-up stay out of the figure.
  long allocations = g_allocations.load();
  for (auto _ : state) {
    // The callback has no captures and reaches the counter through the context pointer; a "fired"
    // above 0 would mean that a bound was reached and the run measured more than the check.
    CheckAlertRecords(alerts, [](void* n, const ST_AlertHit&) { ++*static_cast<long*>(n); }, &fired);
    benchmark::ClobberMemory();
  }
  allocations = g_allocations.load() - allocations;
  state.SetItemsProcessed(state.iterations() * 500);
  state.counters["fired"] = static_cast<double>(fired);
  state.counters["allocs_per_check"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  // The switch and the tables are global, so they are put back for the benchmarks that follow.
  g_bPredictAlertOn = 0;
  FreeInitDataTables();
}
BENCHMARK(BM_CheckPriceAlerts500);

}  // namespace
