#include "chart/day_fold.h"

#include <algorithm>

#include "chart/bar_calendar.h"

namespace {

constexpr int64_t kWeekSpan = 604800;
constexpr int64_t kMonthSpan = 2678400;
// From the start of a week (Sunday 00:00) to the last moment that still counts as that week.
constexpr int64_t kWeekReach = 601200;

// The reference side of the test, worked out once per period.
struct PeriodRef {
  int64_t time;
  int32_t monthFirstDay;  // local days of the reference's month: [first, end)
  int32_t monthEndDay;
};

PeriodRef MakeRef(int64_t tRef, int32_t utcOffset) {
  const int32_t day = BarDayAt(tRef, utcOffset).day;
  const CivilDate c = CivilFromDay(day);
  const int32_t first = day - (c.mday - 1);
  const int32_t end = c.month == 12 ? DayFromCivil(c.year + 1, 1, 1) : DayFromCivil(c.year, c.month + 1, 1);
  return {tRef, first, end};
}

int Boundary(int64_t t, const PeriodRef& ref, int kind, int32_t utcOffset) {
  const int64_t span = kind == PERIOD_REQ_WEEK ? kWeekSpan : kMonthSpan;
  const int64_t d = t - ref.time;
  if (d > span) return 1;
  if (d < -span) return -1;
  const BarDay bd = BarDayAt(t, utcOffset);
  if (kind == PERIOD_REQ_WEEK) {
    const int64_t weekStart = t - static_cast<int64_t>(WeekdayOf(bd.day)) * 86400 - bd.second / 60 * 60;
    if (ref.time < weekStart) return 1;
    if (ref.time <= weekStart + kWeekReach) return 0;
    return -1;
  }
  // Within a month's span the same month number is the same month.
  if (bd.day >= ref.monthFirstDay && bd.day < ref.monthEndDay) return 0;
  return d > 0 ? 1 : -1;
}

}  // namespace

int PeriodBoundary(int64_t t, int64_t tRef, int kind) {
  return Boundary(t, MakeRef(tRef, LocalUtcOffset(tRef)), kind, LocalUtcOffset(t));
}

std::vector<ST_KLine> FoldDayBars(const ST_KLine* days, int count, int kind) {
  std::vector<ST_KLine> out;
  if (days == nullptr || count <= 0) return out;
  out.reserve(static_cast<size_t>(count));
  // One offset serves the whole history when the zone had the same one at both ends, as the
  // exchanges' zone always has; otherwise every bar asks the C library.
  const int32_t firstOffset = LocalUtcOffset(days[0].time);
  const bool oneOffset = firstOffset == LocalUtcOffset(days[count - 1].time);
  auto offsetAt = [&](int64_t t) { return oneOffset ? firstOffset : LocalUtcOffset(t); };

  ST_KLine period = days[0];
  int64_t volume = days[0].volume;
  PeriodRef ref = MakeRef(days[0].time, firstOffset);
  auto close = [&](const ST_KLine& lastDay) {
    period.time = lastDay.time;
    period.close = lastDay.close;
    period.extra = lastDay.extra;
    period.volume = static_cast<int32_t>(std::clamp<int64_t>(volume, INT32_MIN, INT32_MAX));
    out.push_back(period);
  };
  for (int i = 1; i < count; ++i) {
    const ST_KLine& day = days[i];
    const int32_t offset = offsetAt(day.time);
    if (Boundary(day.time, ref, kind, offset) != 0) {
      close(days[i - 1]);
      period = day;
      volume = day.volume;
      ref = MakeRef(day.time, offset);
      continue;
    }
    period.high = std::max(period.high, day.high);
    period.low = std::min(period.low, day.low);
    volume += day.volume;
  }
  close(days[count - 1]);
  return out;
}
