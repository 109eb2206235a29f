// The trading-variety table g_futVarities, its file FutVarityCli.dat and the link from every
// futures contract to its variety.
#pragma once

#include <vector>

#include "core/market_records.h"

extern std::vector<ST_FutVarity> g_futVarities;

constexpr const char* FUT_VARITY_FILE = "FutVarityCli.dat";
constexpr int FUT_VARITY_MAX_DEFAULT = 4999;  // default lots and points are 0..4999

enum class VarityLoad { Loaded, Missing, Damaged };

// Reads FutVarityCli.dat of the application directory. A missing or damaged file (a length that
// is not a whole number of records, a value out of range) leaves the table as it was; damage is
// logged once per read.
VarityLoad LoadFutVarities();
// Writes the whole table to FutVarityCli.dat, atomically; false when it could not be written.
bool SaveFutVarities();

// Links every futures contract to its variety and creates the varieties of ranked exchange
// contracts that have none; when it created any, the table is written back.
void UpdateFutVarities();
