// The simulator's stock events: the ex-rights events of its A shares (dividends, bonus and
// transferred shares, rights issues, about one a year over the history), which step their day bars
// and which it writes as the ZiveSh and ZiveSz stores; and each stock's information index, answered
// to the information-index request (0x0B20) with the items newer than the one it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/market_model.h"
#include "sim/market_packets.h"

// What the information-index answers get wrong: nothing, no answer at all, a count past the packet.
enum class SimInfoIndexFault { kNone, kWithhold, kDamage };

struct SimExRightsEvent {
  int32_t date = 0;        // YYYYMMDD, a weekday inside the history
  float dividend = 0;      // yuan per 10 shares
  float bonus = 0;         // shares given per 10
  float transfer = 0;      // shares transferred per 10
  float rightsRatio = 0;   // shares offered per 10
  float rightsPrice = 0;   // yuan per share
};

struct SimInfoItem {
  int32_t date = 0;  // YYYYMMDD
  int32_t time = 0;  // hhmmss
  std::string title;  // GBK, at most 63 bytes
};

// The stock's ex-rights events, newest first (none for other than A shares); all before the trading date.
std::vector<SimExRightsEvent> SimStockExRights(const CSimMarket& m, uint32_t seed, int stock);
// A price (in the stock's units, unit to one yuan) of a day before every event that follows it:
// what forward adjustment takes back to adjusted.
int32_t SimUnadjust(int32_t adjusted, int32_t date, const std::vector<SimExRightsEvent>& events, int32_t unit);
// The stock's price units per yuan.
int32_t SimPriceUnit(const CSimMarket& m, int stock);

// The stock's information items, oldest first, the newest on the trading date.
std::vector<SimInfoItem> SimStockInfoItems(const CSimMarket& m, uint32_t seed, int stock);

// The information-index request (26 bytes: key at +12, date at +19, time / 100 at +23): the items
// after that date and time, the whole index (type bit 0) when it names none. Nothing for a request
// too short, a stock the simulator lacks, or under kWithhold.
std::vector<SimPacket> AnswerSimInfoIndex(const CSimMarket& m, uint32_t seed, const uint8_t* p, size_t size,
                                          SimInfoIndexFault fault);

// Writes both markets' ex-rights stores into folder; false when a file could not be written.
bool WriteSimExRightsStores(const CSimMarket& m, uint32_t seed, const std::string& folder);
