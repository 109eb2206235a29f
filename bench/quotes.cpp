// Pushed-quote packets applied to the live quote store beside a plain copy of the same packets, and
// the initial data of a whole market.
#include <benchmark/benchmark.h>

#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bench/counting_new.h"
#include "core/code_search_rows.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/init_data.h"
#include "platform/afx/bytes.h"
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

void LoadMarket(CInitData& init, const CSimMarket& sim) {
  SimPacket zq = FromCache(EncodeZqInit(sim)), qh = FromCache(EncodeQhInit(sim));
  init.ProcInitData(zq.data(), zq.size());
  init.ProcInitData(qh.data(), qh.size());
}

struct PushRig {
  CSimMarket sim{1, 20261218, 1797561000};
  CInitDataHost host;
  CInitData init{&host};
  std::vector<SimPacket> packets;
  PushRig() {
    FreeInitDataTables();
    LoadMarket(init, sim);
    for (int i = 0; i < 256; ++i) packets.push_back(EncodeRandomPush(sim, 120, 80, 8));
  }
  ~PushRig() { FreeInitDataTables(); }
};

// The floor any decoder of these packets stands on: each entry's 8-byte head read and one int32 per
// carried mask bit copied into its record (and a full stock entry's order blocks), with none of the
// checks, marks, splits or tallies. The ratio of BM_PushQuote200 to this loop is the figure to watch.
void ReferenceApply(const uint8_t* p) {
  int nStocks = LoadLE<int16_t>(p + 2), nFutures = LoadLE<int16_t>(p + 4);
  const uint8_t* e = p + 6;
  for (int i = 0; i < nStocks + nFutures; ++i) {
    bool stock = i < nStocks;
    uint8_t flags = e[0];
    int16_t index = LoadLE<int16_t>(e + 2);
    uint32_t mask = LoadLE<uint32_t>(e + 4);
    uint8_t* rec = stock ? reinterpret_cast<uint8_t*>(e[1] < 0x20 ? &g_pZqHq[index] : &g_pZqHqSz[index])
                         : reinterpret_cast<uint8_t*>(&g_pQhHq[index]);
    if (stock) mask &= (flags & PUSH_FULL) ? 0xBFFFFFFEu : 0x87FFFFFEu;
    const uint8_t* v = e + 8;
    for (; mask != 0; mask &= mask - 1, v += 4) std::memcpy(rec + 4 + 4 * (std::countr_zero(mask) % 30), v, 4);
    if (stock && (flags & PUSH_FULL)) {
      if (flags & PUSH_SELL_BLOCK) std::memcpy(rec + 124, v, 10), v += 10;
      if (flags & PUSH_BUY_BLOCK) std::memcpy(rec + 134, v, 10), v += 10;
    }
    e = v;
  }
}

void BM_PushReference200(benchmark::State& state) {
  PushRig rig;
  size_t next = 0;
  for (auto _ : state) {
    ReferenceApply(rig.packets[next++ & 255].data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_PushReference200);

void BM_PushQuote200(benchmark::State& state) {
  PushRig rig;
  size_t next = 0;
  long allocations = g_allocations.load();
  for (auto _ : state) {
    const SimPacket& p = rig.packets[next++ & 255];
    benchmark::DoNotOptimize(OnPushQuote(p.data(), p.size()));
  }
  allocations = g_allocations.load() - allocations;
  state.SetItemsProcessed(state.iterations() * 200);
  state.counters["allocs_per_entry"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations() * 200));
}
BENCHMARK(BM_PushQuote200);

// A contract update naming every contract, as a re-login re-applies a changed futures table; each
// contract rewrites its code-search row. Arg: further rows (wizard rows and the like) ahead of them.
void BM_QhUpdateEveryContract(benchmark::State& state) {
  CSimMarket sim(1, 20261218, 1797561000);
  CInitDataHost host;
  CInitData init(&host);
  FreeInitDataTables();
  for (int64_t i = 0; i < state.range(0); ++i) {
    ST_CodeSearchRow row{};
    row.key = 0x30000000 + static_cast<int32_t>(i);
    g_codeSearchRows.Append(row);
  }
  LoadMarket(init, sim);
  std::vector<int> every(sim.Contracts().size());
  for (size_t i = 0; i < every.size(); ++i) every[i] = static_cast<int>(i);
  SimPacket update = EncodeQhUpdate(sim, every, sim.DataTime() + 1);
  for (auto _ : state) init.ProcInitData(update.data(), update.size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(every.size()));
  state.counters["rows"] = static_cast<double>(g_codeSearchRows.Rows().size());
  state.counters["ns_per_contract"] = benchmark::Counter(
      static_cast<double>(state.iterations() * every.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  FreeInitDataTables();
}
BENCHMARK(BM_QhUpdateEveryContract)->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);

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
