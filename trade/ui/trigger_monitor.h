// The day's trigger log of the conditional and arbitrage monitors and the lines they write to it.
#pragma once

#include <string>

#include "platform/afx/cstring.h"

// The trade folder, the trading day as YYYYMMDD and "Cf.txt"; empty before a day's files load.
extern CString g_strCfLogPath;

// A monitor line: the text, the record index, its condition flags, trailing distance, stop-loss,
// take-profit, trailing level and last price, with the reason when it fired (reason < 0: none).
std::string FormatMonitorLine(const char* what, int index, unsigned conditions, double distance, double stopLoss,
                              double takeProfit, double level, double last, int reason);
