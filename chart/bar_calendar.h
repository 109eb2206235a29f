// The local calendar of bar times by arithmetic: the chart's hot paths place thousands of bars and
// every quote in days, weeks and months without a C-library call per bar. The date conversions are
// inline, so the simulator stamps its bars by the same rules.
#pragma once

#include <cstdint>

// A moment on the local calendar.
struct BarDay {
  int32_t day;     // local days since 1970-01-01 (day 0 was a Thursday)
  int32_t second;  // second of the local day, 0..86399
};

// The local zone's offset from UTC at t, in seconds (east positive), from the C library.
int32_t LocalUtcOffset(int64_t t);
// t on the local calendar of a zone whose offset is utcOffset.
inline BarDay BarDayAt(int64_t t, int32_t utcOffset) {
  const int64_t local = t + utcOffset;
  if (local >= 0) {
    const uint64_t u = static_cast<uint64_t>(local);
    return {static_cast<int32_t>(u / 86400), static_cast<int32_t>(u % 86400)};
  }
  const int64_t day = (local - 86399) / 86400;
  return {static_cast<int32_t>(day), static_cast<int32_t>(local - day * 86400)};
}
// t on the local calendar. The offset is kept for the rest of the local day it was asked for (the
// exchanges' zone keeps no daylight saving), so a run of quotes of one day costs one lookup.
BarDay LocalBarDay(int64_t t);

inline int WeekdayOf(int32_t day) {
  return day >= 0 ? static_cast<int>((static_cast<uint32_t>(day) + 4) % 7) : ((day % 7) + 11) % 7;
}  // 0 = Sunday

struct CivilDate {
  int year;
  int month;  // 1-12
  int mday;   // 1-31
};

// Days and civil dates convert by the proleptic Gregorian rules in 400-year eras.
constexpr CivilDate CivilFromDay(int32_t day) {
  const int64_t z = static_cast<int64_t>(day) + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int mday = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0)), month, mday};
}
constexpr int32_t DayFromCivil(int year, int month, int mday) {
  const int64_t y = year - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + mday - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<int32_t>(era * 146097 + doe - 719468);
}
static_assert(DayFromCivil(1970, 1, 1) == 0 && CivilFromDay(DayFromCivil(2000, 2, 29)).mday == 29);

// Months since year 0: equal for two days of one calendar month.
constexpr int32_t MonthKey(int32_t day) {
  const CivilDate c = CivilFromDay(day);
  return c.year * 12 + c.month - 1;
}

// The moment of local midnight that starts a YYYYMMDD date; -1 for a date that does not parse.
// The last date asked for is kept, as every stock quote of a day asks for the same one.
int64_t LocalDateStart(int32_t yyyymmdd);
