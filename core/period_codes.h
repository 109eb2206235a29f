// The analysis periods by code: the chart's period, the index of the period commands and of
// g_nKPeriod. Header only: the pages, the charts and the simulator share them.
#pragma once

constexpr int PERIOD_TICK = 0;
constexpr int PERIOD_TREND = 1;        // the intraday trend page
constexpr int PERIOD_CUSTOM_MIN = 4;   // minutes of the custom periods
constexpr int PERIOD_MIN1 = 5;
constexpr int PERIOD_MIN3 = 6;
constexpr int PERIOD_MIN5 = 7;
constexpr int PERIOD_MIN15 = 8;
constexpr int PERIOD_MIN30 = 9;
constexpr int PERIOD_MIN60 = 10;
constexpr int PERIOD_MIN120 = 11;
constexpr int PERIOD_DAY = 12;
constexpr int PERIOD_WEEK = 13;
constexpr int PERIOD_MONTH = 14;
constexpr int PERIOD_CUSTOM_DAY = 15;  // days of the custom periods; no command
constexpr int PERIOD_COUNT = 16;
