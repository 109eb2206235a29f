// Hashes of the code tables' 7-byte keys, so a futures or stock key is found without walking or
// searching its table.
#pragma once

#include "core/market_records.h"

// Indexes g_pQhCodes[0 .. g_nQhCodes) as they stand. Called on the main thread whenever the futures
// table changes: replaced, rebuilt, or records re-applied in place.
void IndexQhCodes();

// The table index of the first futures record (in table order) whose first 7 bytes equal the key's,
// -1 when none. While the index was built for another table (pointer or count differ) the table
// is walked instead, so a table set up without IndexQhCodes is still answered right.
int FindIndexedQhCode(const ST_ContractKey* key);

// The same for the stock table g_pZqCodes[0 .. g_nZqCodes), indexed on the main thread whenever its
// records are written. A hit is a record with the key's 7 bytes, the first in table order; -1 when
// the index holds none or was built for another table, and the caller then searches the table.
void IndexZqCodes();
int FindIndexedZqCode(const ST_ContractKey* key);
// Asks the cache for the stock index's slot of a key's 7 bytes (market byte and code, as a key or a
// wire key holds them), so a lookup of it a few keys later does not wait on memory. Only a hint.
void PrefetchIndexedZqCode(const void* keyBytes);
