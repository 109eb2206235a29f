/*
 * Two table-driven jobs share this code. The first picks a day record and perhaps a night record
 * for a stock or contract, and SimHours then maps minutes to slots on one axis, night first and
 * day after, with the breaks cut out. The second turns wall time into exchange days, to place a
 * clock start or a trading date. Records are picked by their position in the tables, so their
 * order matters. Days off are weekends only; no holiday is considered.
 */
#include "sim/market_hours.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "chart/bar_calendar.h"
#include "sim/bar_generator.h"

namespace {

// Stocks; the futures exchanges '0'-'4'; '5'; Hong Kong; the index futures of '5'.
constexpr SimDayRecord kDayRecords[] = {
    {'S', 0x00, 0x00, 570, 240, {{691, 89}, {0, 0}, {0, 0}}},
    {'C', 0x30, 0x34, 540, 225, {{616, 14}, {691, 119}, {0, 0}}},
    {'S', 0x35, 0x00, 570, 255, {{691, 89}, {0, 0}, {0, 0}}},
    {'S', 0x50, 0x00, 555, 375, {{721, 59}, {0, 0}, {0, 0}}},
    {'S', 0x35, 0x00, 570, 240, {{691, 89}, {0, 0}, {0, 0}}},
};
// This record shares market 0x35 with an earlier one, so the market scan in SimContractHours stops
// before it and only this index reaches it.
constexpr int kIndexFuturesRecord = 4;

constexpr SimNightRecord kNightRecords[] = {{1260, 150, 330}, {1260, 60, 240}, {1260, 1410, 150}, {1260, 1380, 120}};

// The last field indexes kNightRecords, so reordering those records changes the hours of each
// variety here.
constexpr SimNightEntry kNightEntries[] = {
    {0x30, "au", 0}, {0x30, "ag", 0}, {0x33, "sc", 0}, {0x30, "cu", 1}, {0x30, "al", 1}, {0x30, "zn", 1},
    {0x30, "pb", 1}, {0x30, "ni", 1}, {0x30, "sn", 1}, {0x30, "ss", 1}, {0x30, "ao", 1}, {0x33, "bc", 1},
    {0x30, "rb", 3}, {0x30, "hc", 3}, {0x30, "bu", 3}, {0x30, "ru", 3}, {0x30, "fu", 3}, {0x30, "sp", 3},
    {0x30, "br", 3}, {0x33, "lu", 3}, {0x33, "nr", 3}, {0x31, "m2", 3}, {0x31, "y2", 3}, {0x31, "p2", 3},
    {0x31, "a2", 3}, {0x31, "b2", 3}, {0x31, "c2", 3}, {0x31, "cs", 3}, {0x31, "i2", 3}, {0x31, "j2", 3},
    {0x31, "jm", 3}, {0x31, "l2", 3}, {0x31, "v2", 3}, {0x31, "pp", 3}, {0x31, "eg", 3}, {0x31, "eb", 3},
    {0x31, "pg", 3}, {0x31, "rr", 3}, {0x32, "SR", 3}, {0x32, "CF", 3}, {0x32, "TA", 3}, {0x32, "MA", 3},
    {0x32, "RM", 3}, {0x32, "OI", 3}, {0x32, "FG", 3}, {0x32, "SA", 3}, {0x32, "CY", 3}, {0x32, "PF", 3},
    {0x32, "SH", 3}, {0x32, "PX", 3}, {0x30, "117", 1}, {0x30, "317", 1}, {0x30, "ZN0", 1},
    {0x30, "217", 3}, {0x30, "517", 3}, {0x31, "282", 3}, {0x31, "322", 3}, {0x32, "771", 3},
};

const SimNightRecord* NightFor(uint8_t market, const char code[6], size_t length) {
  for (const SimNightEntry& e : kNightEntries) {
    if (e.market != market) continue;
    // The zero fill means that a two-character prefix compared over three characters matches only
    // a code that ends there.
    char prefix[3] = {};
    std::memcpy(prefix, e.prefix, std::min<size_t>(3, std::strlen(e.prefix)));
    if (std::memcmp(prefix, code, length) == 0) return &kNightRecords[e.record];
  }
  return nullptr;
}

int DaySlotOf(const SimDayRecord& r, int minute) {
  if (minute < r.open) return -1;
  int slot = minute - r.open;
  // Breaks must be in ascending order with the unused ones last, since the loop stops at the first
  // start of 0. Stock minute 780 gives 780 - 570 - 89 = slot 121.
  for (const auto& b : r.breaks) {
    if (b.start == 0 || minute < b.start) break;
    if (minute < b.start + b.length) return -1;
    slot -= b.length;
  }
  return slot < r.minutes ? slot : -1;
}

}  // namespace

const SimDayRecord* SimDayRecords(int* count) {
  *count = static_cast<int>(std::size(kDayRecords));
  return kDayRecords;
}

const SimNightRecord* SimNightRecords(int* count) {
  *count = static_cast<int>(std::size(kNightRecords));
  return kNightRecords;
}

const SimNightEntry* SimNightEntries(int* count) {
  *count = static_cast<int>(std::size(kNightEntries));
  return kNightEntries;
}

int SimHours::Slots() const { return day == nullptr ? 0 : night.length + day->minutes; }

