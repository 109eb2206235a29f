// The quote server's day of trades: every stock's trades of the day (0x0201), seeded from today's
// minutes before the market clock and then one a push that traded, and every index's minutes
// (0x0202) with the rising and falling stocks of its exchange.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "sim/market_model.h"
#include "sim/market_packets.h"

class CSimChartService;

constexpr uint16_t kSimDealsRequest = 0x0201;
constexpr uint16_t kSimIndexMinutesRequest = 0x0202;
constexpr size_t kSimDealRequestSize = 19;
constexpr size_t kSimDealRecordSize = 18;
constexpr size_t kSimIndexMinuteSize = 16;
// The trades kept per stock; beyond it the earliest minute holding several is folded into one.
constexpr size_t kSimMaxDeals = 32767;

struct SimDeal {
  uint16_t minute;  // trading-minute index with 0x2000 sell-initiated or 0x4000 buy-initiated
  int32_t price;
  int32_t cumVolume;
  int32_t bid;
  int32_t ask;
};

struct SimIndexMinute {
  int32_t value = 0;
  int32_t cumVolume = 0;
  int32_t cumAmount = 0;
  int16_t rising = 0;
  int16_t falling = 0;
};

class CSimDeals {
 public:
  static bool IsDealRequest(uint16_t type) { return type == kSimDealsRequest || type == kSimIndexMinutesRequest; }
  // Under a market clock, after the chart service seeded today: the minutes that passed, one trade each.
  void Seed(const CSimMarket& m, const CSimChartService& chart);
  // What the last push traded: called after every push.
  void Observe(const CSimMarket& m);
  // The reply to a request; none for a request of another size or an unknown security.
  std::vector<SimPacket> Answer(const CSimMarket& m, const uint8_t* request, size_t size) const;

  const std::vector<SimDeal>& Deals(int stock) const;
  const std::vector<SimIndexMinute>& IndexMinutes(int stock) const;

 private:
  struct StockDay {
    std::vector<SimDeal> deals;
    int32_t lastVolume = 0;
  };
  void Add(StockDay& day, const SimDeal& deal);
  // Rising and falling stocks of each exchange (0 Shanghai, 1 Shenzhen) as the quotes stand.
  void CountMarket(const CSimMarket& m, int16_t rising[2], int16_t falling[2]) const;

  std::map<int, StockDay> stocks_;
  std::map<int, std::vector<SimIndexMinute>> indexes_;
};
