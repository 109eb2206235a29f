// The trading state of each exchange, kept by the trading sessions and read by the quote handler.
#pragma once

#include <cstdint>

// Exchange indexes: 0 SHFE, 1 DCE, 2 CZCE, 3 CFFEX, 4 INE.
constexpr int EXCHANGE_COUNT = 5;
// State 8: the trading section is open; 4: the call auction takes orders.
constexpr uint8_t EXCHANGE_TRADING = 8;
constexpr uint8_t EXCHANGE_AUCTION = 4;
// Origins of a state: told by a back end, or inferred from the pushed quotes.
constexpr int EXCHANGE_BY_BACKEND = 0;
constexpr int EXCHANGE_BY_QUOTES = 1;
// A state inferred from quotes waits this long after the last change; a back end's change of an
// open exchange (state 4 or 8) this long.
constexpr int32_t EXCHANGE_QUOTES_GAP = 20;
constexpr int32_t EXCHANGE_BACKEND_GAP = 10;

extern uint8_t g_abExchangeState[EXCHANGE_COUNT];

// What a change of state brings about, told to whoever installed the hooks. Null members: nothing.
struct ST_ExchangeStatusHooks {
  void* context = nullptr;
  // The exchange (by its code '0', '1', '2', '5', '3') opened: its parked orders go.
  void (*opened)(void* context, char exchangeCode) = nullptr;
  // The text of the change, for the panel's messages in blue with a beep.
  void (*told)(void* context, const char* text) = nullptr;
  // A state below trading: the lists must belong to the trading day of the files.
  void (*belowTrading)(void* context) = nullptr;
};
void SetExchangeStatusHooks(const ST_ExchangeStatusHooks& hooks);

// Forgets every state and when it changed.
void ResetExchangeStates();

// An exchange's new state from a back end or the quotes (origin). Ignored for an index outside
// 0-4, an unchanged state, a state other than 4 or 8 outside 05:00-21:59 local time, a quote
// inference within 20 s of the last change, and a back end's change of an open exchange within
// 10 s of its opening.
void OnExchangeStatus(int exchange, int state, int origin);

// A state as a connect's list of all states gives it: stored whatever the hour or the time since
// the last change, told to no one; an opening still sends the parked orders, and a state of
// trading or below makes the lists check their trading day first.
void StoreExchangeState(int exchange, int state);

// The state's name, or "" for a state without one.
const char* ExchangeStateName(int state);
