// The simulator's stock information: a stock's company information (0x0B10), whole when the
// terminal holds none or older, else its latest notice by index; and the texts of information items
// (0xB40 history, 0xB50 real-time) by key and locator, made from its own figures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/market_model.h"
#include "sim/market_packets.h"

bool IsSimInfoRequest(uint16_t type);
// The replies of one request; none for a request too short or for a stock the simulator lacks.
std::vector<SimPacket> AnswerSimInfoRequest(const CSimMarket& market, const uint8_t* p, size_t size);

// The company information's items: their count, the newest item's time (hhmmss) on the trading date.
constexpr int kSimF10Items = 8;
constexpr int32_t kSimF10NewestTime = 150000;
