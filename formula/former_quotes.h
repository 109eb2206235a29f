// The live quote fields (DYNAINFO) and the capital figure (CAPITAL) a formula reads, taken from the
// quote store and the stock finance records by contract.
#pragma once

#include "core/market_records.h"

// Code 3 the previous close (the code record's price base), 4 open, 5 high, 6 low, 7 last, 12 bid and
// 13 ask over the contract's price divisor; 8 volume, 9 the last trade's volume, 10 amount x 10000,
// 14 bid volume, 15 ask volume. Code 11 (average price), every other code and a contract without a
// code record or live quote give 0.
double ReadFormerQuoteField(const ST_ContractKey& key, int code);

// A stock's circulating share capital: the figure of its finance record x 10000; 0 for a contract
// without code record or finance record (futures among them).
double ReadFormerCapital(const ST_ContractKey& key);
