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
  int32_t monthFirstDay;  // months: local days of the reference's month, [first, end)
  int32_t monthEndDay;
};

template <bool kWeek>
inline PeriodRef MakeRef(int64_t tRef, int32_t utcOffset) {
  if (kWeek) return {tRef, 0, 0};
  const int32_t day = BarDayAt(tRef, utcOffset).day;
  const CivilDate c = CivilFromDay(day);
  const int32_t first = day - (c.mday - 1);
  const int32_t end = c.month == 12 ? DayFromCivil(c.year + 1, 1, 1) : DayFromCivil(c.year, c.month + 1, 1);
  return {tRef, first, end};
}

template <bool kWeek>
inline int Boundary(int64_t t, const PeriodRef& ref, int32_t utcOffset) {
  const int64_t span = kWeek ? kWeekSpan : kMonthSpan;
  const int64_t d = t - ref.time;
  if (d > span) return 1;
  if (d < -span) return -1;
  const BarDay bd = BarDayAt(t, utcOffset);
  if (kWeek) {
    const int64_t weekStart = t - static_cast<int64_t>(WeekdayOf(bd.day)) * 86400 - static_cast<int64_t>(static_cast<uint32_t>(bd.second) / 60 * 60);
    if (ref.time < weekStart) return 1;
    if (ref.time <= weekStart + kWeekReach) return 0;
    return -1;
  }
  // Within a month's span the same month number is the same month.
  if (bd.day >= ref.monthFirstDay && bd.day < ref.monthEndDay) return 0;
  return d > 0 ? 1 : -1;
}

template <bool kWeek>
void Fold(const ST_KLine* days, int count, std::vector<ST_KLine>& out) {
  // One offset serves the whole history when the zone had the same one at both ends, as the
  // exchanges' zone always has; otherwise every bar asks the C library.
  const int32_t firstOffset = LocalUtcOffset(days[0].time);
  const bool oneOffset = firstOffset == LocalUtcOffset(days[count - 1].time);

  ST_KLine period = days[0];
  int64_t volume = days[0].volume;
  PeriodRef ref = MakeRef<kWeek>(days[0].time, firstOffset);
  auto close = [&](const ST_KLine& lastDay) {
    period.time = lastDay.time;
    period.close = lastDay.close;
    period.extra = lastDay.extra;
    period.volume = static_cast<int32_t>(std::clamp<int64_t>(volume, INT32_MIN, INT32_MAX));
    out.push_back(period);
  };
  for (int i = 1; i < count; ++i) {
    const ST_KLine& day = days[i];
    const int32_t offset = oneOffset ? firstOffset : LocalUtcOffset(day.time);
    if (Boundary<kWeek>(day.time, ref, offset) != 0) {
      close(days[i - 1]);
      period = day;
      volume = day.volume;
      ref = MakeRef<kWeek>(day.time, offset);
      continue;
    }
    period.high = std::max(period.high, day.high);
    period.low = std::min(period.low, day.low);
    volume += day.volume;
  }
  close(days[count - 1]);
}

}  // namespace

int PeriodBoundary(int64_t t, int64_t tRef, int kind) {
  if (kind == PERIOD_REQ_WEEK) return Boundary<true>(t, MakeRef<true>(tRef, 0), LocalUtcOffset(t));
  return Boundary<false>(t, MakeRef<false>(tRef, LocalUtcOffset(tRef)), LocalUtcOffset(t));
}

std::vector<ST_KLine> FoldDayBars(const ST_KLine* days, int count, int kind) {
  std::vector<ST_KLine> out;
  if (days == nullptr || count <= 0) return out;
  const bool week = kind == PERIOD_REQ_WEEK;
  // Room for every period the bars span, never more than one per day; the vector still grows should
  // the bars not be in order.
  const int64_t spanned =
      (static_cast<int64_t>(days[count - 1].time) - days[0].time) / (week ? kWeekSpan : 28 * 86400) + 2;
  out.reserve(static_cast<size_t>(std::clamp<int64_t>(spanned, 1, count)));
  if (week) {
    Fold<true>(days, count, out);
  } else {
    Fold<false>(days, count, out);
  }
  return out;
}
