// The panel's side of order entry besides its members in trade_bar.h: the margin question the
// order window asks, and what the panel remembers between order windows.
#pragma once

#include <cstdint>

#include "core/market_records.h"
#include "trade/session/accounts.h"

class CTradeBar;

// The linkage the arbitrage window last closed with (this run only).
extern int g_nArbLinkage;

// Whether the account holds a trading code on the exchange (EXCH_CODE).
bool AccountHasTradingCode(const ST_TradeAccount& account, char exchange);

// Results of GetMarginRatio.
constexpr int MARGIN_RATIO_NONE = 0;
constexpr int MARGIN_RATIO_STORED = 1;  // a gateway account's ratio
constexpr int MARGIN_RATIO_TABLE = 8;   // a CTP account's ratio from its table

// The margin ratio of a contract: a CTP account's from its table (a missing one is asked for); a
// gateway account's as stored, and every time the openable hands are asked for in quick slot s
// (UM_QUERY_MAX_VOLUME to the panel).
int GetMarginRatio(ST_TradeAccount& account, const ST_ContractKey& key, int hedge, const char* instrument,
                   double* ratio, CTradeBar* panel, int quickSlot);
