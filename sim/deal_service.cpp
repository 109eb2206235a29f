/*
 * Builds each stock's list of trades and each index's minute line for the day, and answers
 * requests for them in packed binary form. Seed replaces everything with what the chart's minutes
 * show; Observe then extends it from the quotes after each push, and Answer only reads. The two
 * are joined by StockDay's lastVolume: a stock has traded when its cumulative volume has risen
 * above that figure. Volumes are kept cumulative throughout, which lets trades be merged without
 * losing any volume.
 */
#include "sim/deal_service.h"

#include <algorithm>
#include <cstring>

#include "platform/afx/bytes.h"
#include "sim/chart_service.h"

namespace {

constexpr uint16_t kSell = 0x2000;
constexpr uint16_t kBuy = 0x4000;
constexpr uint16_t kMinuteBits = 0x1FFF;
constexpr size_t kReplyHead = 12;
constexpr int kMaxMinutes = 241;

// The low half of the market byte is 0 for an index; the high half gives the exchange. So 0x10 is
// an index of exchange 0, and 0x21 a stock of exchange 1.
bool IsIndex(const SimStock& s) { return (s.market & 0x0F) == 0; }
int ExchangeOf(const SimStock& s) { return (s.market >> 4) == 1 ? 0 : 1; }

// The key is one market byte followed by six code bytes. Gives -1 when no stock matches.
int FindStock(const CSimMarket& m, const uint8_t* key) {
  const std::vector<SimStock>& stocks = m.Stocks();
  for (size_t i = 0; i < stocks.size(); ++i)
    if (stocks[i].market == key[0] && std::memcmp(stocks[i].code, key + 1, 6) == 0) return static_cast<int>(i);
  return -1;
}

// The reply repeats the request's first 10 bytes, then holds the record count as 16 bits and the
// records from byte 12. kSimMaxDeals equals the largest count that field can carry.
SimPacket ReplyHead(const uint8_t* request, size_t records, size_t recordSize) {
  SimPacket p(kReplyHead + records * recordSize, 0);
  std::memcpy(p.data(), request, 10);
  StoreLE<int16_t>(p.data() + 10, static_cast<int16_t>(records));
  return p;
}

}  // namespace

const std::vector<SimDeal>& CSimDeals::Deals(int stock) const {
  static const std::vector<SimDeal> kNone;
  auto it = stocks_.find(stock);
  return it == stocks_.end() ? kNone : it->second.deals;
}

const std::vector<SimIndexMinute>& CSimDeals::IndexMinutes(int stock) const {
  static const std::vector<SimIndexMinute> kNone;
  auto it = indexes_.find(stock);
  return it == indexes_.end() ? kNone : it->second;
}

void CSimDeals::Add(StockDay& day, const SimDeal& deal) {
  day.deals.push_back(deal);
  if (day.deals.size() <= kSimMaxDeals) return;
  // The earliest minute with several trades becomes its last one: the cumulative volume keeps the sum.
  std::vector<SimDeal>& d = day.deals;
  // Trades i to j - 1 go and j stays. For three trades of minute 5 with cumulative volumes 100,
  // 150 and 180, only the one at 180 remains, and the list shrinks by two.
  for (size_t i = 0; i + 1 < d.size(); ++i) {
    size_t j = i;
    while (j + 1 < d.size() && (d[j + 1].minute & kMinuteBits) == (d[i].minute & kMinuteBits)) ++j;
    if (j > i) {
      d.erase(d.begin() + static_cast<std::ptrdiff_t>(i), d.begin() + static_cast<std::ptrdiff_t>(j));
      return;
    }
  }
  // No minute holds two trades in a row, so the oldest trade is given up to keep the limit.
  d.erase(d.begin());
}

void CSimDeals::CountMarket(const CSimMarket& m, int16_t rising[2], int16_t falling[2]) const {
  rising[0] = rising[1] = falling[0] = falling[1] = 0;
  for (const SimStock& s : m.Stocks()) {
    // A stock without a price or a previous close counts on neither side, and neither does one
    // that is unchanged.
    if (IsIndex(s) || s.words[8] == 0 || s.prevClose == 0) continue;
    const int x = ExchangeOf(s);
    if (s.words[8] > s.prevClose) ++rising[x];
    if (s.words[8] < s.prevClose) ++falling[x];
  }
}

