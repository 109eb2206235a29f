// Local times in Asia/Shanghai for the bar tests, worked out by the C library apart from the code
// under test.
#pragma once

#include <cstdint>
#include <ctime>

#include "tests/support/shanghai_time.h"

inline int32_t LocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return static_cast<int32_t>(ShanghaiTime(year, month, day, hour, minute, second));
}

inline struct tm LocalFields(int64_t t) {
  time_t tt = static_cast<time_t>(t);
  struct tm tm {};
  localtime_r(&tt, &tm);
  return tm;
}
