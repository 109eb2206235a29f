// The live quote fields a formula reads (DYNAINFO), taken from the quote store by contract.
#pragma once

#include "core/market_records.h"

// Code 3 the previous close (the code record's price base), 4 open, 5 high, 6 low, 7 last, 12 bid and
// 13 ask over the contract's price divisor; 8 volume, 9 the last trade's volume, 10 amount x 10000,
// 14 bid volume, 15 ask volume. Code 11 (average price), every other code and a contract without a
// code record or live quote give 0.
double ReadFormerQuoteField(const ST_ContractKey& key, int code);
