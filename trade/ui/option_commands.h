// What the panel's option commands ask of a contract.
#pragma once

#include <cstddef>

#include "core/market_records.h"
#include "platform/ui/controls.h"
#include "trade/session/sfit_options.h"

// A listed futures-market option whose series the code tables hold.
bool IsSeriesOption(const ST_ContractKey& key);
// One cell of the self-close list window's row of a record, cut to size.
void SelfCloseCellText(const ST_SelfCloseRec& r, int col, char* text, size_t size);
// The owner-data self-close list holding rows records, each row asked again when drawn.
void FillSelfCloseList(CListCtrl& list, size_t rows);
