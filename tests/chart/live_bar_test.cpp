/*
 * Feeds hand-made futures and stock quotes to ApplyTickToBar and checks three results together:
 * the bar, the return value that says a new bar was opened, and the running day volume left in the
 * LiveBarContext. Quote builds the packet and Push plays the chart, keeping the bars in a vector.
 * The context carries day volume from one quote to the next, so the quotes of a sequence depend on
 * their order. Stock quotes also need the global code table and market head, which a StockMarket
 * object sets up and clears again. The last test checks the live rule against an independent
 * grouping of simulated trades.
 */
#include "chart/live_bar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "local_time.h"
#include "sim/bar_generator.h"

namespace {

// A volumeUnit of 0 means that the record names no unit. The VolumeSplit cases show what then
// applies: 1 for futures and 100 for stocks.
ST_CodeRec Code(uint8_t market, int16_t volumeUnit) {
  ST_CodeRec c{};
  c.market = market;
  c.attr = volumeUnit;
  return c;
}

// Callers usually give just the first three fields. A zero in open, high or low means "not given",
// so a real price of 0 cannot be expressed there.
struct QuoteFields {
  int32_t time;  // futures: seconds; stocks: trading-minute index
  int32_t last;
  int32_t dayVol;
  int32_t open = 0, high = 0, low = 0, amount = 0, openInterest = 0;
};

// Serves both quote types, because the words used here have the same numbers in each.
template <typename Hq>
Hq Quote(const QuoteFields& f) {
  Hq q{};
  q.SetWord(1, f.time);
  // Open, high and low fall back to the last price, so a quote given as {time, 103, 1004} has 103
  // in all four price words.
  q.SetWord(5, f.open ? f.open : f.last);
  q.SetWord(6, f.high ? f.high : f.last);
  q.SetWord(7, f.low ? f.low : f.last);
  q.SetWord(8, f.last);
  q.SetWord(9, f.dayVol);
  q.SetWord(10, f.amount);
  q.SetWord(QH_WORD_OPEN_INTEREST, f.openInterest);
  return q;
}

// The chart's side of the rule: the last bar is replaced, or a new one appended.
template <typename Hq>
bool Push(std::vector<ST_KLine>& bars, const Hq& q, const ST_CodeRec& code, LiveBarContext& ctx) {
  // The rule works on a copy, because the old last bar must stay as it was when a new one is
  // opened. With no bars yet it starts from an all-zero bar.
  ST_KLine bar = bars.empty() ? ST_KLine{} : bars.back();
  bool opened = ApplyTickToBar(bar, q, code, ctx);
  if (opened) {
    bars.push_back(bar);
  } else if (!bars.empty()) {
    // If nothing was opened and there is no bar to replace, the copy is dropped and the vector
    // stays empty.
    bars.back() = bar;
  }
  return opened;
}

// With a unit of 1, bar volume is the plain difference of day volumes.
const ST_CodeRec kFutures = Code(MKT_SHFE, 1);

// A stock table of one Shenzhen record and its market head: trading date 2026-03-10, 09:30-11:30
// and 13:00-15:00.
class StockMarket {
 public:
  StockMarket() {
    // The global points into this object, so the object must outlive every lookup made through the
    // table.
    g_pZqCodes = &code_;
    g_nZqCodes = 1;
    g_szMarketHead = {};
    g_szMarketHead.date = 20260310;
    // The last four numbers are the session limits in minutes of the day: 570 is 09:30, 690 is
    // 11:30, 780 is 13:00 and 900 is 15:00.
    g_szMarketHead.cat[1] = {0, 1, 0, 100, 240, 0, 570, 690, 780, 900};
  }
  // Clears the globals so that no later test reads a pointer to a destroyed record.
  ~StockMarket() {
    g_pZqCodes = nullptr;
    g_nZqCodes = 0;
    g_szMarketHead = {};
  }
  // A copy's destructor would empty the globals while the first object was still in use.
  StockMarket(const StockMarket&) = delete;
  StockMarket& operator=(const StockMarket&) = delete;

