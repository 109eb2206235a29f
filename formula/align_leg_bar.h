// The bar of a further comparison leg that lines up in time with a bar of the first leg.
#pragma once

#include "chart/bar_records.h"

// The last bar of the leg whose time is at or before the time of bar i of leg 1, bar 0 when every
// bar of the leg is later; -1 (no bar) when the leg has no bars or bar i lies outside leg 1's bars.
// cursor is the leg's last answer (-1 none): the bars next to it answer without a search.
int AlignLegBar(const ST_KLine* leg1, int leg1Count, int i, const ST_KLine* leg, int legCount, int* cursor);