void CSimDeals::Seed(const CSimMarket& m, const CSimChartService& chart) {
  stocks_.clear();
  indexes_.clear();
  const std::vector<SimStock>& stocks = m.Stocks();
  // Per exchange and minute: the stocks whose last seeded price by then is above or below the close.
  std::vector<int16_t> up[2], down[2];
  for (int x = 0; x < 2; ++x) {
    up[x].assign(kMaxMinutes, 0);
    down[x].assign(kMaxMinutes, 0);
  }
  std::vector<ST_KLine> minutes;
  std::vector<int32_t> cum;
  for (size_t i = 0; i < stocks.size(); ++i) {
    const SimStock& s = stocks[i];
    chart.StockToday(static_cast<int>(i), &minutes, &cum);
    if (minutes.empty()) continue;
    if (IsIndex(s)) {
      std::vector<SimIndexMinute>& list = indexes_[static_cast<int>(i)];
      int32_t amount = 0;
      for (size_t k = 0; k < minutes.size(); ++k) {
        // The minute index is used to address the up and down tables later, so it is held within 0
        // to 240.
        const int index = std::clamp(minutes[k].time, 0, kMaxMinutes - 1);
        amount += minutes[k].extra;
        if (static_cast<int>(list.size()) <= index) list.resize(static_cast<size_t>(index) + 1);
        list[static_cast<size_t>(index)] = {minutes[k].close, cum[k], amount, 0, 0};
      }
      continue;
    }
    StockDay& day = stocks_[static_cast<int>(i)];
    const int x = ExchangeOf(s);
    size_t k = 0;
    // Starting from the previous close keeps a stock out of both counts until its first bar; after
    // that the last price carries through minutes without one.
    int32_t price = s.prevClose;
    for (int minute = 0; minute < kMaxMinutes && k < minutes.size(); ++minute) {
      if (minutes[k].time == minute) {
        const ST_KLine& b = minutes[k];
        price = b.close;
        // A bar that closes below its open counts as sold, otherwise as bought: minute 30 of a
        // falling bar is stored as 0x201E. The ask is the close and the bid one price unit below
        // it.
        Add(day, {static_cast<uint16_t>(minute | (b.close < b.open ? kSell : kBuy)), b.close, cum[k], b.close - 1, b.close});
        ++k;
      }
      if (price > s.prevClose) ++up[x][static_cast<size_t>(minute)];
      if (price < s.prevClose) ++down[x][static_cast<size_t>(minute)];
    }
    // The baseline for Observe, so that the first push adds only volume not yet traded here.
    day.lastVolume = s.words[9];
  }
  // A second pass, because the rising and falling counts are complete only once every stock has
  // been through the loop above.
  for (auto& [i, list] : indexes_) {
    const int x = ExchangeOf(stocks[static_cast<size_t>(i)]);
    for (size_t k = 0; k < list.size(); ++k) {
      // A value of 0 marks a minute that resize left blank. It takes the figures of the minute
      // before, which was itself filled already; the counts still come from its own minute.
      if (k > 0 && list[k].value == 0) list[k] = {list[k - 1].value, list[k - 1].cumVolume, list[k - 1].cumAmount, 0, 0};
      list[k].rising = up[x][k];
      list[k].falling = down[x][k];
    }
  }
}