bool SimHours::InNight(int minute) const {
  // Adding 1440 before the remainder carries the night past midnight: minute 30 with open 1260
  // gives 210, which is inside a length of 330.
  return night.length > 0 && (minute - night.open + 1440) % 1440 < night.length;
}

int SimHours::SlotOf(int minute) const {
  if (day == nullptr || minute < 0 || minute >= 1440) return -1;
  if (InNight(minute)) return (minute - night.open + 1440) % 1440;
  const int slot = DaySlotOf(*day, minute);
  return slot < 0 ? -1 : night.length + slot;
}

int SimHours::MinuteOfSlot(int slot) const {
  if (day == nullptr || slot < 0 || slot >= Slots()) return -1;
  if (slot < night.length) return (night.open + slot) % 1440;
  int minute = day->open + slot - night.length;
  // The comparison uses the minute already shifted by earlier breaks. On the futures day without a
  // night, slot 137 starts at 677, becomes 691 after the first break and so also skips the second,
  // giving 810.
  for (const auto& b : day->breaks) {
    if (b.start == 0 || minute < b.start) break;
    minute += b.length;
  }
  return minute;
}

std::vector<SimSection> SimHours::Sections(int32_t day) const {
  std::vector<SimSection> out;
  if (this->day == nullptr) return out;
  if (night.length > 0) {
    // For a Monday this steps back to Friday, so a 21:00 open becomes -3 * 1440 + 1260 = -3060.
    int32_t before = day - 1;
    while (WeekdayOf(before) == 0 || WeekdayOf(before) == 6) --before;
    const int base = (before - day) * 1440 + night.open;
    out.push_back({static_cast<int16_t>(base), static_cast<int16_t>(base + night.length)});
  }
  int open = this->day->open, end = this->day->open + this->day->minutes;
  for (const auto& b : this->day->breaks) {
    if (b.start == 0) break;
    out.push_back({static_cast<int16_t>(open), b.start});
    open = b.start + b.length;
    // The end starts as open plus trading minutes, so each break pushes it later: 570 + 240 + 89 =
    // 899 for stocks.
    end += b.length;
  }
  out.push_back({static_cast<int16_t>(open), static_cast<int16_t>(end)});
  return out;
}

SimHours SimStockHours() {
  SimHours h;
  h.day = &kDayRecords[0];
  return h;
}

SimHours SimContractHours(uint8_t market, const char code[6]) {
  SimHours h;
  const SimNightRecord* night = NightFor(market, code, 3);
  const bool letterCode = code[0] < '0' || code[0] > '9';
  // Two characters are tried only for codes not starting with a digit; otherwise any code
  // beginning with "11" could match the entry "117".
  if (night == nullptr && letterCode) night = NightFor(market, code, 2);
  if (night != nullptr) {
    // A night record is the futures day record with the night in front.
    h.day = &kDayRecords[1];
    h.night = *night;
    return h;
  }
  if (market == 0x35 && code[0] == 'I') {
    h.day = &kDayRecords[kIndexFuturesRecord];
    return h;
  }
  // If no record covers the market, day stays null and the hours have no slots.
  for (const SimDayRecord& r : kDayRecords) {
    if ((r.kind == 'S' && r.hex1 == market) || (r.kind == 'C' && r.hex1 <= market && market <= r.hex2)) {
      h.day = &r;
      break;
    }
  }
  return h;
}

bool ParseMarketTime(const char* text, int* minute) {
  // The length is checked before any character is indexed, and *minute is written only on success.
  if (text == nullptr || std::strlen(text) != 5 || text[2] != ':') return false;
  for (int i : {0, 1, 3, 4})
    if (text[i] < '0' || text[i] > '9') return false;
  const int h = (text[0] - '0') * 10 + text[1] - '0', m = (text[3] - '0') * 10 + text[4] - '0';
  if (h > 23 || m > 59) return false;
  *minute = h * 60 + m;
  return true;
}

namespace {

int32_t ExchangeDay(int64_t t) { return BarDayAt(t, kSimExchangeUtcOffset).day; }
bool Weekday(int32_t day) { return WeekdayOf(day) != 0 && WeekdayOf(day) != 6; }

}  // namespace

int MinuteOfDayAt(int64_t exchangeTime) { return BarDayAt(exchangeTime, kSimExchangeUtcOffset).second / 60; }

int64_t MarketClockStart(int minute, int64_t now) {
  int32_t day = ExchangeDay(now);
  // A minute equal to the current one counts as passed and keeps today.
  if (MinuteOfDayAt(now) < minute) --day;
  while (!Weekday(day)) --day;
  // Subtracting the offset turns exchange-local midnight back into seconds since 1970.
  return int64_t{day} * 86400 - kSimExchangeUtcOffset + int64_t{minute} * 60;
}

int32_t TradingDateAt(int64_t exchangeTime) {
  int32_t day = ExchangeDay(exchangeTime);
  // Friday 21:00 moves to Saturday here, and the weekend loop carries it on to Monday.
  if (MinuteOfDayAt(exchangeTime) >= 18 * 60) ++day;
  while (!Weekday(day)) ++day;
  const CivilDate c = CivilFromDay(day);
  return c.year * 10000 + c.month * 100 + c.mday;
}
