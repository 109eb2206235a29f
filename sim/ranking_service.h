// The quote server's answers to the ranking pages: one ranking of a stock category asked for a
// window at a time (0x0801-0x0809) and the nine top lists of the combined page (0x080A), ranked from
// the live quotes, with the minute prices that give the five-minute change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/market_model.h"
#include "sim/market_packets.h"

constexpr uint16_t SIM_RANK_FIRST = 0x0801;
constexpr uint16_t SIM_RANK_PANELS = 0x080A;
constexpr size_t SIM_RANK_REQUEST_SIZE = 19;
constexpr size_t SIM_RANK_HEAD = 14;
constexpr size_t SIM_RANK_ENTRY = 130;
constexpr size_t SIM_PANEL_HEAD = 18;
constexpr size_t SIM_PANEL_ENTRY = 15;
constexpr int SIM_RANK_MAX_WINDOW = 200;
constexpr int SIM_PANEL_MAX_ROWS = 20;
constexpr int SIM_PANEL_KINDS = 9;

inline bool IsRankingPageRequest(uint16_t type) { return type >= SIM_RANK_FIRST && type <= SIM_RANK_PANELS; }

// What the answers get wrong on purpose: a window shorter than asked (half of it), an empty window,
// or a count that promises more entries than the packet carries.
enum class SimRankFault { kNone, kShortWindow, kEmptyWindow, kCountPastPacket };

// The last price of every stock at each of the last minutes of the market's quote clock.
class CSimMinutePrices {
 public:
  static constexpr int kMinutes = 6;
  // Keeps every stock's last price (its previous close before a trade) under the quote clock's
  // minute when the minute changed since the last call.
  void Observe(const CSimMarket& m);
  // The stock's price five minutes before the newest kept minute, or at the oldest minute kept
  // when fewer passed; the previous close before any.
  int32_t FiveMinutesAgo(const CSimMarket& m, int stock) const;

 private:
  int64_t minutes_[kMinutes] = {-1, -1, -1, -1, -1, -1};
  int newest_ = -1;
  std::vector<int32_t> prices_;  // kMinutes slots of one price per stock
};

// The stocks of a category (its market byte; below 0x10 both exchanges' categories) ranked for a
// request type, or a panel kind bit with type 0x080A, best first; indexes into Stocks().
std::vector<int> RankCategory(const CSimMarket& m, const CSimMinutePrices& minutes, uint8_t category, uint16_t type,
                              int kindBit);

// The replies to a ranking-page request: a push of the window's quotes and the ranking (0x0801-
// 0x0809), or one reply per kind bit asked (0x080A); none for a request of another size or kind.
std::vector<SimPacket> AnswerRankingPage(const CSimMarket& m, const CSimMinutePrices& minutes, const uint8_t* request,
                                         size_t size, SimRankFault fault);
