// The panel's upkeep of the records: orders left unconfirmed, one-click orders cancelled when
// stale, every order cancelled at once, a copy of an order sent, position profits at live prices,
// and the protective conditional orders linked to the positions they guard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trade/session/order_desk.h"
#include "trade/session/position_finder.h"
#include "trade/session/trade_store.h"

// A sent order still without its number this long afterwards is unconfirmed.
inline constexpr int32_t UNCONFIRMED_ORDER_SECONDS = 10;
// A protective order whose position stays missing this long is ended.
inline constexpr int32_t TRIGGER_POSITION_GRACE_SECONDS = 9;

// Orders sent ('g') without a number for more than UNCONFIRMED_ORDER_SECONDS become 'U', once
// each; the message line of each.
std::vector<std::string> MarkUnconfirmedOrders(CTradeStore& store, int32_t now);

// One-click orders with a number sent more than `seconds` ago and not final are cancelled silently.
int CancelStaleOneClickOrders(CTradeStore& store, COrderDesk& desk, int32_t now, int32_t seconds);

// Every order that can still be cancelled: of one account group when group is not 0, of one batch
// when batch is not 0. One parked at the exchange ('j') is cancelled locally ('k'). How many were
// touched.
int CancelAllOrders(CTradeStore& store, COrderDesk& desk, int16_t group, int32_t batch);

// A copy of the order image appended and sent for the account; its index.
int SendOrderCopy(CTradeStore& store, COrderDesk& desk, const ST_WtOrder& image, ST_TradeAccount& account);

// A futures contract's live price in price units: the last price, or the previous settlement
// before the first trade; 0 without a quote.
double LivePositionPrice(const ST_ContractKey& key);

// Every position of a known futures contract takes its live price; a changed price recalculates
// its profits. True when any profit changed.
bool RefreshPositionProfits(CTradeStore& store);

// The first position of the account with those 7 key bytes holding hands on that side; the caller
// holds m_mutexPosition.
ST_CcPosition* FindPositionForTrigger(CTradeStore& store, uint16_t accountId, const uint8_t key[7], bool shortSide);

// The account's protective conditional orders (mode 2, with exits) take the hands of the position
// side they guard; one whose position stays missing longer than TRIGGER_POSITION_GRACE_SECONDS,
// counted from the first pass that missed it, ends. Takes m_mutexPosition, then m_mutexOrder. A
// finder kept by the caller keeps its table between passes.
void RelinkPositionTriggers(CTradeStore& store, uint16_t accountId, int32_t now, CPositionFinder* finder = nullptr);
