// The simulated market: a seeded, deterministic set of stocks, indices, futures and options with a random walk.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// One stock-table category of a market: the figures its market head carries.
struct SimCategory {
  int16_t count = 0;
  int16_t first = 0;    // within its own market
  int16_t divisor = 100;
  int16_t minutes = 240;
  int16_t open1 = 570, close1 = 690, open2 = 780, close2 = 900;
};

// A stock or index as the server knows it; words[n] is quote word n (1-30), word 0 unused.
struct SimStock {
  uint8_t market = 0;
  char code[6] = {};
  char name[8] = {};
  char abbr[4] = {};
  int16_t attr = 0;
  int16_t number = 0;  // the server's stock number within its market
  int32_t prevClose = 0;
  int32_t extra = 0;   // code record field 27
  // The leading indicator's 12- and 26-minute averages and its signal average at the previous
  // day's close, as the initial data carries them; 0 until the day's history sets them.
  float lead[3] = {};
  int32_t words[31] = {};
  // Last price x volume summed over the day's trades; word 10, the amount, is it over 100 price
  // units per currency unit, rounded, so that amount x 100 / volume is the average price in
  // currency units.
  int64_t turnover = 0;
  int16_t bigCount[2] = {};  // [0] sell-initiated, [1] buy-initiated
  uint8_t lastSide = 0;      // of the last trade: 0x20 buy-initiated, 0x10 sell-initiated
  float bigAmount[2] = {};
  float bigVolume[2] = {};
};

// What an index carries of its market's stocks, kept as each one trades: rising, falling and all
// members, the bid and ask volumes summed (buy and sell force), the changes in 0.01 % summed and the
// members whose last trade was a buy or a sell.
struct SimIndexTally {
  int32_t up = 0, down = 0, members = 0;
  int64_t bid = 0, ask = 0, change = 0;
  int32_t longs = 0, shorts = 0;
};

// A futures, option or other-market contract; words[n] is quote word n (1-31).
struct SimContract {
  uint8_t market = 0;
  char code[6] = {};
  char id[31] = {};
  char name[8] = {};
  char abbr[4] = {};
  uint8_t type = 0;
  uint8_t varietyFlags = 0;
  uint8_t kind = 0;
  uint8_t decimals = 0;
  int16_t series = 0;      // bank 1 for futures, bank 2 for option-like contracts
  int32_t priceBase = 0;
  int32_t openInterest = 0;
  int32_t tick = 1;        // price units
  int32_t words[32] = {};
};

struct SimVarietyKey {
  uint8_t market = 0;
  char prefix[3] = {};
  int8_t lastDay = 0;
  int8_t monthOffset = 0;
  int16_t monthMask = 0;
  uint8_t flags = 0;
};

struct SimSeries {
  int32_t tick = 1;
  int32_t lot = 1;
  int32_t tickDivisor = 1;
  uint8_t order = 0;
};

struct SimQhMarket {
  uint8_t market = 0;
  char name[8] = {};
  int32_t sessionOffset = 0;  // seconds added to the times of day and longer bars
  int16_t count = 0;
};

class CSimMarket {
 public:
  // tradingDate is YYYYMMDD; dataTime the seconds since 1970 stamped into the initial data.
  CSimMarket(uint32_t seed, int32_t tradingDate, int32_t dataTime);

  int32_t TradingDate() const { return m_tradingDate; }
  int32_t DataTime() const { return m_dataTime; }
  int32_t QuoteTime() const { return m_quoteTime; }

  const SimCategory* Categories(int market) const { return market == 0 ? m_shCats : m_szCats; }
  const std::vector<SimStock>& Stocks() const { return m_stocks; }
  int ShanghaiTotal() const { return m_shTotal; }
  int16_t NumberMapSize(int market) const { return market == 0 ? m_shMapSize : m_szMapSize; }
  const std::vector<SimContract>& Contracts() const { return m_contracts; }
  const std::vector<SimVarietyKey>& VarietyKeys() const { return m_varieties; }
  const std::vector<SimSeries>& Series() const { return m_series; }
  int SeriesBank1() const { return m_seriesBank1; }
  int FirstOptionLike() const { return m_firstOptionLike; }
  const std::vector<SimQhMarket>& QhMarkets() const { return m_qhMarkets; }

