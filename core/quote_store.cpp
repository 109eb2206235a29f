/*
 * Holds the shared quote-array pointers and counts, and runs the refresh after an applied packet:
 * observers first, then the trade hook, then the generation step.
 */
#include "core/quote_store.h"

#include <algorithm>
#include <vector>

#include "core/code_tables.h"

ST_ZqHq* g_pZqHqSz = nullptr;
int32_t g_nZqHqSh = 0;
int32_t g_nZqHqSz = 0;
int16_t g_nHqGeneration = 1;
uint8_t g_byDadanLevel = 0;

namespace {

const ST_TradeQuoteHooks* g_tradeHooks = nullptr;

struct Observer {
  QuoteRefreshFn fn;
  void* context;
};
std::vector<Observer>& Observers() {
  static std::vector<Observer> observers;
  return observers;
}

}  // namespace

void SetTradeQuoteHooks(const ST_TradeQuoteHooks* hooks) { g_tradeHooks = hooks; }

const ST_TradeQuoteHooks* TradeQuoteHooks() { return g_tradeHooks; }

void AddQuoteRefreshObserver(QuoteRefreshFn fn, void* context) { Observers().push_back({fn, context}); }

void RemoveQuoteRefreshObserver(QuoteRefreshFn fn, void* context) {
  auto& v = Observers();
  // An observer added twice is called twice, yet one removal drops both entries.
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Observer& o) { return o.fn == fn && o.context == context; }),
          v.end());
}

void NotifyQuoteRefresh() {
  // Callbacks must not add or remove observers, because this loop walks the live vector.
  for (const Observer& o : Observers()) o.fn(o.context);
  if (g_tradeHooks && g_tradeHooks->onQuoteRefresh) g_tradeHooks->onQuoteRefresh();
  // From -1 the step lands on 0 and is moved on to 1.
  if (++g_nHqGeneration == 0) g_nHqGeneration = 1;
}

void SetZqHqArrays(ST_ZqHq* all, int32_t shanghaiCount, int32_t shenzhenCount) {
  g_pZqHq = all;
  g_nZqHqSh = all ? shanghaiCount : 0;
  g_nZqHqSz = all ? shenzhenCount : 0;
  // One block holds both markets: with counts 3 and 2, Shenzhen starts at all[3].
  g_pZqHqSz = all ? all + shanghaiCount : nullptr;
}
