/*
 * Turns calendar fields into epoch seconds with mktime, after switching the process to the
 * Shanghai zone it reads them in.
 */
#include "tests/support/shanghai_time.h"

#include <cstdlib>

time_t ShanghaiTime(int year, int month, int day, int hour, int minute, int second) {
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return mktime(&tm);
}
