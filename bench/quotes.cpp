// Pushed-quote packets applied to the live quote store, and the initial data of a whole market.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/init_data.h"
#include "core/quote_store.h"
#include "sim/market_model.h"
#include "sim/market_packets.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

// Counts every allocation, so the figure shows that applying a push allocates nothing. gcc cannot
// see that this pair replaces the global one and warns about malloc'ed memory reaching delete.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// The data of the initial-data packets as read from the cache, so no file is written.
SimPacket FromCache(SimPacket p) {
  int16_t mark = -1;
  std::memcpy(p.data() + 2, &mark, 2);
  return p;
}

void LoadMarket(CInitData& init, const CSimMarket& sim) {
  SimPacket zq = FromCache(EncodeZqInit(sim)), qh = FromCache(EncodeQhInit(sim));
  init.ProcInitData(zq.data(), zq.size());
  init.ProcInitData(qh.data(), qh.size());
}

void BM_PushQuote200(benchmark::State& state) {
  CSimMarket sim(1, 20261218, 1797561000);
  CInitDataHost host;
  CInitData init(&host);
  FreeInitDataTables();
  LoadMarket(init, sim);
  std::vector<SimPacket> packets;
  for (int i = 0; i < 256; ++i) packets.push_back(EncodeRandomPush(sim, 120, 80, 8));
  size_t next = 0;
  long allocations = g_allocations.load();
  for (auto _ : state) {
    const SimPacket& p = packets[next++ & 255];
    benchmark::DoNotOptimize(OnPushQuote(p.data(), p.size()));
  }
  allocations = g_allocations.load() - allocations;
  state.SetItemsProcessed(state.iterations() * 200);
  state.counters["allocs_per_entry"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations() * 200));
  FreeInitDataTables();
}
BENCHMARK(BM_PushQuote200);

void BM_ProcInitDataFullMarket(benchmark::State& state) {
  CSimMarket sim(1, 20261218, 1797561000);
  SimPacket zq = FromCache(EncodeZqInit(sim)), qh = FromCache(EncodeQhInit(sim));
  CInitDataHost host;
  for (auto _ : state) {
    state.PauseTiming();
    FreeInitDataTables();
    CInitData init(&host);
    state.ResumeTiming();
    init.ProcInitData(zq.data(), zq.size());
    init.ProcInitData(qh.data(), qh.size());
  }
  state.counters["stocks"] = static_cast<double>(sim.Stocks().size());
  state.counters["contracts"] = static_cast<double>(sim.Contracts().size());
  FreeInitDataTables();
}
BENCHMARK(BM_ProcInitDataFullMarket)->Unit(benchmark::kMillisecond);

}  // namespace
