// The stored comparison analyses of Zud.dat: whole analysis records keyed by their legs A and B, at
// most 100, the one used longest ago giving way when full.
#pragma once

#include <cstdint>

#include "pages/multi_contracts.h"

constexpr int kCompLayoutCapacity = 100;

// The index of the stored analysis with the same legs A and B, or -1.
int FindCompLayout(const ST_MultiContracts& block);
// Stores the analysis stamped with now: into the record of its legs, else a new one, else (full) the
// oldest; the index, or -1 when the record of its legs already holds it unchanged.
int StoreCompLayout(ST_MultiContracts& block, int32_t now);
// The analysis at index with its keys found again in the code tables; false past the records.
bool LoadCompLayout(int index, ST_MultiContracts* out);
// Removes a stored analysis; the following ones move up.
void DeleteCompLayout(int index);
int CompLayoutCount();
