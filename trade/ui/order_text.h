// The text an order confirmation shows: the account, the contract, what the order does, its price,
// hands and exits.
#pragma once

#include "platform/afx/cstring.h"
#include "trade/session/accounts.h"
#include "trade/session/trade_records.h"

// A price at the order's decimals, as a whole number without them.
CString FormatOrderPrice(double price, int decimals);

// With account NULL the order is a multi-account batch: one line per account of `accounts` that is
// not left out and has batch hands.
void FormatOrderText(CString& out, const ST_WtOrder& order, const ST_TradeAccount* account, bool reverse,
                     const ST_TradeAccount* accounts, int count);
