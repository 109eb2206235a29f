// What the panel's option commands ask of a contract.
#pragma once

#include <vector>

#include "core/market_records.h"
#include "platform/ui/controls.h"
#include "trade/session/sfit_options.h"

// A listed futures-market option whose series the code tables hold.
bool IsSeriesOption(const ST_ContractKey& key);
// The self-close list window's rows, one per record with its index as item data.
void FillSelfCloseList(CListCtrl& list, const std::vector<ST_SelfCloseRec>& records);
