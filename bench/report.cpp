// The quote report: a local sort of 5,000 rows and the reading of a 5,000-key ranking reply, over
// the simulated market loaded through the initial-data processing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/code_tables.h"
#include "core/init_data.h"
#include "core/quote_columns.h"
#include "core/quote_store.h"
#include "market/report_sort.h"
#include "market/report_wire.h"
#include "platform/afx/bytes.h"
#include "sim/market_model.h"
#include "sim/market_packets.h"

namespace {

constexpr int kRows = 5000;

struct LoadedMarket {
  LoadedMarket() {
    CSimMarket sim(20261218, 20261218, 0);
    for (int i = 0; i < 50; ++i) EncodeRandomPush(sim, 400, 0, 1);
    SimPacket zq = EncodeZqInit(sim);
    init.ProcInitData(zq.data(), zq.size());
    LoadQuoteColumns(SHUOHE_SOURCE_DIR "/dist/TblCol.cfg", "");
    SimPacket push = EncodeSnapshotPush(sim, 0, static_cast<int>(sim.Stocks().size()), 0, 0);
    OnPushQuote(push.data(), push.size());
    for (int i = 0; i < kRows; ++i) {
      const int s = i % g_nZqCodes;
      ST_BlkItem r{};
      std::memcpy(&r, &g_pZqCodes[s], 7);
      r.index = static_cast<int16_t>(s);
      rows.push_back(r);
    }
  }
  CInitDataHost host;
  CInitData init{&host};
  std::vector<ST_BlkItem> rows;
};

LoadedMarket& Market() {
  static LoadedMarket m;
  return m;
}

// 最新 (a quote word), 涨幅% (a ratio), 名称 (the names' bytes).
void BM_SortRows(benchmark::State& state) {
  LoadedMarket& m = Market();
  const uint8_t field = static_cast<uint8_t>(state.range(0));
  std::vector<ST_BlkItem> rows;
  for (auto _ : state) {
    rows = m.rows;
    SortReportRows(rows.data(), kRows, field, SORT_DESCENDING | SORT_LOCAL);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_SortRows)->Arg(1)->Arg(3)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_ReadRankingReply(benchmark::State& state) {
  LoadedMarket& m = Market();
  std::vector<uint8_t> reply(REQ_HEAD_SIZE + WIRE_KEY_SIZE * kRows, 0);
  StoreLE<uint16_t>(reply.data(), 0x7001);
  StoreLE<int16_t>(reply.data() + 10, static_cast<int16_t>(kRows));
  for (int i = 0; i < kRows; ++i) {
    ST_WireKey k = WireKeyOfRow(m.rows[static_cast<size_t>(kRows - 1 - i)]);
    std::memcpy(reply.data() + REQ_HEAD_SIZE + WIRE_KEY_SIZE * static_cast<size_t>(i), &k, WIRE_KEY_SIZE);
  }
  std::vector<ST_BlkItem> rows;
  rows.reserve(kRows);
  for (auto _ : state) {
    ReadRankingReply(reply.data(), reply.size(), &rows);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_ReadRankingReply)->Unit(benchmark::kMicrosecond);

}  // namespace
