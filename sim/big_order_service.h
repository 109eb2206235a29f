// The quote server's big orders: every trade of the day large enough for a threshold, the list at
// a client's threshold (0x0010) and, while its request stands, each push's new ones (0x0011) with
// the request's head.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "sim/market_model.h"
#include "sim/market_packets.h"

constexpr uint16_t kSimBigOrderRequest = 0x0010;
constexpr uint16_t kSimBigOrderPush = 0x0011;
constexpr size_t kSimBigOrderRequestSize = 19;
constexpr size_t kSimBigOrderRecordSize = 13;
constexpr int kSimBigOrderLevels = 6;
// The newest orders the day keeps and a reply carries, and the records of one pushed packet.
constexpr size_t kSimMaxBigOrders = 10000;
constexpr size_t kSimBigOrdersPerPush = 50;

struct SimBigOrder {
  int16_t number;  // the stock's server number: its own in Shanghai, 10000 + its own in Shenzhen
  int16_t minute;
  int32_t price;
  float volume;   // lots
  uint8_t side;   // 0x20 buy, 0x10 sell
  double value;   // last price x lots x 0.00001, as the terminal's big-order tally weighs it
};

// Whether an order counts at a threshold: 50, 100, 200, 300 or 500 (levels 0-4) by value, 500 lots
// (level 5); never below 101 lots.
bool SimBigOrderAtLevel(const SimBigOrder& order, int level);

class CSimBigOrders {
 public:
  // What the last push traded: called after every push.
  void Observe(const CSimMarket& m);
  // The reply to a request, which stands for the client from then on; none for another size.
  std::vector<SimPacket> Answer(int client, const uint8_t* request, size_t size);
  // The 0x0011 packets of the orders the last Observe found, for each client whose request stands.
  std::map<int, std::vector<SimPacket>> TakePushes();
  void Forget(int client) { standing_.erase(client); }

 private:
  std::deque<SimBigOrder> day_;
  std::vector<SimBigOrder> fresh_;
  std::map<int, int32_t> lastVolume_;  // by stock
  // A client's standing request: its level and its head, which every push echoes so that the
  // terminal routes the push to the page that asked.
  struct Standing {
    uint8_t level = 0;
    uint8_t head[10] = {};
  };
  std::map<int, Standing> standing_;
};
