// The records in which charts, history files and replies hold bars and ticks, and the analysis
// periods with their codes. Header only: the simulator builds the same records.
#pragma once

#include <cstdint>

#include "core/period_codes.h"

#pragma pack(push, 1)
// A bar in memory, in replies, in futures history files and in data packages. Prices are integers
// in the contract's price unit.
struct ST_KLine {
  int32_t time;    // seconds since 1970; day bars at the session's day
  int32_t open;
  int32_t high;
  int32_t low;
  int32_t close;
  int32_t volume;  // hands for futures, the stock's volume unit for stocks
  int32_t extra;   // open interest for futures; amount for stocks (0 from a stock history file)
};
static_assert(sizeof(ST_KLine) == 28);

// A bar of stock history files and stock data packages.
struct ST_StkKLine {
  int32_t date;    // YYYYMMDD; intraday files MMDDhhmm
  int32_t open;
  int32_t high;
  int32_t low;
  int32_t close;
  int32_t amount;
  int32_t volume;
  uint8_t zero[12];
};
static_assert(sizeof(ST_StkKLine) == 40);

// One trade of the tick chart and of its replies.
struct ST_TickRec {
  int32_t time;
  int32_t bid;          // with chart flags 0x04; futures with open interest: the day's change of it
  int32_t dayVolume;    // cumulative
  int16_t oiChange;     // open-interest change of this trade
  uint8_t oiChangeHigh; // the next byte of the same source value
  char direction;       // 'B' buy, 'S' sell, '-' unknown
  int32_t last;
  int32_t volume;       // of this trade
  int32_t ask;          // with chart flags 0x04; open interest for futures
};
static_assert(sizeof(ST_TickRec) == 28);
#pragma pack(pop)


// Request codes: bits 4..7 of a chart request's type word; also the kinds of the day-bar fold.
constexpr uint8_t PERIOD_REQ_CUSTOM_MIN = 0x30;
constexpr uint8_t PERIOD_REQ_DAY = 0x90;
constexpr uint8_t PERIOD_REQ_WEEK = 0xA0;
constexpr uint8_t PERIOD_REQ_MONTH = 0xB0;

inline bool IsIntradayPeriod(int period) { return period <= PERIOD_MIN120; }
inline bool IsDayPeriod(int period) { return period == PERIOD_DAY || period == PERIOD_CUSTOM_DAY; }

struct PeriodDef {
  const char* title;     // "%d分钟" takes the custom minutes; "" where the chart shows none
  uint16_t command;      // 0: none
  uint8_t requestCode;   // 0: none, or a request of its own (ticks)
  int32_t barSeconds;    // length of an intraday bar in the live rule; 0 for the others
};

// Indexed by period code; codes 2 and 3 are unused.
inline constexpr PeriodDef kPeriods[PERIOD_COUNT] = {
    {"Tick", 32977, 0, 0},
    {"", 32978, 0, 0},
    {"", 0, 0, 0},
    {"", 0, 0, 0},
    {"%d分钟", 32981, PERIOD_REQ_CUSTOM_MIN, 0},
    {"1分钟", 32982, 0x10, 60},
    {"3分钟", 32983, 0x20, 180},
    {"5分钟", 32984, 0x40, 300},
    {"15分钟", 32985, 0x50, 900},
    {"30分钟", 32986, 0x60, 1800},
    {"60分钟", 32987, 0x70, 3600},
    {"120分钟", 32988, 0x80, 7200},
    {"日线", 32989, PERIOD_REQ_DAY, 0},
    {"周线", 32990, PERIOD_REQ_WEEK, 0},
    {"月线", 32991, PERIOD_REQ_MONTH, 0},
    {"", 0, PERIOD_REQ_DAY, 0},
};

// The bar length of an intraday period in the live rule; the custom minutes count at least 1, so a
// custom period read as 0 from the settings still has bars.
inline int32_t PeriodBarSeconds(int period, int customMinutes) {
  if (period == PERIOD_CUSTOM_MIN) return (customMinutes > 0 ? customMinutes : 1) * 60;
  if (period < 0 || period >= PERIOD_COUNT) return 0;
  return kPeriods[period].barSeconds;
}
