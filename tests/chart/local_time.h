// Local times in Asia/Shanghai for the bar tests, worked out by the C library apart from the code
// under test.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>

inline int32_t LocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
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
  return static_cast<int32_t>(mktime(&tm));
}

inline struct tm LocalFields(int64_t t) {
  time_t tt = static_cast<time_t>(t);
  struct tm tm {};
  localtime_r(&tt, &tm);
  return tm;
}
