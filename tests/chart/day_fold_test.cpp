/*
 * Checks how day bars are gathered into week and month bars. One test places a time before, in or
 * after the period of a reference time, which is the decision where a bar ends; the others fold
 * whole histories. A short history is compared with bars worked out by hand, and long generated
 * ones with a plain second fold written here on calendar fields. Both comparisons go through one
 * helper that looks at all seven fields of a bar.
 */
#include "chart/day_fold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "local_time.h"
#include "sim/bar_generator.h"

namespace {

// The result is the place of t relative to ref: 1 for a later period, 0 for the same, -1 for an
// earlier one. Weeks run from Sunday to Saturday, so Thursday 12 March shares its week with Sunday
// the 8th but not with Saturday the 7th.
TEST(PeriodBoundary, PlacesATimeInAnEarlierTheSameOrALaterPeriod) {
  struct Case {
    const char* name;
    int kind;
    int32_t t;
    int32_t ref;
    int expected;
  };
  const Case cases[] = {
      {"Thursday, Monday before", PERIOD_REQ_WEEK, LocalTime(2026, 3, 12), LocalTime(2026, 3, 9), 0},
      {"Thursday, its Sunday", PERIOD_REQ_WEEK, LocalTime(2026, 3, 12), LocalTime(2026, 3, 8), 0},
      {"Thursday, the Saturday before", PERIOD_REQ_WEEK, LocalTime(2026, 3, 12), LocalTime(2026, 3, 7), 1},
      {"Monday, Thursday after", PERIOD_REQ_WEEK, LocalTime(2026, 3, 9), LocalTime(2026, 3, 12), 0},
      {"Friday, next Monday", PERIOD_REQ_WEEK, LocalTime(2026, 3, 6), LocalTime(2026, 3, 9), -1},
      {"two weeks on", PERIOD_REQ_WEEK, LocalTime(2026, 3, 20), LocalTime(2026, 3, 5), 1},
      {"two weeks back", PERIOD_REQ_WEEK, LocalTime(2026, 3, 5), LocalTime(2026, 3, 20), -1},
      {"last day, first day", PERIOD_REQ_MONTH, LocalTime(2026, 3, 31, 15), LocalTime(2026, 3, 1), 0},
      {"first day, the day before", PERIOD_REQ_MONTH, LocalTime(2026, 4, 1), LocalTime(2026, 3, 31), 1},
      {"the day before, first day", PERIOD_REQ_MONTH, LocalTime(2026, 3, 31), LocalTime(2026, 4, 1), -1},
      {"leap day, next day", PERIOD_REQ_MONTH, LocalTime(2024, 3, 1), LocalTime(2024, 2, 29), 1},
      {"a year on, same month", PERIOD_REQ_MONTH, LocalTime(2026, 3, 10), LocalTime(2025, 3, 10), 1},
      {"December, January", PERIOD_REQ_MONTH, LocalTime(2026, 1, 2), LocalTime(2025, 12, 31), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(PeriodBoundary(c.t, c.ref, c.kind), c.expected) << c.name;
}

ST_KLine Day(int year, int month, int mday, int32_t open, int32_t high, int32_t low, int32_t close, int32_t volume,
             int32_t extra) {
  return {LocalTime(year, month, mday), open, high, low, close, volume, extra};
}

// The size assertion leaves this helper before a shorter vector is indexed. The fields are
// compared as vectors, so a failure prints the whole bar.
void ExpectBars(const std::vector<ST_KLine>& got, const std::vector<ST_KLine>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    const ST_KLine &g = got[i], &w = want[i];
    EXPECT_EQ((std::vector<int32_t>{g.time, g.open, g.high, g.low, g.close, g.volume, g.extra}),
              (std::vector<int32_t>{w.time, w.open, w.high, w.low, w.close, w.volume, w.extra}))
        << "bar " << i;
  }
}

TEST(FoldDayBars, WeeksAndMonthsOfAWorkedHistory) {
  const std::vector<ST_KLine> days = {
      Day(2026, 3, 25, 10, 12, 9, 11, 100, 7),   // Wednesday
      Day(2026, 3, 26, 11, 15, 10, 14, 200, 8),
      Day(2026, 3, 27, 14, 14, 8, 9, 300, 9),    // Friday
      Day(2026, 3, 30, 9, 10, 7, 8, 400, 10),    // Monday
      Day(2026, 3, 31, 8, 9, 6, 9, 500, 11),
      Day(2026, 4, 1, 9, 20, 9, 19, 600, 12),    // Wednesday, a new month
      Day(2026, 4, 8, 19, 19, 18, 18, 700, 13),  // after a week's holiday
  };
  // Each bar takes its open from the first day and its time, close and extra from the last. The
  // week of 30 March runs into April: low 6 from the 31st, high 20 from 1 April, volume 400 + 500
  // + 600 = 1500. The month fold splits those same days at the 31st.
  ExpectBars(FoldDayBars(days.data(), static_cast<int>(days.size()), PERIOD_REQ_WEEK),
             {{days[2].time, 10, 15, 8, 9, 600, 9},
              {days[5].time, 9, 20, 6, 19, 1500, 12},
              {days[6].time, 19, 19, 18, 18, 700, 13}});
  ExpectBars(FoldDayBars(days.data(), static_cast<int>(days.size()), PERIOD_REQ_MONTH),
             {{days[4].time, 10, 15, 6, 9, 1500, 11}, {days[6].time, 9, 20, 9, 18, 1300, 13}});
  ExpectBars(FoldDayBars(days.data(), 1, PERIOD_REQ_WEEK), {days[0]});
  EXPECT_TRUE(FoldDayBars(days.data(), 0, PERIOD_REQ_MONTH).empty());

  // The two volumes add up to 4000000000, above the 2147483647 an int32_t can hold.
  const ST_KLine heavy[] = {Day(2026, 3, 2, 1, 1, 1, 1, 2000000000, 0), Day(2026, 3, 3, 1, 1, 1, 1, 2000000000, 0)};
  EXPECT_EQ(FoldDayBars(heavy, 2, PERIOD_REQ_MONTH).at(0).volume, INT32_MAX) << "held at the limit, not wrapped";
}

// The fold by the C library's calendar, one bar at a time.
std::vector<ST_KLine> ReferenceFold(const std::vector<ST_KLine>& days, int kind) {
  std::vector<ST_KLine> out;
  long lastKey = LONG_MIN;
  int64_t volume = 0;
  for (const ST_KLine& d : days) {
    const struct tm tm = LocalFields(d.time);
    // The eight hours turn the division into a day number at UTC+8, and subtracting the weekday
    // gives that week's Sunday, the same key for all seven days. Thursday 12 March 2026 is day
    // 20524, less 4 is 20520, the 8th. Months count twelve to a year, so equal months of different
    // years differ.
    const long key = kind == PERIOD_REQ_WEEK ? (d.time + 8 * 3600) / 86400 - tm.tm_wday
                                             : static_cast<long>(tm.tm_year) * 12 + tm.tm_mon;
    if (key != lastKey) {
      // The day is copied whole to set the open, then passes through the update below like the
      // others. Its volume is still counted once, because the sum restarts at 0 and overwrites the
      // copied value.
      out.push_back(d);
      volume = 0;
      lastKey = key;
    }
    ST_KLine& p = out.back();
    p.time = d.time;
    p.high = std::max(p.high, d.high);
    p.low = std::min(p.low, d.low);
    p.close = d.close;
    p.extra = d.extra;
    volume += d.volume;
    p.volume = static_cast<int32_t>(std::min<int64_t>(volume, INT32_MAX));
  }
  return out;
}

// The fold sized its output by the weeks or months from the first bar to now and failed when the
// bars reached that; bars after the clock then left the chart without bars.
TEST(FoldDayBars, BarsAfterTheClockFoldLikeAnyOthers) {
  struct Case {
    int32_t firstDate;
    int count;
    int kind;
  };
  const Case cases[] = {
      {20060102, 5000, PERIOD_REQ_WEEK},
      {20060102, 5000, PERIOD_REQ_MONTH},
      {20200101, 4500, PERIOD_REQ_WEEK},  // to 2037, far past the clock
      {20200101, 4500, PERIOD_REQ_MONTH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.firstDate) + " kind " + std::to_string(c.kind));
    CSimBarGenerator gen(c.firstDate, 2500, 1, true);
    const std::vector<ST_KLine> days = gen.DayBars(c.firstDate, c.count);
    ExpectBars(FoldDayBars(days.data(), c.count, c.kind), ReferenceFold(days, c.kind));
  }
}

}  // namespace
