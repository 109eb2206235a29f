// The deal pages' hot paths: a 20,000-trade 0x0201 reply filled into 成交明细, a live row appended by a
// push, a push on a 分价表 of 2,000 levels, and the simulator's 20,000-trade reply.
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

// One Shanghai stock in the code table and its live quote.
struct Market {
  Market() {
    static int argc = 1;
    static char name[] = "bench_deal_pages";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
    LoadQuoteColumns(SHUOHE_SOURCE_DIR "/dist/TblCol.cfg", SHUOHE_SOURCE_DIR "/dist/viDadevi.cfg");
    ST_CodeRec r{};
    r.market = 0x11;
    std::memcpy(r.code, "600000", 6);
    std::memcpy(r.name, "浦发银行", 8);
    r.attr = 100;
    r.priceBase = 1000;
    codes.assign(1, r);
    g_pZqCodes = codes.data();
    g_nZqCodes = 1;
    g_shMarketHead = {};
    ST_MarketCat& c = g_shMarketHead.cat[1];
    c.count = 1;
    c.priceDivisor = 100;
    c.totalMinutes = 240;
    c.open1 = 570;
    c.close1 = 690;
    c.open2 = 780;
    c.close2 = 900;
    quotes.assign(1, ST_ZqHq{});
    SetZqHqArrays(quotes.data(), 1, 0);
    finance.assign(1, ST_ZqFinance{});
    g_pZqFinance = finance.data();
    g_nZqRefPrices = 1;
    g_zqNumberMaps[0].assign(1, -1);
    g_tNow = 1700000000;
    std::memcpy(&key, &r, 7);
    key.index = 0;
  }
  // A push: a new stamp, the last price and the day's volume moved.
  void Push(int i) {
    ST_ZqHq& q = quotes[0];
    ++q.stamp;
    q.marks = static_cast<uint16_t>(HQ_MARK_CHANGED | (i % 2 ? HQ_MARK_BUY : HQ_MARK_SELL));
    q.SetWord(HQ_WORD_TIME, 30 + i % 200);
    q.SetWord(HQ_WORD_LAST, 1000 + i % 37);
    q.SetWord(HQ_WORD_LAST_VOLUME, 100 * (1 + i % 9));
    q.SetWord(HQ_WORD_VOLUME, q.Word(HQ_WORD_VOLUME) + 100 * (1 + i % 9));
    for (int w : {HQ_WORD_OPEN, HQ_WORD_HIGH, HQ_WORD_LOW, HQ_WORD_BID, HQ_WORD_ASK}) q.SetWord(w, 1000 + (i + w) % 41);
  }
  std::vector<ST_CodeRec> codes;
  std::vector<ST_ZqHq> quotes;
  std::vector<ST_ZqFinance> finance;
  ST_ContractKey key{};
};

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
  for (size_t i = 0; i < market.Stocks().size() && stock < 0; ++i)
    if ((market.Stocks()[i].market & 0x0F) != 0) stock = static_cast<int>(i);
  for (int i = 0; i < 20000; ++i) {
    int32_t step = 0;
    uint8_t side = 0;
    market.StepStock(stock, &step, &side);
    deals.Observe(market);
  }
  std::vector<uint8_t> request(kSimDealRequestSize, 0);
  request[0] = 0x01;
  request[1] = 0x02;
  request[12] = market.Stocks()[static_cast<size_t>(stock)].market;
  std::memcpy(request.data() + 13, market.Stocks()[static_cast<size_t>(stock)].code, 6);
  for (auto _ : state) benchmark::DoNotOptimize(deals.Answer(market, request.data(), request.size()));
  state.counters["trades"] = static_cast<double>(deals.Deals(stock).size());
}
BENCHMARK(BM_SimDealsReply20000)->Unit(benchmark::kMillisecond);

}  // namespace
