// The hours the simulated exchanges trade, as dist/JyTime.cfg and dist/NightTrade.cfg describe them
// to the terminal, and the market clock that runs them at wall pace from a chosen time of day.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "sim/bar_generator.h"

// A day record of JyTime.cfg: kind 'S' names one market byte (hex1), 'C' a range (hex1..hex2).
struct SimDayRecord {
  char kind;
  uint8_t hex1, hex2;
  int16_t open;     // minute of the day
  int16_t minutes;  // trading minutes
  struct {
    int16_t start, length;  // start 0: none
  } breaks[3];
};

// A night record: 21:00 to its close (a minute of the day, past midnight when below the open).
struct SimNightRecord {
  int16_t open, close, length;
};

// A line of NightTrade.cfg.
struct SimNightEntry {
  uint8_t market;
  char prefix[4];
  int record;
};

const SimDayRecord* SimDayRecords(int* count);
const SimNightRecord* SimNightRecords(int* count);
const SimNightEntry* SimNightEntries(int* count);

// The trading axis of one stock or contract: the night part first, then the day; a minute of the
// day trades when it lies on it.
struct SimHours {
  const SimDayRecord* day = nullptr;  // none: it never trades
  SimNightRecord night{};             // length 0: no night part
  int Slots() const;
  // The slot of a minute of the day, -1 outside the sessions.
  int SlotOf(int minute) const;
  // The minute of the day of a slot (SlotOf's inverse on the axis).
  int MinuteOfSlot(int slot) const;
  bool InNight(int minute) const;
  // The sections of a trading day (days since 1970) in minutes from its midnight: the night on the
  // evening of the weekday before (negative minutes), then the day.
  std::vector<SimSection> Sections(int32_t day) const;
};

SimHours SimStockHours();
// The terminal's lookup: the variety's night record (first three code characters, or two for a
// code that starts with a letter), the index futures' own record, else the market's day record.
SimHours SimContractHours(uint8_t market, const char code[6]);

// "HH:MM" into a minute of the day; false for anything else.
bool ParseMarketTime(const char* text, int* minute);
// The exchange time (seconds since 1970) at which a clock set to the minute starts: that minute of
// the latest weekday on which it has passed by wall time now.
int64_t MarketClockStart(int minute, int64_t now);
// The trading date (YYYYMMDD) of an exchange time: its own weekday until the evening, the next
// weekday from 18:00 on and at a weekend (a night belongs to the next trading day, Friday's to Monday's).
int32_t TradingDateAt(int64_t exchangeTime);
// Minute of the day of an exchange time.
int MinuteOfDayAt(int64_t exchangeTime);
