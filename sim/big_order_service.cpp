#include "sim/big_order_service.h"

#include <algorithm>
#include <cstring>

#include "platform/afx/bytes.h"

namespace {

constexpr double kLevelValue[] = {50, 100, 200, 300, 500};
constexpr float kLevelLots = 500;
constexpr int32_t kLeastLots = 101;

// Type, the head's tag echoed, n, then n records (the orders given oldest first): int16 number,
// int16 minute, int32 price, float lots, uint8 side.
SimPacket Encode(uint16_t type, const uint8_t* head, const std::vector<const SimBigOrder*>& orders) {
  SimPacket p(12 + kSimBigOrderRecordSize * orders.size(), 0);
  std::memcpy(p.data(), head, 10);
  StoreLE<uint16_t>(p.data(), type);
  StoreLE<int16_t>(p.data() + 10, static_cast<int16_t>(orders.size()));
  // Newest first: the terminal writes a packet's records from its last, so its rows stay in order.
  uint8_t* r = p.data() + 12;
  for (auto it = orders.rbegin(); it != orders.rend(); ++it) {
    const SimBigOrder* o = *it;
    StoreLE<int16_t>(r, o->number);
    StoreLE<int16_t>(r + 2, o->minute);
    StoreLE<int32_t>(r + 4, o->price);
    float volume = o->volume;
    std::memcpy(r + 8, &volume, 4);
    r[12] = o->side;
    r += kSimBigOrderRecordSize;
  }
  return p;
}

}  // namespace

bool SimBigOrderAtLevel(const SimBigOrder& order, int level) {
  if (level < 0 || level >= kSimBigOrderLevels || order.volume < kLeastLots) return false;
  return level == 5 ? order.volume >= kLevelLots : order.value > kLevelValue[level];
}

void CSimBigOrders::Observe(const CSimMarket& m) {
  fresh_.clear();
  const std::vector<SimStock>& stocks = m.Stocks();
  for (size_t i = 0; i < stocks.size(); ++i) {
    const SimStock& s = stocks[i];
    if ((s.market & 0x0F) == 0) continue;  // an index trades nothing itself
    auto [at, first] = lastVolume_.try_emplace(static_cast<int>(i), s.words[9]);
    // Word 9 counts the stock's units, as the charts read it: lots are that over the units a lot.
    const int32_t lots = (s.words[9] - at->second) / (s.attr > 0 ? s.attr : 100);
    at->second = s.words[9];
    if (first || lots < kLeastLots) continue;
    SimBigOrder o{};
    o.number = static_cast<int16_t>(s.number + (s.market >= 0x20 ? 10000 : 0));
    o.minute = static_cast<int16_t>(s.words[1]);
    o.price = s.words[8];
    o.volume = static_cast<float>(lots);
    o.side = s.lastSide;
    o.value = static_cast<double>(static_cast<float>(o.price) * static_cast<float>(lots) * 0.00001f);
    bool counts = false;
    for (int level = 0; level < kSimBigOrderLevels; ++level) counts = counts || SimBigOrderAtLevel(o, level);
    if (!counts) continue;
    fresh_.push_back(o);
    if (day_.size() == kSimMaxBigOrders) day_.pop_front();
    day_.push_back(o);
  }
}

// 0x0010 -> uint16 type, int16 window, uint32 requester, int16 tag, int16 count 1, byte 0, byte the
// level (0-5), 5 bytes 0. Reply 0x0010: the first 10 bytes echoed, the day's orders at the level.
std::vector<SimPacket> CSimBigOrders::Answer(int client, const uint8_t* p, size_t size) {
  if (size != kSimBigOrderRequestSize) return {};
  const uint8_t level = p[13];
  if (level >= kSimBigOrderLevels) {
    standing_.erase(client);
    return {};
  }
  Standing& standing = standing_[client];
  standing.level = level;
  std::memcpy(standing.head, p, sizeof standing.head);
  std::vector<const SimBigOrder*> orders;
  for (const SimBigOrder& o : day_)
    if (SimBigOrderAtLevel(o, level)) orders.push_back(&o);
  return {Encode(kSimBigOrderRequest, p, orders)};
}

std::map<int, std::vector<SimPacket>> CSimBigOrders::TakePushes() {
  std::map<int, std::vector<SimPacket>> out;
  if (fresh_.empty()) return out;
  for (const auto& [client, standing] : standing_) {
    std::vector<const SimBigOrder*> orders;
    for (const SimBigOrder& o : fresh_) {
      if (!SimBigOrderAtLevel(o, standing.level)) continue;
      orders.push_back(&o);
      if (orders.size() == kSimBigOrdersPerPush) {
        out[client].push_back(Encode(kSimBigOrderPush, standing.head, orders));
        orders.clear();
      }
    }
    if (!orders.empty()) out[client].push_back(Encode(kSimBigOrderPush, standing.head, orders));
  }
  fresh_.clear();
  return out;
}
