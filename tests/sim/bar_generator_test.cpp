#include "sim/bar_generator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

struct tm ShanghaiFields(int64_t t) {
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
    EXPECT_EQ(first.tm_year * 10000 + (first.tm_mon + 1) * 100 + first.tm_mday, 1260102);
    for (size_t i = 0; i < bars.size(); ++i) {
      SCOPED_TRACE(i);
      const struct tm tm = ShanghaiFields(bars[i].time);
      EXPECT_EQ(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec, 0);
      EXPECT_TRUE(tm.tm_wday >= 1 && tm.tm_wday <= 5);
      if (i > 0) {
        EXPECT_LE(bars[i].time - bars[i - 1].time, 3 * 86400);
      }
      ExpectSoundBar(bars[i], futures);
    }
  }
}

TEST(SimBarGenerator, MinuteBarsAndTicksKeepToTheSections) {
  const std::vector<SimSection> sections = {{570, 690}, {780, 900}};
  CSimBarGenerator gen(5, 3000, 2, true);
  const auto bars = gen.MinuteBars(20260310, 15, sections);
  ASSERT_EQ(bars.size(), 16u);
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
    EXPECT_EQ(t.bid, t.ask - (ticks[0].ask - ticks[0].oiChange)) << "the day's open-interest change";
  }
  const auto quotes = CSimBarGenerator::QuotesOfTicks(ticks);
  EXPECT_EQ(quotes.back().Word(9), volume);
  EXPECT_EQ(quotes.back().Word(QH_WORD_OPEN_INTEREST), ticks.back().ask);
}

}  // namespace
