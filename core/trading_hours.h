// The trading-hours table: one minute axis per kind of market, skipping the breaks of the day.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
// All minutes are minutes of the day (0-1439); an "index" is a position on the trading-minute axis.
struct ST_JyTime {
  char kind;                 // first character of the configuration line; 'S' 24 hours, 'N' night
  int16_t openMinute;
  int16_t firstSectionEnd;   // short form only
  int16_t secondSectionOpen; // short form only
  int16_t lastMinute;        // open + trading minutes + the three break lengths - 1
  int16_t tradingMinutes;
  uint8_t hex1;
  uint8_t hex2;
  struct Break {
    int16_t start;           // 0 = none
    int16_t length;
    int16_t indexBefore;     // axis index of the last minute before the break
  } breaks[3];
  uint8_t impCount;
  int16_t impMinutes[10];
  int16_t impIndexes[10];
  uint8_t careCount;
  int16_t careMinutes[7];
  int16_t careIndexes[7];
  int16_t tradingMinutesCopy;
  int32_t openSeconds;       // set for the 24-hour record
  int16_t nightOpen;
  int16_t nightClose;
  int16_t nightLength;
  int16_t nightWindows[4];   // 20, 4, 8, 16 in every night record
};
static_assert(sizeof(ST_JyTime) == 121);

// One line of NightTrade.cfg: which varieties of a market trade at night under which night record.
struct ST_NightTradeEntry {
  uint8_t market;
  char prefix[3];
  uint8_t zero;
  uint8_t nightRecord;       // 0-3
};
static_assert(sizeof(ST_NightTradeEntry) == 6);
#pragma pack(pop)

constexpr int kMaxNightTradeEntries = 60;
constexpr int kNightRecords = 4;

// The [JyTime] records of JyTime.cfg followed by the built-in 24-hour record.
extern ST_JyTime* g_pJyTimes;
extern int g_nJyTimes;
extern ST_JyTime g_pNightTimes[kNightRecords];
extern ST_NightTradeEntry g_nightTradeMap[kMaxNightTradeEntries];
extern int g_nNightTrade;

// Reads JyTime.cfg and NightTrade.cfg of the folder (ending with a separator) into the tables above,
// replacing what they held. Missing files leave only the built-in records and an empty map. A
// record whose last minute is not after its opening is left empty and named in the log; a 'P'
// record, which only ends the lookup of a market's record, is kept as it is.
void LoadTradingHours(const char* appDir);

// The axis index of a minute of the day; inBreak is set inside a break and at or after the close.
int SessionMinuteToIndex(int minute, const ST_JyTime& rec, bool* inBreak);
