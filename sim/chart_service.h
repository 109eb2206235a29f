// The quote server's answers to the chart requests: ten seeded years of day bars per stock and
// contract ending yesterday at its price base, seeded minute bars of the past days, today's bars
// from the live quote and the trades the server pushed, and the information-index request.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "chart/bar_records.h"
#include "sim/chart_fault.h"
#include "sim/market_model.h"
#include "sim/market_packets.h"
#include "sim/stock_events.h"

constexpr size_t kSimChartRequestSize = 21;
// Bits that make a bar request a comparison chart's leg request.
constexpr uint16_t kSimLegBits = 0x4008;
constexpr int kSimHistoryYears = 10;
constexpr int kSimReplyTicks = 11;
constexpr size_t kSimReplyTickSize = 18;
constexpr int32_t kSimMaxReplyBars = 32767;
constexpr uint16_t kSimDayTrendRequest = 0x0F00;
constexpr size_t kSimDayTrendRequestSize = 26;
constexpr size_t kSimDayTrendRecordSize = 20;
// Today's minutes kept per stock or contract: a day and its night at most.
constexpr size_t kSimMaxTodayMinutes = 1440;
// The tick request's period code, and the trades kept per stock or contract for it.
constexpr uint8_t kSimTickCode = 0xD0;
constexpr size_t kSimMaxTicks = 32767;

class CSimChartService {
 public:
  explicit CSimChartService(uint32_t seed) : seed_(seed) {}

  // Whether the type is a chart request this service answers.
  static bool IsChartRequest(uint16_t type);
  // The replies to one request of the client: a bar reply, or the empty information index.
  std::vector<SimPacket> Answer(const CSimMarket& m, int client, const uint8_t* request, size_t size);
  // Folds what changed in the market since the last call into today's minute bars and trade list,
  // as one update per stock or contract: called after every push.
  void Observe(const CSimMarket& m);
  void SetFault(SimChartFault f) { fault_ = f; }
  // What every information-index answer gets wrong from now on.
  void SetInfoIndexFault(SimInfoIndexFault f) { infoFault_ = f; }
  // Under a market clock, once before the first push: today's minutes that passed before the clock
  // from each one's seeded walk, and its quote set to where they end.
  void SeedToday(CSimMarket& m);

  // Today's minute bars of a stock so far (time = the trading-minute index, extra its amount) and
  // the day's volume after each; both empty before any.
  void StockToday(int stock, std::vector<ST_KLine>* minutes, std::vector<int32_t>* cumVolume) const;

  // The day history of a stock (futures false) or contract, oldest first: kSimHistoryYears of
  // weekdays ending on the weekday before the trading date, the last closing at the price base.
  // Times at local midnight.
  std::vector<ST_KLine> DayHistory(const CSimMarket& m, bool futures, int index) const;
  // Every bar a chart of the request code (0x90 day, 0x40 five minutes ...) would get of a stock or
  // contract, oldest first: what the after-market download sends.
  std::vector<ST_KLine> AllBars(const CSimMarket& m, bool futures, int index, uint8_t code) const;
  // Today's minutes of stock s: at minute index i its close and the day's volume then; false with none.
  bool StockMinutes(int s, std::vector<int32_t>* close, std::vector<int32_t>* cumVolume, int points) const;
  // The exchange offset of a contract's market (0 for stocks).
  static int32_t ExchangeOffset(const CSimMarket& m, int contract);

 private:
  struct Instrument {
    bool futures = false;
    int index = -1;
    bool operator<(const Instrument& o) const { return std::tie(futures, index) < std::tie(o.futures, o.index); }
  };
  struct Trade {
    int32_t minute;  // stocks: minute index; futures: quote time
    int32_t price;
    int32_t volume;  // raw day-volume step
    int32_t dayVolume;  // the day's volume after the trade: what a stock's tick carries
    int32_t oiChange;
    uint8_t side;
  };
  struct Today {
    int32_t lastDayVolume = 0;
    int32_t lastDayAmount = 0;
    int32_t lastOpenInterest = 0;
    std::vector<ST_KLine> minutes;  // 1-minute bars: stocks by minute index (time = index), futures by start
    std::vector<int32_t> minuteCumVolume;
    std::vector<Trade> ticks;       // the last kSimReplyTicks trades
    std::deque<ST_TickRec> trades;  // the session's trades as tick records, oldest dropped
  };
  using BlockKey = std::tuple<int, int, uint16_t, std::string>;

  // The bars of the kind; of the minute kinds only as many past days as give more than `asked`
  // bars before `before` (a reply then knows there are older ones).
  std::vector<ST_KLine> Bars(const CSimMarket& m, Instrument ins, uint8_t code, int custom, int64_t before,
                             size_t asked) const;
  // The bars of a past day folded from its minutes, which fold into the day bar.
  std::vector<ST_KLine> PastMinuteBars(const CSimMarket& m, Instrument ins, const ST_KLine& day,
                                       int32_t openInterestBefore, int minutes) const;
  std::vector<ST_KLine> TodayBars(const CSimMarket& m, Instrument ins, uint8_t code, int minutes) const;
  // 0x0F00: the minutes of the day the request names, as price and cumulative volume records.
  SimPacket DayTrendReply(const CSimMarket& m, const uint8_t* request, size_t size) const;
  // The tick request: the newest ticks, or on a plain repeat the block before the oldest sent.
  SimPacket TickReply(const CSimMarket& m, Instrument ins, const uint8_t* request, uint16_t type, size_t asked,
                      const BlockKey& key, size_t* count);
  // A trade as the tick chart of the stock or contract holds it, volumes not yet divided.
  void AddTrade(Instrument ins, const int32_t* words, int32_t time, int32_t volumeStep, int32_t oiChange,
                uint8_t side, uint8_t chartFlags);
  SimPacket BarReply(const CSimMarket& m, Instrument ins, const uint8_t* request, uint16_t type,
                     const std::vector<ST_KLine>& bars, size_t from, size_t to, bool nothingOlder) const;

  uint32_t seed_;
  std::map<Instrument, Today> today_;
  std::map<BlockKey, int64_t> oldestSent_;  // per client, window, type and key: the oldest bar time sent
  std::map<BlockKey, ST_TickRec> oldestTick_;  // the same for ticks: the oldest tick sent
  SimChartFault fault_ = SimChartFault::kNone;
  SimInfoIndexFault infoFault_ = SimInfoIndexFault::kNone;
};

// Writes a day file for every stock and contract of the market into dataDir ("data/" under it, as
// the terminal's data directory holds them), ending lastDate's weekday, and the ex-rights stores
// into its Info/; the number of files.
int WriteSimHistoryFiles(const CSimMarket& m, uint32_t seed, const std::string& dataDir, int32_t lastDate);
