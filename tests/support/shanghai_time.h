// Local times in Asia/Shanghai for the tests, worked out by the C library apart from the code under test.
#pragma once

#include <ctime>

// Local time in Asia/Shanghai as seconds since 1970; sets TZ for the whole test program.
time_t ShanghaiTime(int year, int month, int day, int hour = 10, int minute = 0, int second = 0);
