// How many hands of a contract an account can still close, in all and out of today's opening, and
// a position's floating profits at a price.
#pragma once

#include "trade/session/accounts.h"
#include "trade/session/trade_store.h"

struct ST_ClosableQty {
  int longLots = 0;    // a sell-close may take these
  int shortLots = 0;   // a buy-close may take these
  int longToday = 0;   // of them, opened today (SHFE and INE only)
  int shortToday = 0;
};

// From the account's position of the contract, or from `position` when given; for the gateway
// accounts that keep their positions themselves the position is first rebuilt from the day's trades
// (a position left without hands is removed) and the hands of pending closing orders are taken off.
// Takes m_mutexPosition, then m_mutexTrade and m_mutexOrder.
ST_ClosableQty GetClosableQty(CTradeStore& store, ST_TradeAccount& account, const ST_ContractKey& contract,
                              ST_CcPosition* position = nullptr);

// Recomputes the position's profits at its last price for a contract of that multiplier; true when
// a field changed.
bool CalcPositionProfit(ST_CcPosition& position, double multiplier);
