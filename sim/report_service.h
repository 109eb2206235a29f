// The quote server's answers to the report page: the quotes of listed rows (0x300, 0x3A0), the
// ranking of a list by a column (0x7000-0x73FF), row insertions (0x310, 0x311) and the big-order
// statistics switch (0x20, 0x21).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/market_model.h"
#include "sim/market_packets.h"

bool IsReportRequest(uint16_t type);

// The replies to one report request, in the order they are sent; none for a request whose counts
// do not match its length, or whose keys name nothing the market holds.
std::vector<SimPacket> AnswerReportRequest(const CSimMarket& market, const uint8_t* request, size_t size);

// The stocks (indexes into Stocks(), as 0x10000 + index) and contracts (0x20000 + index) a list of
// server keys names, ranked by the column's field as the request type asks.
std::vector<int> RankList(const CSimMarket& market, const uint8_t* keys, int nKeys, uint16_t type);

// The server's copy of a shipped column: its field code, market restriction and whether it ranks in
// whole currency units; false past the last column.
bool SimColumnAt(int column, int16_t* code, uint8_t* restriction, bool* price);
// The value by which the server ranks a row in a column of its own column file.
long double SimRankValue(const CSimMarket& market, int row, uint8_t column);
// The value of a row (0x10000 + stock, 0x20000 + contract) for a field code under a column's market
// restriction: 0 for stocks under 1-127; contracts only by the low seven bits, 1 the exchange
// markets, 2 options.
long double SimFieldValue(const CSimMarket& market, int row, int16_t code, uint8_t restriction);

constexpr int SIM_ROW_STOCK = 0x10000;
constexpr int SIM_ROW_CONTRACT = 0x20000;
