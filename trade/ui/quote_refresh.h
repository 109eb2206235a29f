// What the trade panel offers the pushed-quote handler: its readiness, the session windows of the
// trading day, and the refresh of its dialogs and monitors after each quote packet.
#pragma once

#include <cstdint>

// Set once the trade panel's dialog has been initialised.
extern uint8_t g_bTradeBarReady;

// Half-open [start, end) windows of absolute times (seconds since 1970) of one trading day.
constexpr int SESSION_WINDOWS_MAX = 5;
struct ST_SessionWindowSet {
  int32_t count;
  int64_t start[SESSION_WINDOWS_MAX];
  int64_t end[SESSION_WINDOWS_MAX];
};
// [0] the commodity exchanges, [1] CFFEX.
extern ST_SessionWindowSet g_aSessionWindow[2];

bool IsInSessionWindow(int set, int64_t time);

// The windows of the day that starts at dayStart (local midnight): set 0 the commodity exchanges'
// openings and breaks, set 1 CFFEX's, where a quote does not prove that trading runs.
void CalcSessionWindows(int64_t dayStart);

// Order dialogs and the trigger and arbitrage monitors register what they redo after new quotes.
using TradeRefreshFn = void (*)(void* context);
void AddTradeRefreshListener(TradeRefreshFn fn, void* context);
void RemoveTradeRefreshListener(TradeRefreshFn fn, void* context);

// Runs every registered refresh, in the order registered.
void OnQuoteRefresh();

// Hands the quote handler the panel's hooks; called once at start-up.
void InstallTradeQuoteHooks();
// The panel's refresh runs after quote packets only while its window exists.
void SetTradeBarWindowOpen(bool open);
