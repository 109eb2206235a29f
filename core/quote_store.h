// The live quote store: the per-market views of the stock quote array, the quote generation, and
// the pushed-quote handler with the hooks by which it tells the layers above that quotes changed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/market_records.h"

constexpr uint16_t PKT_PUSH_QUOTE = 0x500;

// Shanghai records are g_pZqHq[0 .. g_nZqHqSh), Shenzhen records g_pZqHqSz[0 .. g_nZqHqSz).
extern ST_ZqHq* g_pZqHqSz;
extern int32_t g_nZqHqSh;
extern int32_t g_nZqHqSz;

// Advanced once per push packet; never 0, so a page that saw 0 always redraws.
extern int16_t g_nHqGeneration;
// Big-order level 0-5 (commands 35310-35315).
extern uint8_t g_byDadanLevel;

// Flags of a pushed entry.
constexpr uint8_t PUSH_FULL = 0x01;
constexpr uint8_t PUSH_UP = 0x02;
constexpr uint8_t PUSH_DOWN = 0x04;
constexpr uint8_t PUSH_SELL = 0x10;
constexpr uint8_t PUSH_BUY = 0x20;
constexpr uint8_t PUSH_SELL_BLOCK = 0x40;
constexpr uint8_t PUSH_BUY_BLOCK = 0x80;

// Trading-state of an exchange when its trading section is open.
constexpr uint8_t EXCH_STATE_OPEN = 8;

// What the handler needs of the trading layer, which installs its table at start-up. Any member may
// be NULL; without a table no exchange state is inferred and no trade refresh runs.
struct ST_TradeQuoteHooks {
  bool (*isReady)();                                  // the trade panel's dialog is initialised
  uint8_t (*exchangeState)(int exchange);             // 0 SHFE, 1 DCE, 2 CZCE, 3 CFFEX, 4 INE
  bool (*inSessionWindow)(int set, int64_t time);     // set 1 for CFFEX, 0 for the others
  void (*onExchangeStatus)(int exchange, int state, int flag);
  void (*onQuoteRefresh)();                           // NULL while the trade panel has no window
};
void SetTradeQuoteHooks(const ST_TradeQuoteHooks* hooks);

// Called once after every applied packet, in the order added: the followed-variety panes, the
// page views and the alerts register here.
using QuoteRefreshFn = void (*)(void* context);
void AddQuoteRefreshObserver(QuoteRefreshFn fn, void* context);
void RemoveQuoteRefreshObserver(QuoteRefreshFn fn, void* context);

// Points the store at freshly zeroed arrays after a stock or futures table was rebuilt.
void SetZqHqArrays(ST_ZqHq* all, int32_t shanghaiCount, int32_t shenzhenCount);

// Applies one whole PKT_PUSH_QUOTE in place. A packet whose length, counts, market bytes or
// indexes do not hold changes nothing, sends no refresh and is logged; returns false then.
bool OnPushQuote(const uint8_t* data, size_t length);
