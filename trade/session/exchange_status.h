// The trading state of each exchange, kept by the trading sessions and read by the quote handler.
#pragma once

#include <cstdint>

// Exchange indexes: 0 SHFE, 1 DCE, 2 CZCE, 3 CFFEX, 4 INE.
constexpr int EXCHANGE_COUNT = 5;
// State 8: the trading section is open.
constexpr uint8_t EXCHANGE_TRADING = 8;

extern uint8_t g_abExchangeState[EXCHANGE_COUNT];

// Records an exchange's new state; an index outside 0-4 is ignored. The last argument tells who
// reported it (1: inferred from pushed quotes). An exchange that enters state 4 or 8 releases its
// parked orders through the installed hook.
void OnExchangeStatus(int exchange, int state, int source);

// Told the exchange code ('0', '1', '2', '5', '3') of an exchange that opened; null: nothing.
using ExchangeOpenedFn = void (*)(void* context, char exchangeCode);
void SetExchangeOpenedHook(ExchangeOpenedFn fn, void* context);
