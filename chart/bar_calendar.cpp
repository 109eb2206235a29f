/*
 * Finds the local UTC offset, the local day of a time and the start of a local date; each thread
 * keeps its last day and date, so repeated lookups skip the C library.
 */
#include "chart/bar_calendar.h"

#include <ctime>

int32_t LocalUtcOffset(int64_t t) {
  time_t tt = static_cast<time_t>(t);
  struct tm tm {};
  if (localtime_r(&tt, &tm) == nullptr) return 0;
  return static_cast<int32_t>(tm.tm_gmtoff);
}

BarDay LocalBarDay(int64_t t) {
  struct Cache {
    int64_t from = 1;  // empty: from > to
    int64_t to = 0;
    int32_t offset = 0;
  };
  thread_local Cache cache;
  if (t < cache.from || t >= cache.to) {
    cache.offset = LocalUtcOffset(t);
    BarDay d = BarDayAt(t, cache.offset);
    cache.from = t - d.second;
    cache.to = cache.from + 86400;
    return d;
  }
  return BarDayAt(t, cache.offset);
}

int64_t LocalDateStart(int32_t yyyymmdd) {
  struct Cache {
    // Date 0 with start -1 is already a valid entry, since month 0 fails the check below.
    int32_t date = 0;
    int64_t start = -1;
  };
  thread_local Cache cache;
  if (yyyymmdd == cache.date) return cache.start;
  int year = yyyymmdd / 10000, month = yyyymmdd / 100 % 100, mday = yyyymmdd % 100;
  int64_t start = -1;
  // Day 31 passes for any month; mktime carries 20260231 over to 3 March.
  if (year >= 1970 && month >= 1 && month <= 12 && mday >= 1 && mday <= 31) {
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = mday;
    // Lets mktime work out whether summer time applies on that date.
    tm.tm_isdst = -1;
    start = static_cast<int64_t>(mktime(&tm));
  }
  cache = {yyyymmdd, start};
  return start;
}
