/*
 * Matches a bar of leg 1 to a leg's bar by trying the cursor's neighbours, then a binary search,
 * so the leg's bars must be in ascending time order.
 */
#include "formula/align_leg_bar.h"

#include <algorithm>

int AlignLegBar(const ST_KLine* leg1, int leg1Count, int i, const ST_KLine* leg, int legCount, int* cursor) {
  if (leg == nullptr || legCount <= 0 || leg1 == nullptr || i < 0 || i >= leg1Count) return -1;
  const int32_t t = leg1[i].time;
  int c = *cursor;
  if (c < 0 || c >= legCount) c = *cursor = -1;
  if (c >= 0) {
    const int32_t at = leg[c].time;
    if (t == at) return c;
    if (t < at && c > 0 && t >= leg[c - 1].time) return *cursor = c - 1;
    if (t > at && (c + 1 >= legCount || t < leg[c + 1].time)) return c;
    if (c + 1 < legCount && t == leg[c + 1].time) return *cursor = c + 1;
  }
  // The last bar whose time is at or before t.
  const ST_KLine* end = leg + legCount;
  const ST_KLine* after = std::upper_bound(leg, end, t, [](int32_t v, const ST_KLine& b) { return v < b.time; });
  // The search stops one past the wanted bar: for times 10, 20, 30 and t 25 it gives 2 - 1 = 1.
  return *cursor = after == leg ? 0 : int(after - leg) - 1;
}
