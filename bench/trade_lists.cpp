// The trade panel's hot paths: the orders list refreshed over 1,000 and 10,000 orders, the
// order window's quote refresh for an unchanged and a moving quote, and the trigger and arbitrage
// monitors after a push, and the one-click strip after a push that leaves its prices as they are.
#include "core/code_tables.h"
#include "platform/ui/message_pump.h"
#include "res/order_ids.h"
#include "res/resource_table.h"
#include "trade/session/record_upkeep.h"
#include "trade/ui/dlg_order.h"
#include "trade/ui/dlg_order_list.h"
#include "trade/ui/trade_bar.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kContracts = 20;

class AllocationCounter {
 public:
  explicit AllocationCounter(benchmark::State& state) : state_(state), start_(g_allocations.load()) {}
  ~AllocationCounter() {
    state_.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocations.load() - start_),
                                                   benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& state_;
  long start_;
};

// A panel with one account and its orders over a small futures market, without a frame.
struct Panel {
  explicit Panel(int orders) {
    EnsureWidgetApplication();
    LoadResources();
    for (int i = 0; i < kContracts; ++i) {
      ST_CodeRec rec{};
      rec.market = '1';
      char id[16];
      std::snprintf(id, sizeof id, "m26%02d", i + 1);
      std::memcpy(rec.code, id, 6);
      codes.push_back(rec);
      ST_QhContract c{};
      c.kindFlags = QH_KIND_FUTURES;
      c.varity = -1;
      std::memcpy(c.instrumentId, id, std::strlen(id));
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
    g_pQhCodes = codes.data();
    g_nQhCodes = kContracts;
    g_pQhContracts = contracts.data();
    g_pQhHq = quotes.data();
    ST_TradeAccount a;
    std::strcpy(a.userId, "880001");
    std::strcpy(a.name, "ZhangSan");
    a.accountId = 1;
    a.exchangeMarks[1] = '1';
    bar.m_arrAccount.Add(a);
    for (int i = 0; i < orders; ++i) {
      ST_WtOrder o;
      const int c = i % kContracts;
      std::memcpy(&o.key, &codes[static_cast<size_t>(c)], 7);
      o.key.index = static_cast<int16_t>(c);
      o.accountId = 1;
      o.exchange = '1';
      std::memcpy(o.instrument, contracts[static_cast<size_t>(c)].instrumentId, 6);
      o.orderNo = 1000 + i;
      o.status = i % 3 == 0 ? 'c' : 'a';
      o.price = 2800 + i % 7;
      o.qty = 1 + i % 5;
      o.sendTime = 1767600000 + i;
      bar.m_arrOrder.Add(o);
    }
  }
  ~Panel() {
    g_pQhCodes = nullptr;
    g_nQhCodes = 0;
    g_pQhContracts = nullptr;
    g_pQhHq = nullptr;
  }
  std::vector<ST_CodeRec> codes;
  std::vector<ST_QhContract> contracts;
  std::vector<ST_QhHq> quotes;
  CTradeBar bar;
};

void BM_OrdersListRefresh(benchmark::State& state) {
  Panel panel(static_cast<int>(state.range(0)));
  CDlgOrderList list(&panel.bar, 2, nullptr);
  list.CreateList();
  list.MoveWindow(0, 0, 1200, 400);
  list.Refresh(TRUE);
  PumpMessages();
  {
    AllocationCounter count(state);
    for (auto _ : state) list.Refresh(TRUE);
  }
  state.counters["rows"] = list.Grid().GetRowCount() - 1;
  list.DestroyWindow();
}
BENCHMARK(BM_OrdersListRefresh)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OrderWindowRefreshQuote(benchmark::State& state) {
  Panel panel(0);
  const bool moving = state.range(0) != 0;
  ST_ContractKey key{};
  std::memcpy(&key, &panel.codes[0], 7);
  CDlgOrder dlg(&panel.bar.m_arrAccount, &key, static_cast<int>(IDD_ORDER), ORDER_KIND_NORMAL, nullptr, &panel.bar);
  dlg.CreateOrderWindow(nullptr);
  dlg.ShowWindow(SW_SHOW);
  PumpMessages();
  int n = 0;
  {
    AllocationCounter count(state);
    for (auto _ : state) {
      if (moving) g_pQhHq[0].SetWord(HQ_WORD_ASK, 2801 + (++n & 1));
      dlg.RefreshQuote();
    }
  }
  dlg.DestroyWindow();
}
BENCHMARK(BM_OrderWindowRefreshQuote)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A push over 10,000 conditional records of which 9,500 are finished and 500 wait for a price
// that does not come, and 1,000 arbitrage records waiting for a spread that does not come.
void BM_MonitorsAfterPush(benchmark::State& state) {
  Panel panel(0);
  CTradeBar& bar = panel.bar;
  for (int i = 0; i < 10000; ++i) {
    ST_CfTrigger t;
    CTradeStore::ClearTriggerOrder(t);
    const int c = i % kContracts;
    std::memcpy(&t.order.key, &panel.codes[static_cast<size_t>(c)], 7);
    t.order.key.index = static_cast<int16_t>(c);
    t.order.accountId = 1;
    t.order.exchange = '1';
    t.order.conditions = TRIG_PRICE;
    t.triggerPrice = 100;
    t.state = i % 20 == 0 ? 0 : TRIG_ST_COMPLETED | TRIG_ST_EXIT_FILLED;
    bar.m_arrTrigger.Add(t);
  }
  for (int i = 0; i < 1000; ++i) {
    ST_TaoliOrder o;
    o.accountId = 1;
    for (int leg = 0; leg < 2; ++leg) {
      const int c = (i + leg) % kContracts;
      std::memcpy(&o.legs[leg].key, &panel.codes[static_cast<size_t>(c)], 7);
      o.legs[leg].key.index = static_cast<int16_t>(c);
      o.legs[leg].hands = 1;
    }
    o.conditions = TRIG_PRICE;
    o.triggerSpread = -100;
    bar.m_arrArbitrage.Add(o);
  }
  {
    AllocationCounter count(state);
    for (auto _ : state) {
      bar.TriggerCheck();
      bar.ArbitrageCheck();
    }
  }
  state.counters["orders"] = bar.m_arrOrder.GetSize();
}
BENCHMARK(BM_MonitorsAfterPush)->Unit(benchmark::kMicrosecond);

// 100 trailing stops of filled longs whose level every push raises: the lines wait in the queue
// for the timer, no file is opened.
void BM_TrailingStopsRaised(benchmark::State& state) {
  Panel panel(0);
  CTradeBar& bar = panel.bar;
  for (int i = 0; i < 100; ++i) {
    ST_CfTrigger t;
    CTradeStore::ClearTriggerOrder(t);
    const int c = i % kContracts;
    std::memcpy(&t.order.key, &panel.codes[static_cast<size_t>(c)], 7);
    t.order.key.index = static_cast<int16_t>(c);
    t.order.accountId = 1;
    t.order.exchange = '1';
    t.order.conditions = TRIG_TRAILING;
    t.order.trailDistance = 5;
    t.order.fillPrice = 2800;
    t.state = TRIG_ST_ENTRY_FILLED;
    bar.m_arrTrigger.Add(t);
  }
  int32_t last = 2800;
  {
    AllocationCounter count(state);
    for (auto _ : state) {
      ++last;
      for (ST_QhHq& q : panel.quotes) q.SetWord(HQ_WORD_LAST, last);
      bar.TriggerCheck();
    }
  }
  state.counters["orders"] = bar.m_arrOrder.GetSize();
}
BENCHMARK(BM_TrailingStopsRaised)->Unit(benchmark::kMicrosecond);

// A positions answer's relinking: 1,000 protective orders against 2,000 positions of the account,
// each order finding its side.
void BM_RelinkProtectiveOrders(benchmark::State& state) {
  Panel panel(0);
  CTradeBar& bar = panel.bar;
  for (int i = 0; i < 2000; ++i) {
    ST_CcPosition p;
    p.accountId = 1;
    p.key.market = '1';
    std::snprintf(p.key.code, sizeof p.key.code, "%05d", i);
    p.longQty = 2;
    p.shortQty = 1;
    bar.m_arrPosition.Add(p);
  }
  for (int i = 0; i < 1000; ++i) {
    ST_CfTrigger t;
    CTradeStore::ClearTriggerOrder(t);
    t.order.accountId = 1;
    t.order.key = bar.m_arrPosition[i * 2 + 1].key;
    t.order.flags = i % 2 == 0 ? 0 : WT_SELL;
    t.order.conditions = TRIG_STOP_LOSS;
    t.mode = TRIG_MODE_POSITION_EXIT;
    bar.m_arrTrigger.Add(t);
  }
  {
    AllocationCounter count(state);
    for (auto _ : state) RelinkPositionTriggers(bar, 1, 1767600000);
  }
  state.counters["linked"] = bar.m_arrPosition[1].longTrigger;
}
BENCHMARK(BM_RelinkProtectiveOrders)->Unit(benchmark::kMicrosecond);

ST_ContractKey g_activeKey{};

// The strip on the active page's contract after a push that moved nothing: its captions stay.
void BM_OneClickPanelUnchanged(benchmark::State& state) {
  Panel panel(0);
  CTradeBar& bar = panel.bar;
  std::memcpy(&g_activeKey, &panel.codes[0], 7);
  g_activeKey.index = 0;
  g_tradeBarHooks.activeContract = [] { return static_cast<const ST_ContractKey*>(&g_activeKey); };
  g_bOneClick = 1;
  bar.m_nPriceMode = 2;
  bar.UpdateOneClickPanel();
  {
    AllocationCounter count(state);
    for (auto _ : state) bar.UpdateOneClickPanel();
  }
  g_bOneClick = 0;
  g_tradeBarHooks.activeContract = nullptr;
}
BENCHMARK(BM_OneClickPanelUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
