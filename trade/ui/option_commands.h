// What the panel's option commands ask of a contract.
#pragma once

#include "core/market_records.h"

// A listed futures-market option whose series the code tables hold.
bool IsSeriesOption(const ST_ContractKey& key);
