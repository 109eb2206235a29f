// The keypad quick order bar's hot paths: its quote after a push (unchanged and moving, with the
// allocations counted), a typed month code resolved over 3,000 futures, and its account figures
// over 10,000 orders and 10,000 trades.
#include "bench/counting_new.h"
#include "bench/gateway_owner.h"
#include "core/code_tables.h"
#include "platform/ui/message_pump.h"
#include "res/resource_table.h"
#include "tests/trade/ui/trade_host_fixture.h"
#include "trade/ui/dlg_quick_order.h"
#include "trade/ui/quick_order_code.h"
#include "trade/ui/trade_bar.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int kBenchContracts = 3000;
constexpr int kVarieties = 100;

// 3,000 DCE futures: 100 varieties ("V00".."V99") of 30 contracts each, years 6-8 by months, with
// quotes; one gateway account with its day's orders and trades on the first contract.
struct Market {
  // Fills the vectors first and then points the global tables into them. The globals hold one
  // market at a time, so two of these must not be alive together.
  explicit Market(int records) {
    EnsureWidgetApplication();
    LoadResources();
    for (int i = 0; i < kBenchContracts; ++i) {
      const int variety = i % kVarieties;
      const int n = i / kVarieties;  // 0-29
      char code[8];
      // Varieties run fastest: contract 2998 has variety 98 and n = 29, which gives year 6 + 29 /
      // 12 = 8 and month 29 % 12 + 1 = 6, so "V98806".
      std::snprintf(code, sizeof code, "V%02d%d%02d", variety, 6 + n / 12, n % 12 + 1);
      ST_CodeRec rec{};
      rec.market = '1';
      std::memcpy(rec.code, code, 6);
      codes.push_back(rec);
      ST_QhContract c{};
      c.kindFlags = QH_KIND_FUTURES;
      c.varity = static_cast<int16_t>(variety);
      std::memcpy(c.instrumentId, code, 6);
      contracts.push_back(c);
      ST_QhHq q{};
      q.stamp = 1;
      q.SetWord(HQ_WORD_LAST, 2800);
      q.SetWord(HQ_WORD_BID, 2799);
      q.SetWord(HQ_WORD_ASK, 2801);
      q.SetWord(HQ_WORD_BID_VOLUME, 10);
      q.SetWord(HQ_WORD_ASK_VOLUME, 12);
      q.SetWord(19, 3000);
      q.SetWord(21, 2600);
      quotes.push_back(q);
    }
    for (int v = 0; v < kVarieties; ++v) {
      ST_FutVarity fv{};
      fv.market = '1';
      // The first 100 codes are the first contract of each variety in order, so code v supplies
      // the three-character prefix of variety v.
      std::memcpy(fv.prefix, codes[static_cast<size_t>(v)].code, 3);
      fv.priceTick = 1;
      fv.lotSize = 10;
      fv.defaultLots = 1;
      varieties.push_back(fv);
    }
    // Taken after the last push_back, because a growing vector moves its elements and would leave
    // these pointers behind.
    g_pQhCodes = codes.data();
    g_nQhCodes = kBenchContracts;
    g_pQhContracts = contracts.data();
    g_pQhHq = quotes.data();
    ST_TradeAccount a;
    std::strcpy(a.userId, "880001");
    a.accountId = 1;
    a.exchangeMarks[1] = '1';
    bar.m_arrAccount.Add(a);
    for (int i = 0; i < records; ++i) {
      // Every tenth on the bar's contract, the rest spread over the others.
      const int c = i % 10 == 0 ? 0 : i % kBenchContracts;
      ST_WtOrder o;
      // Copies the market byte and the six code characters, which both types start with; the index
      // isn't among them and is set separately.
      std::memcpy(&o.key, &codes[static_cast<size_t>(c)], 7);
      o.key.index = static_cast<int16_t>(c);
      o.accountId = 1;
      o.exchange = '1';
      o.orderNo = 1000 + i;
      o.status = i % 3 == 0 ? 'c' : 'a';
      // Odd records sell. Those on the first contract are multiples of ten and therefore even, so
      // none of its orders or trades carries WT_SELL.
      o.flags = static_cast<uint8_t>(i % 2 ? WT_SELL : 0);
      o.price = 2800;
      o.qty = 1;
      bar.m_arrOrder.Add(o);
      ST_CjTrade t;
      // Each trade repeats its order's key, flags and number, so orders and trades match one to
      // one.
      t.key = o.key;
      t.accountId = 1;
      t.exchange = '1';
      t.flags = o.flags;
      t.price = 2800;
      t.qty = 1;
      t.tradeNo = i + 1;
      t.orderNo = o.orderNo;
      bar.m_arrTrade.Add(t);
    }
    ST_CcPosition p;
    std::memcpy(&p.key, &codes[0], 7);
    p.accountId = 1;
    p.exchange = '1';
    p.longQty = 5;
    bar.m_arrPosition.Add(p);
  }
  // Runs before the vectors are destroyed, so the global tables don't point at freed memory
  // between two benchmarks.
  ~Market() {
    g_pQhCodes = nullptr;
    g_nQhCodes = 0;
    g_pQhContracts = nullptr;
    g_pQhHq = nullptr;
  }
  ST_ContractKey Key(int index) const {
    ST_ContractKey key{};
    std::memcpy(&key, &codes[static_cast<size_t>(index)], 7);
    key.index = static_cast<int16_t>(index);
    return key;
  }
  std::vector<ST_CodeRec> codes;
  std::vector<ST_QhContract> contracts;
  std::vector<ST_QhHq> quotes;
  std::vector<ST_FutVarity> varieties;
  CTradeBar bar;
};

