// Day bars folded into week and month bars, and the week and month boundary test behind it.
#pragma once

#include <cstdint>
#include <vector>

#include "chart/bar_records.h"

// Whether t lies in an earlier (-1), the same (0) or a later (1) week (PERIOD_REQ_WEEK, Sunday to
// Saturday) or month (any other kind) than tRef, on the local calendar.
int PeriodBoundary(int64_t t, int64_t tRef, int kind);

// Folds count day bars, oldest first, into week (PERIOD_REQ_WEEK) or month (PERIOD_REQ_MONTH) bars:
// each takes the time, close and open interest of its last day, the open of its first, the extremes
// and the sum of the volumes (held at the int32 limit). Never more bars than days; none for none.
std::vector<ST_KLine> FoldDayBars(const ST_KLine* days, int count, int kind);
