// The quote server's index trends: the day so far of an index minute by minute for the overview
// (0x0601 多空指标, 0x0602 ADL, 0x0603 买卖力道), the index trend (0x0600) and the leading page
// (0x0700), from today's minutes and the index words its stocks keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "sim/market_model.h"
#include "sim/market_packets.h"

class CSimChartService;

constexpr size_t SIM_INDEX_TREND_REQUEST_SIZE = 19;
constexpr int SIM_INDEX_TREND_POINTS = 241;
constexpr uint16_t SIM_TWO_INDEX_REQUEST = 0x0D00;
constexpr size_t SIM_TWO_INDEX_REQUEST_SIZE = 26;

inline bool IsIndexTrendRequest(uint16_t type) {
  return (type >= 0x0600 && type <= 0x0603) || type == 0x0700 || type == SIM_TWO_INDEX_REQUEST;
}

// The record size of a reply type.
size_t IndexTrendRecordSize(uint16_t type);

class CSimIndexTrends {
 public:
  // Keeps each index's words 14-19 under its current minute: called after every push.
  void Observe(const CSimMarket& m);
  // The reply to a request; none for a request of another size or an unknown index.
  std::vector<SimPacket> Answer(const CSimMarket& m, const CSimChartService& chart, const uint8_t* request,
                                size_t size) const;

 private:
  std::vector<SimPacket> AnswerTwoIndices(const CSimMarket& m, const CSimChartService& chart, const uint8_t* request,
                                          size_t size) const;

  struct Words {
    bool seen = false;
    int32_t w[20] = {};
  };
  std::map<int, std::vector<Words>> minutes_;  // by index stock, SIM_INDEX_TREND_POINTS each
};