void BM_QuickOrderShowQuote(benchmark::State& state) {
  Market market(0);
  const bool moving = state.range(0) != 0;
  CDlgQuickOrder quick(&market.bar, BenchHostWindow());
  quick.Create();
  quick.ShowWindow(SW_SHOW);
  quick.SetContract(market.Key(0));
  // One quote shown and the messages handled before timing, so the unchanged case measures a
  // repeat and not the first fill.
  quick.ShowQuote();
  PumpMessages();
  int n = 0;
  {
    // The counter has a block of its own, so that it ends before the window is destroyed and that
    // work isn't counted.
    AllocationCounter count(state);
    for (auto _ : state) {
      // The volume goes 11, 10, 11 and so on from the initial 10, so it differs from the last one
      // shown on each pass.
      if (moving) g_pQhHq[0].SetWord(HQ_WORD_BID_VOLUME, 10 + (++n & 1));
      quick.ShowQuote();
    }
  }
  quick.DestroyWindow();
}
BENCHMARK(BM_QuickOrderShowQuote)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A list number, a year digit and a month whose contract stands near the end of the table.
void BM_QuickCodeResolve(benchmark::State& state) {
  Market market(0);
  const uint8_t none[4] = {};
  const char* text = "99806";  // variety 99 ("V98"), year 8, June: index 2998
  int found = -1;
  for (auto _ : state) {
    // Parsing is timed together with the variety lookup and the search, as the three make up one
    // resolve.
    const ST_QuickCode code = ParseQuickCode(text);
    ST_QuickVarietyKey key;
    QuickVarietyKey(code, none, market.varieties.data(), market.varieties.size(), &key);
    found = FindQuickContract(code, key, g_pQhCodes, g_nQhCodes);
    benchmark::DoNotOptimize(found);
  }
  // Shows that the search found the intended contract: 29 x 100 + 98 = 2998. A result of -1 would
  // mean the time is that of a failed search.
  state.counters["index"] = found;
}
BENCHMARK(BM_QuickCodeResolve)->Unit(benchmark::kMicrosecond);

void BM_QuickOrderSelectAccount(benchmark::State& state) {
  Market market(static_cast<int>(state.range(0)));
  CDlgQuickOrder quick(&market.bar, BenchHostWindow());
  quick.Create();
  quick.ShowWindow(SW_SHOW);
  const ST_AccountKey account{0, 1};
  quick.Start(0, &account);
  // The first contract, which holds the position and a tenth of the records: 1,000 of 10,000
  // orders and as many trades.
  quick.SetContract(market.Key(0));
  PumpMessages();
  for (auto _ : state) quick.SelectAccount();
  // Reported so that a run whose figures came out empty can be told from one that added them up.
  state.counters["long"] = quick.m_nLongClosable;
  quick.DestroyWindow();
}
BENCHMARK(BM_QuickOrderSelectAccount)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
