// A hash of the futures code table's 7-byte keys, so a futures key is found without walking the table.
#pragma once

#include "core/market_records.h"

// Indexes g_pQhCodes[0 .. g_nQhCodes) as they stand. Called on the main thread whenever the futures
// table changes: replaced, rebuilt, or records re-applied in place.
void IndexQhCodes();

// The table index of the first futures record (in table order) whose first 7 bytes equal the key's,
// -1 when none. While the index was built for another table (pointer or count differ) the table
// is walked instead, so a table set up without IndexQhCodes is still answered right.
int FindIndexedQhCode(const ST_ContractKey* key);
