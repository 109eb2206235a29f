// The day's trigger log of the conditional and arbitrage monitors and the lines they write to it.
#pragma once

#include <cstddef>

#include "platform/afx/cstring.h"

// The trade folder, the trading day as YYYYMMDD and "Cf.txt"; empty before a day's files load.
extern CString g_strCfLogPath;

// The longest monitor line with its NUL.
constexpr size_t CF_LOG_LINE_SIZE = 200;

// A monitor line into out (size bytes): the text, the record index, its condition flags, trailing distance,
// stop-loss, take-profit, trailing level and last price, with the reason when it fired (reason < 0:
// none); cut to the buffer.
void FormatMonitorLine(char* out, size_t size, const char* what, int index, unsigned conditions,
                       double distance, double stopLoss, double takeProfit, double level, double last, int reason);
