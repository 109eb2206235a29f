// The simulated market's answers to the quote-server requests it serves: the initial-data requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/market_model.h"
#include "sim/market_packets.h"

// The replies to one request, with its requester and tag echoed; empty for requests of other kinds.
// 0x101 and 0x111 get the stock initial data (the market is always sent whole), 0x8101 the futures.
std::vector<SimPacket> AnswerMarketRequest(const CSimMarket& market, const uint8_t* request, size_t size);