  // Replaces a contract's price base and name, as a listing change would; the caller sends an update.
  void ChangeContract(int index, int32_t priceBase);

  // Moves stock s (index into Stocks()) one trade along its walk; returns the words that changed as a
  // push mask (bit b for word b + 4, bits 1-26) and the trade's direction (0x10 sell, 0x20 buy).
  // Under the market clock a trade the market makes (mayTradeBig), not one of a followed stock's
  // steady trades, is now and then a big order.
  uint32_t StepStock(int s, int32_t* volumeStep, uint8_t* side, bool mayTradeBig = false);
  // The same for contract c; mask bits are the futures push bits.
  uint32_t StepContract(int c, uint8_t* side);
  // Sets the last price (word 8) of stock s or contract c, as a trade at that price would.
  void SetStockLastPrice(int s, int32_t price) { m_stocks.at(static_cast<size_t>(s)).words[8] = price; }
  void SetContractLastPrice(int c, int32_t price) { m_contracts.at(static_cast<size_t>(c)).words[8] = price; }
  void SetStockLead(int s, float a12, float a26, float signal) {
    float* lead = m_stocks.at(static_cast<size_t>(s)).lead;
    lead[0] = a12;
    lead[1] = a26;
    lead[2] = signal;
  }
  // Moves contract c's last price and best bid and ask by delta, as the market moving on; a side
  // without a quote keeps none.
  void ShiftContractQuote(int c, int32_t delta);
  // Advances the quote clock by one second, or to wall time under a market clock.
  void Tick();
  // Sets the day so far of stock s or contract c: open, high, low, last, day volume and amount
  // (stocks) or open interest (contracts), with the quotes at the last price around them.
  void OpenStockDay(int s, int32_t open, int32_t high, int32_t low, int32_t last, int32_t volume, int32_t amount);
  void OpenContractDay(int c, int32_t open, int32_t high, int32_t low, int32_t last, int32_t volume, int32_t openInterest);
  // Runs the quote clock at wall pace, offset seconds ahead of wall time, from now on: only what
  // lies inside its hours trades, and a stock's word 1 is the clock's slot on its axis.
  void UseMarketClock(int64_t offset);
  bool Clocked() const { return m_clocked; }
  // Whether stock s or contract c trades at the quote clock (always without a market clock).
  bool StockTrades(int s) const;
  bool ContractTrades(int c) const;

  uint32_t Random(uint32_t n) { return static_cast<uint32_t>(m_rng() % n); }
  // The tally of the Shanghai (0) or Shenzhen (1) stocks.
  const SimIndexTally& IndexTally(int market) const { return m_tally[market != 0 ? 1 : 0]; }
  // An index's words 11-19 from its market's tally.
  static void IndexWordsOf(const SimIndexTally& t, int32_t* words);

 private:
  void BuildStocks();
  void BuildFutures();
  // Takes stock s out of (-1) or into (+1) its market's tally.
  void Tally(int s, int sign);
  // The lots of a trade under the market clock for a contract of that many minutes a day.
  int32_t ClockedLots(int slots);

  // The lots of a big order at that price.
  int32_t BigLots(int32_t price);

  // Under the market clock one trade the market makes in kClockedBigEvery is a big order.
  static constexpr uint32_t kClockedBigEvery = 300;

  std::mt19937 m_rng;
  int32_t m_tradingDate;
  int32_t m_dataTime;
  int32_t m_quoteTime;
  bool m_clocked = false;
  int64_t m_clockOffset = 0;
  SimCategory m_shCats[6];
  SimCategory m_szCats[6];
  std::vector<SimStock> m_stocks;
  SimIndexTally m_tally[2];
  int m_shTotal = 0;
  int16_t m_shMapSize = 0;
  int16_t m_szMapSize = 0;
  std::vector<SimContract> m_contracts;
  std::vector<SimVarietyKey> m_varieties;
  std::vector<SimSeries> m_series;
  int m_seriesBank1 = 0;
  int m_firstOptionLike = 0;
  std::vector<SimQhMarket> m_qhMarkets;
};
