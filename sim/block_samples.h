// The sample watch lists of a simulated market: blk/<id>.blk files for the blocks the shipped
// settings name, so that the terminal's block pages open with rows.
#pragma once

#include <string>

#include "sim/market_model.h"

// Writes blk/5000, 5001, 501, 502, 511 and 512 under dir, each file left alone when it exists;
// returns the number written.
int WriteSimBlockFiles(const CSimMarket& m, const std::string& dir);
