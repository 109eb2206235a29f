// The deal pages' hot paths: a 20,000-trade 0x0201 reply filled into 成交明细, a live row appended by a
// push, a push on a 分价表 of 2,000 levels, and the simulator's 20,000-trade reply.
#include "bench/one_stock_market.h"
#include "core/code_tables.h"
#include "core/frame_clock.h"
#include "core/init_data.h"
#include "core/quote_columns.h"
#include "core/quote_store.h"
#include "market/deal_tables.h"
#include "sim/deal_service.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using Market = OneStockMarket;

// Spreads n trades over 240 minutes, with the side flag or-ed into the minute and alternating buy
// and sell. The price step 7919 is prime, so with 400 or 2,000 levels the prices jump about and
// still reach every level: for 400 levels, trade 1 gets 500 + 319 = 819. An n of 0 gives an empty
// vector, as the division by n sits inside the loop.
std::vector<ST_DealRec> Trades(int n, int levels) {
  std::vector<ST_DealRec> t(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    t[static_cast<size_t>(i)] = {static_cast<int16_t>((i * 240 / n) | (i % 2 ? DEAL_BUY : DEAL_SELL)), 500 + (i * 7919) % levels,
                                 100 * (i + 1), 499, 501};
  return t;
}

void BM_DealListReply20000(benchmark::State& state) {
  Market m;
  CDealDetailTable table(CRect(0, 0, 800, 600));
  table.SetContractKeys(&m.key, 1, static_cast<CBasePageView*>(nullptr));
  table.SetupColumns(nullptr);
  const std::vector<ST_DealRec> trades = Trades(20000, 400);
  for (auto _ : state) {
    table.Fill(trades.data(), 20000, nullptr);
    benchmark::DoNotOptimize(table.m_nRowsUsed);
  }
}
BENCHMARK(BM_DealListReply20000)->Unit(benchmark::kMillisecond);

void BM_DealListLiveRow(benchmark::State& state) {
  Market m;
  CDealDetailTable table(CRect(0, 0, 800, 600));
  table.SetContractKeys(&m.key, 1, static_cast<CBasePageView*>(nullptr));
  table.SetupColumns(nullptr);
  const std::vector<ST_DealRec> trades = Trades(20000, 400);
  table.Fill(trades.data(), 20000, nullptr);
  int i = 0;
  for (auto _ : state) {
    // Pushed rows lengthen the list, so it is filled afresh past 30,000 rows, outside the timing;
    // otherwise the cost per row would depend on the number of passes.
    if (table.m_nRowsUsed > 30000) {
      state.PauseTiming();
      table.Fill(trades.data(), 20000, nullptr);
      state.ResumeTiming();
    }
    m.Push(++i);
    table.Refresh(nullptr);
  }
}
BENCHMARK(BM_DealListLiveRow)->Unit(benchmark::kMicrosecond);

void BM_PriceTablePush2000Levels(benchmark::State& state) {
  Market m;
  CPriceVolumeTable table(CRect(0, 0, 800, 600));
  table.SetContractKeys(&m.key, 1, static_cast<CBasePageView*>(nullptr));
  table.SetupColumns(nullptr);
  const std::vector<ST_DealRec> trades = Trades(20000, 2000);
  table.Fill(trades.data(), 20000, nullptr);
  int i = 0;
  for (auto _ : state) {
    ST_ZqHq& q = m.quotes[0];
    ++q.stamp;
    q.marks = HQ_MARK_CHANGED;
    // Uses the same step and range as Trades, so the price falls on a level that the fill made:
    // the first pass gives 500 + 7919 % 2000 = 2419.
    q.SetWord(HQ_WORD_LAST, 500 + (++i * 7919) % 2000);
    q.SetWord(HQ_WORD_VOLUME, q.Word(HQ_WORD_VOLUME) + 100);
    table.Refresh(nullptr);
  }
  state.counters["levels"] = static_cast<double>(table.m_levels.size());
}
BENCHMARK(BM_PriceTablePush2000Levels)->Unit(benchmark::kMicrosecond);

void BM_SimDealsReply20000(benchmark::State& state) {
  CSimMarket market(1, 20261218, 1797556200);
  CSimDeals deals;
  int stock = -1;
  // Takes the first stock whose market byte has a non-zero low half; the indexing below needs one
  // to exist.
  for (size_t i = 0; i < market.Stocks().size() && stock < 0; ++i)
    if ((market.Stocks()[i].market & 0x0F) != 0) stock = static_cast<int>(i);
  for (int i = 0; i < 20000; ++i) {
    int32_t step = 0;
    uint8_t side = 0;
    market.StepStock(stock, &step, &side);
    // Observe runs after each step, so that it meets the 20,000 trades one at a time.
    deals.Observe(market);
  }
  std::vector<uint8_t> request(kSimDealRequestSize, 0);
  // The type 0x0201 goes low byte first. The market byte sits at offset 12 and the six code bytes,
  // without a terminator, at 13 to 18.
  request[0] = 0x01;
  request[1] = 0x02;
  request[12] = market.Stocks()[static_cast<size_t>(stock)].market;
  std::memcpy(request.data() + 13, market.Stocks()[static_cast<size_t>(stock)].code, 6);
  for (auto _ : state) benchmark::DoNotOptimize(deals.Answer(market, request.data(), request.size()));
  // Shows how many trades the store really held for the reply.
  state.counters["trades"] = static_cast<double>(deals.Deals(stock).size());
}
BENCHMARK(BM_SimDealsReply20000)->Unit(benchmark::kMillisecond);

}  // namespace
