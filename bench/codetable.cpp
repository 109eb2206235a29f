// FindCodeRec over 5,000 stocks and 2,000 or 20,000 futures: right hints, stale hints (search) and
// misses.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/code_tables.h"
#include "core/qh_code_index.h"

namespace {

constexpr int kStocksPerMarket = 2500;

struct Tables {
  std::vector<ST_CodeRec> zq, qh;
  // Stocks go in as one block of 2,500 per market, the 0x11 block first; Install relies on that
  // order. Their numbers rise in steps of 3. Futures spread over six markets: i = 27 gives market
  // '3' and code BB0027.
  explicit Tables(int futures) {
    for (int m = 0; m < 2; ++m) {
      for (int i = 0; i < kStocksPerMarket; ++i) {
        ST_CodeRec r{};
        r.market = m == 0 ? 0x11 : 0x21;
        char code[16];
        snprintf(code, sizeof code, "%c%05d", m == 0 ? '6' : '0', i * 3);
        memcpy(r.code, code, sizeof r.code);
        zq.push_back(r);
      }
    }
    for (int i = 0; i < futures; ++i) {
      ST_CodeRec r{};
      r.market = static_cast<uint8_t>('0' + i % 6);
      char code[16];
      snprintf(code, sizeof code, "%c%c%04d", 'A' + i % 26, 'A' + i / 26 % 26, i % 10000);
      memcpy(r.code, code, sizeof r.code);
      qh.push_back(r);
    }
  }
  // Points the globals into this object's vectors, which must therefore outlive every lookup and
  // not be resized. The index is built last, since IndexQhCodes takes no arguments and works from
  // the globals.
  void Install() {
    g_pZqCodes = zq.data();
    g_nZqCodes = static_cast<int32_t>(zq.size());
    g_pQhCodes = qh.data();
    g_nQhCodes = static_cast<int32_t>(qh.size());
    g_shMarketHead.cat[1].first = 0;
    g_shMarketHead.cat[1].count = kStocksPerMarket;
    g_szMarketHead.cat[1].first = kStocksPerMarket;
    g_szMarketHead.cat[1].count = kStocksPerMarket;
    IndexQhCodes();
  }
};

Tables& T(int futures) {
  // Both tables are built on the first call and live until the program ends; switching between
  // them only reinstalls. Any count other than 2000 selects the large one.
  static Tables small(2000), large(20000);
  Tables& t = futures == 2000 ? small : large;
  t.Install();
  return t;
}

enum class Kind { Hint, Stale, Miss };

std::vector<ST_ContractKey> Keys(const std::vector<ST_CodeRec>& recs, Kind kind) {
  std::vector<ST_ContractKey> keys;
  for (size_t i = 0; i < recs.size(); i += 7) {
    ST_ContractKey k{};
    // Copies the leading seven bytes, market and code, which relies on both structs starting with
    // the same layout.
    memcpy(&k, &recs[i], 7);
    // A wrong hint names the next record, wrapping to 0 after the last. Misses carry a wrong hint
    // too.
    k.index = static_cast<int16_t>(kind == Kind::Hint ? i : (i + 1) % recs.size());
    // Generated codes have a digit in this place, so the x matches none.
    if (kind == Kind::Miss) k.code[5] = 'x';
    keys.push_back(k);
  }
  return keys;
}

void Run(benchmark::State& state, bool futures, Kind kind, int contracts = 2000) {
  Tables& t = T(contracts);
  std::vector<ST_ContractKey> base = Keys(futures ? t.qh : t.zq, kind);
  std::vector<ST_ContractKey> keys = base;
  size_t i = 0;
  for (auto _ : state) {
    ST_ContractKey& k = keys[i];
    // FindCodeRec gets a pointer it can write through, so the index is restored before each
    // lookup; a corrected hint left in the key would turn the next pass into a different case.
    k.index = base[i].index;
    benchmark::DoNotOptimize(FindCodeRec(&k, false));
    if (++i == keys.size()) i = 0;
  }
}

void BM_StockHint(benchmark::State& s) { Run(s, false, Kind::Hint); }
void BM_StockStaleHint(benchmark::State& s) { Run(s, false, Kind::Stale); }
void BM_StockMiss(benchmark::State& s) { Run(s, false, Kind::Miss); }
void BM_FuturesHint(benchmark::State& s) { Run(s, true, Kind::Hint); }
void BM_FuturesStaleHint(benchmark::State& s) { Run(s, true, Kind::Stale); }
void BM_FuturesMiss(benchmark::State& s) { Run(s, true, Kind::Miss); }
void BM_Futures20000Hint(benchmark::State& s) { Run(s, true, Kind::Hint, 20000); }
void BM_Futures20000StaleHint(benchmark::State& s) { Run(s, true, Kind::Stale, 20000); }
void BM_Futures20000Miss(benchmark::State& s) { Run(s, true, Kind::Miss, 20000); }

}  // namespace

BENCHMARK(BM_StockHint);
BENCHMARK(BM_StockStaleHint);
BENCHMARK(BM_StockMiss);
BENCHMARK(BM_FuturesHint);
BENCHMARK(BM_FuturesStaleHint);
BENCHMARK(BM_FuturesMiss);
BENCHMARK(BM_Futures20000Hint);
BENCHMARK(BM_Futures20000StaleHint);
BENCHMARK(BM_Futures20000Miss);
