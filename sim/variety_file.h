// FutVarityCli.dat of a simulated market: the trading varieties of its futures exchanges, so that
// a new working folder's settings list each variety with its tick and contract size.
#pragma once

#include <string>

#include "sim/market_model.h"

// Writes dir/FutVarityCli.dat unless it exists: one 39-byte record per futures variety of the
// exchanges, default hands 1 and no default stops; returns the number of records written.
int WriteSimVarietyFile(const CSimMarket& m, const std::string& dir);