 private:
  ST_CodeRec code_ = Code(0x21, 100);
};

TEST(LiveBarFutures, FiveMinuteBarsKeepTheirQuotesUntilTheNextBoundary) {
  struct Step {
    int32_t time;
    int32_t last;
    int32_t dayVol;
    bool opens;
    int32_t barTime;
    int32_t open, high, low, volume;
  };
  // Each row relies on the rows before it. Volume is counted from the day volume at which the
  // previous bar ended: 1010 - 990 gives 20 for the first bar, then 1011 - 1010 gives 1 for the
  // second.
  const Step steps[] = {
      {LocalTime(2026, 3, 10, 10, 5, 0), 100, 1000, true, LocalTime(2026, 3, 10, 10, 5, 0), 100, 100, 100, 10},
      {LocalTime(2026, 3, 10, 10, 7, 30), 103, 1004, false, LocalTime(2026, 3, 10, 10, 5, 0), 100, 103, 100, 14},
      {LocalTime(2026, 3, 10, 10, 9, 59), 98, 1010, false, LocalTime(2026, 3, 10, 10, 5, 0), 100, 103, 98, 20},
      {LocalTime(2026, 3, 10, 10, 10, 0), 99, 1011, true, LocalTime(2026, 3, 10, 10, 10, 0), 99, 99, 99, 1},
      // A quote inside a later bar's span opens that bar at its boundary.
      {LocalTime(2026, 3, 10, 10, 17, 42), 101, 1020, true, LocalTime(2026, 3, 10, 10, 15, 0), 101, 101, 101, 9},
      // The first quote after midnight keeps its own time.
      {LocalTime(2026, 3, 11, 0, 0, 30), 102, 1030, true, LocalTime(2026, 3, 11, 0, 0, 30), 102, 102, 102, 10},
  };
  LiveBarContext ctx;
  ctx.period = PERIOD_MIN5;
  ctx.dayVol = 990;  // as the reply's tail left it
  std::vector<ST_KLine> bars;
  for (const Step& s : steps) {
    // Labels a failure with the seconds since the first step, for example 150 for the quote at
    // 10:07:30.
    SCOPED_TRACE(s.time - steps[0].time);
    EXPECT_EQ(Push(bars, Quote<ST_QhHq>({s.time, s.last, s.dayVol}), kFutures, ctx), s.opens);
    const ST_KLine& b = bars.back();
    EXPECT_EQ(b.time, s.barTime);
    EXPECT_EQ(b.open, s.open);
    EXPECT_EQ(b.high, s.high);
    EXPECT_EQ(b.low, s.low);
    EXPECT_EQ(b.close, s.last);
    EXPECT_EQ(b.volume, s.volume);
    EXPECT_EQ(ctx.dayVol, s.dayVol);
  }
  // The bars opened at 10:05, 10:10, 10:15 and 00:00:30.
  EXPECT_EQ(bars.size(), 4u);
}

// A day of month, a weekday or a month number alone named a bar of another month, week or year.
TEST(LiveBarFutures, NewBarTestsCompareWholeDates) {
  struct Case {
    const char* name;
    int period;
    int32_t barTime;
    int32_t quoteTime;
    bool opens;
  };
  // The week turns between Saturday and Sunday. The two Mondays are 6 days and 18 hours apart, so
  // a test of elapsed time against seven days would wrongly keep them in one bar.
  const Case cases[] = {
      {"5 minutes, a month later at the same minute", PERIOD_MIN5, LocalTime(2026, 3, 10, 10, 5), LocalTime(2026, 4, 10, 10, 6), true},
      {"1 minute, the same minute", PERIOD_MIN1, LocalTime(2026, 3, 10, 10, 5), LocalTime(2026, 3, 10, 10, 5, 59), false},
      {"day, a year later on the same date", PERIOD_DAY, LocalTime(2025, 3, 10), LocalTime(2026, 3, 10, 10), true},
      {"day, later that day", PERIOD_DAY, LocalTime(2026, 3, 10), LocalTime(2026, 3, 10, 14, 59), false},
      {"custom days count as days", PERIOD_CUSTOM_DAY, LocalTime(2026, 3, 10), LocalTime(2026, 3, 11, 9), true},
      {"week, Wednesday then Thursday", PERIOD_WEEK, LocalTime(2026, 3, 11, 15), LocalTime(2026, 3, 12, 10), false},
      {"week, Wednesday then next Monday", PERIOD_WEEK, LocalTime(2026, 3, 11, 15), LocalTime(2026, 3, 16, 10), true},
      {"week, Monday then next Monday within 7 days", PERIOD_WEEK, LocalTime(2026, 3, 9, 15), LocalTime(2026, 3, 16, 9), true},
      {"week, Saturday then Sunday", PERIOD_WEEK, LocalTime(2026, 3, 14, 10), LocalTime(2026, 3, 15, 10), true},
      {"month, first and last day", PERIOD_MONTH, LocalTime(2026, 3, 2), LocalTime(2026, 3, 31, 14), false},
      {"month, a year later", PERIOD_MONTH, LocalTime(2025, 3, 10), LocalTime(2026, 3, 12), true},
  };
  for (const Case& c : cases) {
    LiveBarContext ctx;
    ctx.period = c.period;
    // The fields are the time, four prices, the volume and the extra value.
    ST_KLine bar{c.barTime, 100, 100, 100, 100, 5, 0};
    EXPECT_EQ(ApplyTickToBar(bar, Quote<ST_QhHq>({c.quoteTime, 101, 10}), kFutures, ctx), c.opens) << c.name;
  }
}

// Cumulative day figures become bar volume by difference, or whole for day periods.
TEST(LiveBar, VolumeSplit) {
  struct Case {
    const char* name;
    bool stock;
    int16_t unit;
    int period;
    bool sameBar;
    int32_t running;
    int32_t dayVol;
    int32_t expected;
  };
  // Every bar starts with volume 7, so "7 + 50" is the old volume plus the increase and a bare 50
  // shows that a new bar dropped the 7. Units divide and cut: an increase of 250 is 2 in hundreds
  // and 5 in fifties.
  const Case cases[] = {
      {"intraday adds the increase", false, 1, PERIOD_MIN1, true, 100, 150, 7 + 50},
      {"nothing is added before the running volume is known", false, 1, PERIOD_MIN1, true, 0, 150, 7},
      {"a day bar takes the day volume", false, 1, PERIOD_DAY, true, 100, 150, 150},
      {"a week bar adds the increase", false, 1, PERIOD_WEEK, true, 100, 150, 7 + 50},
      {"a day volume below the running one adds nothing", false, 1, PERIOD_MIN1, true, 100, 90, 7},
      {"nor opens a bar with negative volume", false, 1, PERIOD_MIN1, false, 100, 90, 0},
      {"a new intraday bar takes the increase", false, 1, PERIOD_MIN1, false, 100, 150, 50},
      {"a new day bar takes the day volume", false, 1, PERIOD_DAY, false, 100, 150, 150},
      {"futures without a unit count hands", false, 0, PERIOD_MIN1, false, 100, 350, 250},
      {"stocks without a unit count hundreds", true, 0, PERIOD_MIN1, false, 100, 350, 2},
      {"a unit of its own", true, 50, PERIOD_MIN1, false, 100, 350, 5},
  };
  StockMarket market;
  for (const Case& c : cases) {
    LiveBarContext ctx;
    ctx.period = c.period;
    ctx.dayVol = c.running;
    bool opened;
    if (c.stock) {
      const int32_t base = LocalTime(2026, 3, 10, 9, 30);
      // A bar one day older makes the quote open a new one whatever the period.
      ST_KLine bar{c.sameBar ? base : base - 86400, 100, 100, 100, 100, 7, 0};
      opened = ApplyTickToBar(bar, Quote<ST_ZqHq>({1, 101, c.dayVol}), Code(0x21, c.unit), ctx);
      EXPECT_EQ(bar.volume, c.expected) << c.name;
    } else {
      const int32_t base = LocalTime(2026, 3, 10, 10);
      ST_KLine bar{c.sameBar ? base : base - 86400, 100, 100, 100, 100, 7, 0};
      opened = ApplyTickToBar(bar, Quote<ST_QhHq>({base + 10, 101, c.dayVol}), Code(MKT_SHFE, c.unit), ctx);
      EXPECT_EQ(bar.volume, c.expected) << c.name;
    }
    EXPECT_EQ(opened, !c.sameBar) << c.name;
    // The running volume follows the quote even when it falls, so after 100 then 90 the next
    // increase is measured from 90.
    EXPECT_EQ(ctx.dayVol, c.dayVol) << c.name;
  }
}

TEST(LiveBarFutures, DayAndLongerBarsTakeTheDayPricesAndTheExchangeOffset) {
  LiveBarContext ctx;
  ctx.period = PERIOD_DAY;
  // Three hours move 21:30 to 00:30 of the next day, which is what makes the night quote leave the
  // bar of 10 March.
  ctx.exchOffset = 3 * 3600;
  ctx.chartFlags = CHART_FLAG_OPEN_INTEREST;
  // A night quote at 21:30 belongs to the next day's bar.
  ST_KLine bar{LocalTime(2026, 3, 10, 14), 100, 104, 96, 101, 500, 9000};
  QuoteFields f{LocalTime(2026, 3, 10, 21, 30), 102, 40};
  f.open = 101;
  f.high = 103;
  f.low = 100;
  f.openInterest = 9100;
  // The remaining checks build on the bar opened here, so a failure ends the test.
  ASSERT_TRUE(ApplyTickToBar(bar, Quote<ST_QhHq>(f), kFutures, ctx));
  EXPECT_EQ(bar.time, LocalTime(2026, 3, 11, 0, 30));
  EXPECT_EQ((std::vector<int32_t>{bar.open, bar.high, bar.low, bar.close, bar.volume, bar.extra}),
            (std::vector<int32_t>{101, 103, 100, 102, 40, 9100}));

  // The same bar widens to the day's extremes, not only to the last price.
  f.time += 60;
  f.last = 101;
  f.low = 95;
  // The day bar's volume becomes 55, the whole day figure, and not 40 + 55.
  f.dayVol = 55;
  EXPECT_FALSE(ApplyTickToBar(bar, Quote<ST_QhHq>(f), kFutures, ctx));
  EXPECT_EQ(bar.time, f.time + ctx.exchOffset);
  EXPECT_EQ((std::vector<int32_t>{bar.open, bar.high, bar.low, bar.close, bar.volume}),
            (std::vector<int32_t>{101, 103, 95, 101, 55}));

  // Without the open-interest flag the last field is left to the chart.
  ctx.chartFlags = 0;
  // A value unlike 9100, so that a write to the field would show.
  f.openInterest = 1;
  ApplyTickToBar(bar, Quote<ST_QhHq>(f), kFutures, ctx);
  EXPECT_EQ(bar.extra, 9100);
}

class LiveBarStocks : public ::testing::Test {
 protected:
  void SetUp() override { ctx_.period = PERIOD_MIN5; }
  bool Push(int32_t index, int32_t last, int32_t dayVol, int32_t amount) {
    QuoteFields f{index, last, dayVol};
    f.amount = amount;
    // The member hides the free function of the same name, hence the leading colons.
    return ::Push(bars_, Quote<ST_ZqHq>(f), code_, ctx_);
  }
  StockMarket market_;
  ST_CodeRec code_ = Code(0x21, 100);
  LiveBarContext ctx_;
  std::vector<ST_KLine> bars_;
};

// A stock bar is named by the last minute of its period: a bar at minute index 3 of a five-minute
// chart takes quotes up to index 5.
TEST_F(LiveBarStocks, BarsEndOnAMultipleOfThePeriodMinutes) {
  // Starting figures for the differences below: 1200 - 1000 is 200 shares, or 2 in units of 100,
  // and the amount grows by 60 - 50 = 10.
  ctx_.dayVol = 1000;
  ctx_.dayAmount = 50;
  EXPECT_TRUE(Push(3, 100, 1200, 60));
  EXPECT_EQ(bars_.back().time, LocalTime(2026, 3, 10, 9, 33));
  EXPECT_EQ(bars_.back().volume, 2);
  EXPECT_EQ(bars_.back().extra, 10);
  EXPECT_FALSE(Push(5, 102, 1500, 75));
  EXPECT_EQ(bars_.back().time, LocalTime(2026, 3, 10, 9, 35)) << "stock bars follow the quote's time";
  EXPECT_EQ(bars_.back().volume, 5);
  EXPECT_EQ(bars_.back().extra, 25);
  // Index 6 begins the span 6 to 10, so the quote at 9 stays in it. Index 121 is the first minute
  // after the 120 of the morning, which gives 13:01.
  EXPECT_TRUE(Push(6, 101, 1600, 80));
  // After the break the index goes on from the morning's end.
  EXPECT_FALSE(Push(9, 99, 1700, 85));
  EXPECT_TRUE(Push(121, 98, 1800, 90));
  EXPECT_EQ(bars_.back().time, LocalTime(2026, 3, 10, 13, 1));
  EXPECT_EQ(bars_.size(), 3u);
}

// The stock's day is its market's trading date: a stock resuming on the same day of a later month
// opens a new bar.
TEST_F(LiveBarStocks, SuspendedStockResumingAMonthLaterOpensANewBar) {
  for (int period : {PERIOD_MIN5, PERIOD_DAY}) {
    ctx_.period = period;
    bars_.clear();
    g_szMarketHead.date = 20260310;
    EXPECT_TRUE(Push(3, 100, 1200, 60));
    // The minute index and the day of the month stay the same, so the market date alone tells the
    // two quotes apart.
    g_szMarketHead.date = 20260410;
    EXPECT_TRUE(Push(3, 100, 300, 60)) << period;
    EXPECT_EQ(bars_.back().time, LocalTime(2026, 4, 10, 9, 33)) << period;
  }
}

TEST_F(LiveBarStocks, WithoutAMarketHeadTheQuoteIsNotPlaced) {
  // An empty code table leaves the market head out of reach, though the head itself is still
  // filled.
  g_nZqCodes = 0;
  ST_KLine bar{LocalTime(2026, 3, 10, 9, 33), 1, 2, 3, 4, 5, 6};
  const ST_KLine before = bar;
  ctx_.dayVol = 77;
  EXPECT_FALSE(ApplyTickToBar(bar, Quote<ST_ZqHq>({5, 101, 100}), code_, ctx_));
  EXPECT_EQ(std::memcmp(&bar, &before, sizeof bar), 0);
  // The running volume must not advance for a quote that was not placed, or its volume would be
  // lost to the next bar.
  EXPECT_EQ(ctx_.dayVol, 77);
}

// The live rule fed one simulated day of trades gives the bars a grouping of those trades by their
// five-minute span gives.
TEST(LiveBarFutures, LiveBarsOfADayEqualTheTradesGroupedByPeriod) {
  CSimBarGenerator gen(7, 3500, 1, true);
  // The sections are in minutes of the day: 09:00-10:15, 10:30-11:30 and 13:30-15:00.
  const std::vector<SimSection> sections = {{540, 615}, {630, 690}, {810, 900}};
  const auto ticks = gen.Ticks(20260310, 3000, sections);
  const auto quotes = CSimBarGenerator::QuotesOfTicks(ticks);

  LiveBarContext ctx;
  ctx.period = PERIOD_MIN5;
  ctx.chartFlags = CHART_FLAG_OPEN_INTEREST;
  std::vector<ST_KLine> live;
  for (const ST_QhHq& q : quotes) Push(live, q, kFutures, ctx);

  std::vector<ST_KLine> grouped;
  int lastSpan = -1;
  for (const ST_TickRec& t : ticks) {
    const struct tm tm = LocalFields(t.time);
    // A trade at 10:07 is minute 607, in span 121, whose start is minute 605 or 10:05.
    const int span = (tm.tm_hour * 60 + tm.tm_min) / 5;
    if (span != lastSpan) {
      const int32_t start = LocalTime(2026, 3, 10, span * 5 / 60, span * 5 % 60);
      // The first bar of the day keeps its first trade's own time, as the live rule does with no
      // bar before it. Volume starts at 0 because the trade is added below.
      grouped.push_back({grouped.empty() ? t.time : start, t.last, t.last, t.last, t.last, 0, 0});
      lastSpan = span;
    }
    ST_KLine& b = grouped.back();
    b.high = std::max(b.high, t.last);
    b.low = std::min(b.low, t.last);
    b.close = t.last;
    b.volume += t.volume;
    // Compared with the open interest that the live bars take from the quotes, as the chart flag
    // above asks.
    b.extra = t.ask;
  }
  // Equal counts are needed before the loop indexes both vectors.
  ASSERT_EQ(live.size(), grouped.size());
  for (size_t i = 0; i < live.size(); ++i) {
    EXPECT_EQ(std::memcmp(&live[i], &grouped[i], sizeof(ST_KLine)), 0) << "bar " << i << " at " << grouped[i].time;
  }
}

}  // namespace
