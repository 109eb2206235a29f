/*
 * Keeps the daily time windows, the list of refresh callbacks and the hook table through which the
 * quote handler reaches them. CalcSessionWindows must run for a trading day before the window test
 * can answer true, since both sets start empty. Refreshing is switched by writing the hook itself,
 * so registered callbacks stay in the list while the window is closed.
 */
#include "trade/ui/quote_refresh.h"

#include <algorithm>
#include <vector>

#include "core/quote_store.h"
#include "trade/session/exchange_status.h"

uint8_t g_bTradeBarReady = 0;
ST_SessionWindowSet g_aSessionWindow[2] = {};

namespace {

struct Listener {
  TradeRefreshFn fn;
  void* context;
};
// Built on first use, so registration works even during the static initialisation of another
// source file.
std::vector<Listener>& Listeners() {
  static std::vector<Listener> listeners;
  return listeners;
}

bool IsReady() { return g_bTradeBarReady != 0; }

uint8_t ExchangeState(int exchange) {
  return exchange >= 0 && exchange < EXCHANGE_COUNT ? g_abExchangeState[exchange] : 0;
}

ST_TradeQuoteHooks g_hooks = {IsReady, ExchangeState, IsInSessionWindow, OnExchangeStatus, nullptr};

}  // namespace

void CalcSessionWindows(int64_t dayStart) {
  struct Window {
    int start;
    int end;
  };
  constexpr auto At = [](int h, int m, int s) { return h * 3600 + m * 60 + s; };
  static constexpr Window kCommodity[] = {{At(8, 56, 30), At(8, 59, 30)},
                                          {At(10, 13, 0), At(10, 29, 0)},
                                          {At(11, 28, 0), At(13, 29, 0)},
                                          {At(20, 56, 30), At(20, 59, 30)}};
  static constexpr Window kFinancial[] = {{At(9, 11, 30), At(9, 14, 30)}, {At(11, 28, 0), At(12, 59, 0)}};
  auto fill = [dayStart](ST_SessionWindowSet& set, const auto& windows) {
    // Clearing resets the count, so a new day replaces the old windows; 8:56:30 becomes dayStart +
    // 32190.
    set = {};
    for (const Window& w : windows) {
      set.start[set.count] = dayStart + w.start;
      set.end[set.count] = dayStart + w.end;
      ++set.count;
    }
  };
  fill(g_aSessionWindow[0], kCommodity);
  fill(g_aSessionWindow[1], kFinancial);
}

bool IsInSessionWindow(int set, int64_t time) {
  if (set < 0 || set > 1) return false;
  const ST_SessionWindowSet& s = g_aSessionWindow[set];
  int n = std::clamp(s.count, 0, SESSION_WINDOWS_MAX);
  for (int i = 0; i < n; ++i)
    if (time >= s.start[i] && time < s.end[i]) return true;
  return false;
}

void AddTradeRefreshListener(TradeRefreshFn fn, void* context) { Listeners().push_back({fn, context}); }

void RemoveTradeRefreshListener(TradeRefreshFn fn, void* context) {
  auto& v = Listeners();
  // Function and context must both match; a pair added twice loses both entries.
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Listener& l) { return l.fn == fn && l.context == context; }),
          v.end());
}

void OnQuoteRefresh() {
  // A callback must not add or remove listeners, which would invalidate this iteration.
  for (const Listener& l : Listeners()) l.fn(l.context);
}

void InstallTradeQuoteHooks() { SetTradeQuoteHooks(&g_hooks); }

void SetTradeBarWindowOpen(bool open) { g_hooks.onQuoteRefresh = open ? OnQuoteRefresh : nullptr; }
