/*
 * Checks the simulated market data for the properties a chart relies on: sound prices, times
 * inside the trading sections, and totals that agree between day bars, minute bars, ticks and
 * quotes. The generator is random but seeded, so the tests compare runs for equality and otherwise
 * assert relations instead of fixed prices. Times are read back as Shanghai local time, whatever
 * zone the machine is set to.
 */
#include "sim/bar_generator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

struct tm ShanghaiFields(int64_t t) {
  // This changes the zone of the whole process and leaves it so. The tzset call is needed because
  // localtime_r need not look at TZ again by itself.
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  time_t tt = static_cast<time_t>(t);
  struct tm tm {};
  localtime_r(&tt, &tm);
  return tm;
}

template <typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

void ExpectSoundBar(const ST_KLine& b, bool futures) {
  EXPECT_LE(b.low, std::min(b.open, b.close));
  EXPECT_GE(b.high, std::max(b.open, b.close));
  EXPECT_GT(b.low, 0);
  EXPECT_GT(b.volume, 0);
  if (futures) {
    EXPECT_GE(b.extra, 0);
  }
}

TEST(SimBarGenerator, DayBarsFallOnWeekdaysAtMidnightAndRepeatForASeed) {
  for (bool futures : {false, true}) {
    CSimBarGenerator a(42, 1000, 1, futures), b(42, 1000, 1, futures), c(43, 1000, 1, futures);
    const auto bars = a.DayBars(20260102, 300);
    ASSERT_EQ(bars.size(), 300u);
    EXPECT_TRUE(SameBytes(bars, b.DayBars(20260102, 300)));
    EXPECT_FALSE(SameBytes(bars, c.DayBars(20260102, 300)));
    const struct tm first = ShanghaiFields(bars[0].time);
    // tm_year counts from 1900, so 2026-01-02 gives 126 * 10000 + 100 + 2 = 1260102.
    EXPECT_EQ(first.tm_year * 10000 + (first.tm_mon + 1) * 100 + first.tm_mday, 1260102);
    for (size_t i = 0; i < bars.size(); ++i) {
      SCOPED_TRACE(i);
      const struct tm tm = ShanghaiFields(bars[i].time);
      EXPECT_EQ(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec, 0);
      EXPECT_TRUE(tm.tm_wday >= 1 && tm.tm_wday <= 5);
      if (i > 0) {
        // Friday to Monday, three days, is the longest step allowed.
        EXPECT_LE(bars[i].time - bars[i - 1].time, 3 * 86400);
      }
      ExpectSoundBar(bars[i], futures);
    }
  }
}

// A past day's minutes fold into its day bar whatever its shape, and walk the open interest from
// the day before to the day's.
TEST(SimBarGenerator, MinutesOfADayFoldIntoItsDayBar) {
  // Sections are minutes since midnight with the end excluded: 75 + 60 + 90 = 225 bars, the last
  // one starting at minute 899.
  const std::vector<SimSection> sections = {{540, 615}, {630, 690}, {810, 900}};
  const int64_t midnight = CSimBarGenerator::DayStart(20260310);
  struct Case {
    const char* name;
    ST_KLine day;
    int32_t openInterestBefore;
  } cases[] = {
      {"a wide day", {0, 3000, 3100, 2900, 3050, 40000, 120000}, 119000},
      {"closing at the high", {0, 2950, 3100, 2900, 3100, 1000, 5000}, 6000},
      {"opening at the low", {0, 2900, 2990, 2900, 2960, 225, 0}, 40},
      {"a flat day", {0, 3000, 3000, 3000, 3000, 7, 100}, 100},
      {"no volume", {0, 3000, 3010, 2990, 2994, 0, 100}, 90},
  };
  // Taken by copy, since the table leaves the time at 0 and it is filled in here.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    c.day.time = static_cast<int32_t>(midnight);
    CSimBarGenerator gen(9, c.day.open, 2, true);
    const std::vector<ST_KLine> bars = gen.MinutesOfDay(c.day, c.openInterestBefore, sections);
    ASSERT_EQ(bars.size(), 225u);
    EXPECT_EQ(bars.front().time, midnight + 540 * 60);
    EXPECT_EQ(bars.back().time, midnight + 899 * 60);
    EXPECT_EQ(bars.front().open, c.day.open);
    EXPECT_EQ(bars.back().close, c.day.close);
    EXPECT_EQ(bars.back().extra, c.day.extra);
    int32_t high = bars.front().high, low = bars.front().low;
    int64_t volume = 0;
    for (const ST_KLine& b : bars) {
      EXPECT_LE(b.low, std::min(b.open, b.close));
      EXPECT_GE(b.high, std::max(b.open, b.close));
      // Zero is allowed here, so ExpectSoundBar, which wants a positive volume, cannot be used.
      EXPECT_GE(b.volume, 0);
      EXPECT_GE(b.extra, 0);
      high = std::max(high, b.high);
      low = std::min(low, b.low);
      volume += b.volume;
    }
    EXPECT_EQ(high, c.day.high);
    EXPECT_EQ(low, c.day.low);
    EXPECT_EQ(volume, c.day.volume);
  }
}

TEST(SimBarGenerator, MinuteBarsAndTicksKeepToTheSections) {
  const std::vector<SimSection> sections = {{570, 690}, {780, 900}};
  CSimBarGenerator gen(5, 3000, 2, true);
  const auto bars = gen.MinuteBars(20260310, 15, sections);
  ASSERT_EQ(bars.size(), 16u);
  // Bar 7 starts at 570 + 7 * 15 = 675 and bar 8 opens the second section at 780.
  EXPECT_EQ(bars[8].time - bars[7].time, (780 - 675) * 60) << "the break is skipped";
  for (const ST_KLine& b : bars) ExpectSoundBar(b, true);

  const auto ticks = gen.Ticks(20260310, 4000, sections);
  ASSERT_EQ(ticks.size(), 4000u);
  int32_t volume = 0;
  for (size_t i = 0; i < ticks.size(); ++i) {
    SCOPED_TRACE(i);
    const ST_TickRec& t = ticks[i];
    const struct tm tm = ShanghaiFields(t.time);
    const int minute = tm.tm_hour * 60 + tm.tm_min;
    EXPECT_TRUE((minute >= 570 && minute < 690) || (minute >= 780 && minute < 900));
    if (i > 0) {
      EXPECT_GT(t.time, ticks[i - 1].time);
    }
    volume += t.volume;
    EXPECT_EQ(t.dayVolume, volume);
    EXPECT_EQ(t.last % 2, 0) << "whole ticks";
    // For these futures ticks, ask carries the open interest and oiChange the tick's own change.
    // The first tick's ask less its oiChange is therefore the open interest before the day, and
    // bid is the distance from it.
    EXPECT_EQ(t.bid, t.ask - (ticks[0].ask - ticks[0].oiChange)) << "the day's open-interest change";
  }
  const auto quotes = CSimBarGenerator::QuotesOfTicks(ticks);
  EXPECT_EQ(quotes.back().Word(9), volume);
  EXPECT_EQ(quotes.back().Word(QH_WORD_OPEN_INTEREST), ticks.back().ask);
}

}  // namespace