void CSimDeals::Observe(const CSimMarket& m) {
  const std::vector<SimStock>& stocks = m.Stocks();
  int16_t rising[2], falling[2];
  bool counted = false;
  for (size_t i = 0; i < stocks.size(); ++i) {
    const SimStock& s = stocks[i];
    const int minute = std::clamp(s.words[1], 0, kMaxMinutes - 1);
    if (IsIndex(s)) {
      // Before its first trade an index's time word is the open's minute of the day, off the axis.
      if (s.words[8] == 0 || s.words[1] < 0 || s.words[1] >= kMaxMinutes) continue;
      std::vector<SimIndexMinute>& list = indexes_[static_cast<int>(i)];
      // Counting walks all stocks, so it is done at most once per call, when the first index needs
      // it.
      if (!counted) {
        CountMarket(m, rising, falling);
        counted = true;
      }
      const int x = ExchangeOf(s);
      const SimIndexMinute now{s.words[8], s.words[9], s.words[10], rising[x], falling[x]};
      // Minutes that passed without a push hold the last minute's figures.
      const SimIndexMinute carry = list.empty() ? now : list.back();
      while (static_cast<int>(list.size()) < minute) list.push_back(carry);
      // A later push in the same minute overwrites that minute's entry. With minutes 0 to 2
      // present and a push in minute 5, 3 and 4 are filled with the figures of 2, and 5 is
      // appended.
      if (static_cast<int>(list.size()) == minute) list.push_back(now);
      list[static_cast<size_t>(minute)] = now;
      continue;
    }
    StockDay& day = stocks_[static_cast<int>(i)];
    // With lastVolume 100, a new volume of 160 and a last trade of 20, two trades are added, at
    // cumulative volumes 140 and 160.
    if (s.words[9] > day.lastVolume) {
      const auto head = static_cast<uint16_t>(minute | (s.lastSide == 0x10 ? kSell : kBuy));
      // Several trades between two pushes: the earlier ones as one, so that the last is the quote's own.
      if (s.words[4] > 0 && s.words[9] - day.lastVolume > s.words[4])
        Add(day, {head, s.words[8], s.words[9] - s.words[4], s.words[11], s.words[17]});
      Add(day, {head, s.words[8], s.words[9], s.words[11], s.words[17]});
    }
    // Set even when nothing traded, so a volume that falls back becomes the new baseline.
    day.lastVolume = s.words[9];
  }
}

std::vector<SimPacket> CSimDeals::Answer(const CSimMarket& m, const uint8_t* request, size_t size) const {
  std::vector<SimPacket> replies;
  if (size != kSimDealRequestSize) return replies;
  const uint16_t type = LoadLE<uint16_t>(request);
  const int stock = FindStock(m, request + 12);
  if (stock < 0) return replies;
  if (type == kSimDealsRequest) {
    const std::vector<SimDeal>& deals = Deals(stock);
    SimPacket p = ReplyHead(request, deals.size(), kSimDealRecordSize);
    // Holds the real price, not the 0 that was sent, so prices 500, 500, 510, 510 go out as 500,
    // 0, 510, 0.
    int32_t last = 0;
    for (size_t k = 0; k < deals.size(); ++k) {
      uint8_t* r = p.data() + kReplyHead + k * kSimDealRecordSize;
      StoreLE<uint16_t>(r, deals[k].minute);
      // A price as the one before goes as 0.
      StoreLE<int32_t>(r + 2, k > 0 && deals[k].price == last ? 0 : deals[k].price);
      StoreLE<int32_t>(r + 6, deals[k].cumVolume);
      StoreLE<int32_t>(r + 10, deals[k].bid);
      StoreLE<int32_t>(r + 14, deals[k].ask);
      last = deals[k].price;
    }
    replies.push_back(std::move(p));
  } else if (type == kSimIndexMinutesRequest) {
    const std::vector<SimIndexMinute>& list = IndexMinutes(stock);
    SimPacket p = ReplyHead(request, list.size(), kSimIndexMinuteSize);
    for (size_t k = 0; k < list.size(); ++k) {
      uint8_t* r = p.data() + kReplyHead + k * kSimIndexMinuteSize;
      StoreLE<int32_t>(r, list[k].value);
      StoreLE<int32_t>(r + 4, list[k].cumVolume);
      StoreLE<int32_t>(r + 8, list[k].cumAmount);
      StoreLE<int16_t>(r + 12, list[k].rising);
      StoreLE<int16_t>(r + 14, list[k].falling);
    }
    replies.push_back(std::move(p));
  }
  return replies;
}
