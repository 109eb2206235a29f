// What a report does beyond its order: the conditional and arbitrage records that sent it, the
// remainder of a re-priced batch order, the reverse, roll and protective orders after a fill. Each
// step runs once per order, however often its reports repeat.
#pragma once

#include "trade/session/trade_store.h"

class COrderDesk;

// After a report changed an order that has its number. Takes m_mutexOrder itself.
void ProcessOrderReport(CTradeStore& store, int index, COrderDesk* desk = nullptr);
// When the order has nothing left open at the exchange after a fill. Takes m_mutexOrder itself.
void ProcessTradeReport(CTradeStore& store, int index, COrderDesk* desk = nullptr);
// The cancelled order's unfilled hands again at its re-pricing price, sent when desk is given.
void ReissueRemainder(CTradeStore& store, int index, COrderDesk* desk = nullptr);
