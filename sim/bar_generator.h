// Seeded bars and trades for the chart requests: day and minute bars, ticks and live quotes, with
// open interest for futures; the same seed gives the same history.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "chart/bar_records.h"
#include "core/market_records.h"

// The exchanges' clock: China time, UTC+8 without daylight saving.
constexpr int32_t kSimExchangeUtcOffset = 8 * 3600;
// A seeded day trades at least kSimDayLotsLeast lots and less than kSimDayLotsSpan more, today as
// the days before; the live trades under the market clock keep that pace.
constexpr uint32_t kSimDayLotsLeast = 1000;
constexpr uint32_t kSimDayLotsSpan = 50000;

// A trading section of the day, in minutes of the day: [open, close).
struct SimSection {
  int16_t open;
  int16_t close;
};

class CSimBarGenerator {
 public:
  // Prices are in price units and move by whole ticks; futures carry open interest in the bars'
  // last field and in the ticks, stocks an amount.
  CSimBarGenerator(uint32_t seed, int32_t firstPrice, int32_t tick, bool futures);

  // count day bars, one per weekday from the date (YYYYMMDD) on, each timed at local midnight.
  std::vector<ST_KLine> DayBars(int32_t firstDate, int count);
  // The bars of one trading day, periodMinutes long over the sections, each timed at its start.
  std::vector<ST_KLine> MinuteBars(int32_t date, int periodMinutes, const std::vector<SimSection>& sections);
  // The 1-minute bars of a past trading day over the sections, each timed at its start, that fold
  // into the day's bar: the first opens at its open, the last closes at its close, their extremes
  // are its high and low and their volumes add up to its volume. Futures walk their open interest
  // from the day before to the day's (the bar's last field); stocks carry volume x close / 100.
  std::vector<ST_KLine> MinutesOfDay(const ST_KLine& day, int32_t openInterestBefore,
                                     const std::vector<SimSection>& sections);
  // count trades of one day from the first section's opening on, one to five seconds apart (across
  // breaks when a section ends).
  std::vector<ST_TickRec> Ticks(int32_t date, int count, const std::vector<SimSection>& sections);
  // The live futures quotes of those trades: time, day open, high, low, last, day volume, open interest.
  static std::vector<ST_QhHq> QuotesOfTicks(const std::vector<ST_TickRec>& ticks);

  // Local midnight of a YYYYMMDD date on the exchanges' clock.
  static int64_t DayStart(int32_t date);

 private:
  int32_t Step();          // moves the price one trade along its walk
  int32_t TradeVolume();
  int32_t StepOpenInterest(int32_t volume, int16_t* change);

  std::mt19937 m_rng;
  int32_t m_price;
  int32_t m_tick;
  bool m_bFutures;
  int32_t m_openInterest;
};
