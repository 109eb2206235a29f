// The trend's session axis: minutes into slots, breaks, filler bars and the night part first.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "chart/tech_tu.h"
#include "core/common_utils.h"
#include "core/trading_hours.h"
#include "local_time.h"

namespace {

ST_KLine Minute(int hour, int minute, int32_t close, int32_t volume, int day = 18) {
  return {LocalTime(2026, 12, day, hour, minute), close, close, close, close, volume, 0};
}

class TrendSlots : public ::testing::Test {
 protected:
  void SetUp() override { LoadTradingHours(SHUOHE_SOURCE_DIR "/dist/"); }
  // A one-day trend of the record laid from the bars.
  void Lay(const ST_JyTime* session, const std::vector<ST_KLine>& bars) {
    chart_.m_pSession = session;
    chart_.m_nDaysWanted = 1;
    chart_.m_nPriceBase = 1000;
    chart_.MergeBars(bars.data(), static_cast<int>(bars.size()));
    chart_.BuildDaySlots();
  }
  int Slot(int bar) const { return bar - chart_.m_nFirstShownBar; }
  CTechTu chart_;
};

TEST_F(TrendSlots, StockMinutesTakeTheirSlotsAndTheGapsFlatFillers) {
  ASSERT_GT(g_nJyTimes, 0);
  const ST_JyTime* stock = &g_pJyTimes[0];
  bool inBreak = false;
  const int lunch = SessionMinuteToIndex(11 * 60 + 31, *stock, &inBreak);
  ASSERT_TRUE(inBreak);
  const int afternoon = SessionMinuteToIndex(13 * 60 + 1, *stock, &inBreak);
  EXPECT_FALSE(inBreak);
  EXPECT_GT(afternoon, lunch) << "13:01 comes after the break";
  Lay(stock, {Minute(15, 0, 900, 1, 17), Minute(9, 30, 1001, 5), Minute(10, 0, 1010, 7), Minute(10, 11, 1020, 3),
              Minute(11, 29, 1030, 2), Minute(11, 31, 1040, 4), Minute(13, 1, 1050, 6)});
  EXPECT_EQ(chart_.m_nFirstShownBar, 1) << "yesterday's minute stays as it came";
  EXPECT_EQ(chart_.m_nDaysLaidOut, 1);
  EXPECT_EQ(chart_.m_nSlotsPerScreen, chart_.SlotsPerDay());
  const ST_KLine* b = chart_.m_pBars;
  const int first = chart_.m_nFirstShownBar;
  EXPECT_EQ(b[first].close, 1001);
  // No trades from 10:01 to 10:10: ten flat bars at the 10:00 close, each at its slot's time.
  for (int s = 31; s <= 40; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(b[first + s].volume, 0);
    EXPECT_EQ(b[first + s].open, 1010);
    EXPECT_EQ(b[first + s].close, 1010);
    EXPECT_EQ(b[first + s].time, LocalTime(2026, 12, 18, 10, s - 30));
  }
  EXPECT_EQ(b[first + 41].close, 1020);
  EXPECT_EQ(b[first + lunch].close, 1040) << "11:31 lies in the break's slot";
  EXPECT_EQ(Slot(chart_.m_nBarCount - 1), afternoon);
  for (int s = lunch + 1; s < afternoon; ++s) EXPECT_EQ(b[first + s].close, 1040) << "filled across the break";
  EXPECT_EQ(b[chart_.m_nBarCount - 1].close, 1050);
}

TEST_F(TrendSlots, ANightDayPutsTheNightBeforeTheDayAndKeepsOffAxisMinutesOut) {
  const ST_JyTime* night = &g_pNightTimes[0];
  ASSERT_GT(+night->nightLength, 0);
  Lay(night, {Minute(21, 5, 1001, 5, 17), Minute(5, 30, 1009, 9), Minute(9, 1, 1002, 3)});
  bool inBreak = false;
  const int daySlot = night->nightLength + SessionMinuteToIndex(9 * 60 + 1, *night, &inBreak);
  EXPECT_EQ(NightSlotOf(*night, 5 * 60 + 30, &inBreak), -1) << "between the windows";
  EXPECT_EQ(chart_.m_nFirstShownBar, 0) << "the evening belongs to the next day";
  ASSERT_EQ(chart_.m_nBarCount, daySlot + 1);
  const ST_KLine* b = chart_.m_pBars;
  EXPECT_EQ(b[0].close, 1000) << "the price base before the first trade";
  EXPECT_EQ(b[5].close, 1001) << "21:05 is the night's sixth minute";
  for (int s = 6; s < daySlot; ++s) ASSERT_EQ(b[s].close, 1001) << s;
  EXPECT_EQ(b[daySlot].close, 1002);
  for (int s = 0; s <= daySlot; ++s) ASSERT_NE(b[s].close, 1009) << "05:30 has no slot";
  // The axis is the night and the day once: the day's close is its last slot.
  for (const ST_JyTime& r : g_pNightTimes) {
    chart_.m_pSession = &r;
    SCOPED_TRACE(+r.nightLength);
    EXPECT_EQ(chart_.SlotsPerDay(), r.nightLength + 225);
    EXPECT_EQ(NightSlotOf(r, 15 * 60, &inBreak), chart_.SlotsPerDay() - 1);
    EXPECT_EQ(NightSlotOf(r, 14 * 60 + 59, &inBreak), chart_.SlotsPerDay() - 1);
  }
}

}  // namespace

// The last days wanted lie side by side, each past day its whole width, flat after its last trade;
// older days stay as they came, and laying the result out again for fewer days keeps today.
TEST_F(TrendSlots, PastDaysTakeWholeDaysAndOlderMinutesStayForAWiderLayout) {
  const ST_JyTime* stock = &g_pJyTimes[0];
  const std::vector<ST_KLine> bars = {Minute(10, 0, 800, 1, 15), Minute(9, 31, 900, 2, 16), Minute(14, 0, 910, 2, 16),
                                      Minute(9, 30, 950, 3, 17), Minute(9, 31, 1001, 5, 18), Minute(9, 40, 1010, 7, 18)};
  struct Case {
    int wanted, laidOut, firstShown;
  } cases[] = {{1, 1, 4}, {2, 2, 3}, {3, 3, 1}, {5, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    chart_ = CTechTu();
    Lay(stock, bars);
    chart_.m_nDaysWanted = c.wanted;
    chart_.BuildDaySlots();
    const int perDay = chart_.SlotsPerDay();
    EXPECT_EQ(chart_.m_nDaysLaidOut, c.laidOut);
    EXPECT_EQ(chart_.m_nFirstShownBar, c.firstShown);
    EXPECT_EQ(chart_.m_nSlotsPerScreen, c.laidOut * perDay);
    const int today = chart_.TodayStart();
    EXPECT_EQ(today, c.firstShown + (c.laidOut - 1) * perDay);
    EXPECT_EQ(chart_.m_nBarCount - today, 11) << "today 9:30 .. 9:40";
    EXPECT_EQ(chart_.m_pBars[today + 1].close, 1001);
    if (c.laidOut >= 2) {
      const ST_KLine& close17 = chart_.m_pBars[today - 1];
      EXPECT_EQ(close17.close, 950) << "the 17th flat to its end";
      EXPECT_EQ(close17.time, chart_.SlotTime(LocalTime(2026, 12, 17, 0, 0), perDay - 1)) << "at the 17th's closing slot";
    }
    chart_.m_nDaysWanted = 1;
    chart_.BuildDaySlots();
    EXPECT_EQ(chart_.m_nBarCount - chart_.m_nFirstShownBar, 11) << "narrowed back to today";
    EXPECT_EQ(chart_.m_pBars[chart_.m_nBarCount - 1].close, 1010);
  }
}

// The days shown follow the last data time: a night contract's window after its day close is that
// day's, before the next morning the night before's; a day the data time has reached but no bar
// has starts empty after the last filled day, made whole. A time far ahead is no data time.
TEST_F(TrendSlots, TheDayWindowFollowsTheLastDataTime) {
  const ST_JyTime* night = &g_pNightTimes[0];
  const ST_JyTime* stock = &g_pJyTimes[0];
  const std::vector<ST_KLine> nightBars = {Minute(21, 5, 990, 1, 15), Minute(9, 5, 995, 1, 16), Minute(21, 1, 1001, 5, 16),
                                           Minute(9, 1, 1002, 3, 17), Minute(14, 59, 1003, 3, 17), Minute(21, 2, 1004, 2, 17),
                                           Minute(0, 30, 1005, 2, 18)};
  const std::vector<ST_KLine> stockBars = {Minute(9, 31, 900, 2, 16), Minute(14, 0, 910, 2, 17)};
  // Friday the 25th's day and night, then Monday the 28th's morning.
  const std::vector<ST_KLine> weekendBars = {Minute(14, 59, 1003, 3, 25), Minute(21, 1, 1001, 5, 25), Minute(0, 30, 1005, 2, 26),
                                             Minute(9, 1, 1002, 3, 28)};
  struct Case {
    const char* name;
    const ST_JyTime* session;
    const std::vector<ST_KLine>* bars;
    int barsUsed;  // the bars given, from the first
    int32_t dataTime;
    int wanted;
    int firstShown, laidOut, filledToday;
  } cases[] = {
      {"18:00 after the day close: that day with its night", night, &nightBars, 5, LocalTime(2026, 12, 17, 18, 0), 1, 2, 1, -1},
      {"06:00: the night before", night, &nightBars, 7, LocalTime(2026, 12, 18, 6, 0), 1, 5, 1, -1},
      {"pre-open: a new empty day", stock, &stockBars, 2, LocalTime(2026, 12, 18, 9, 20), 1, 2, 1, 0},
      {"pre-open, two days: the 17th whole and the empty 18th", stock, &stockBars, 2, LocalTime(2026, 12, 18, 9, 20), 2, 1, 2, 0},
      {"a data time before the last bar changes nothing", stock, &stockBars, 2, LocalTime(2026, 12, 17, 9, 40), 1, 1, 1, -1},
      {"Monday: Friday's night before Monday's day", night, &weekendBars, 4, LocalTime(2026, 12, 28, 10, 0), 1, 1, 1, -1},
      {"Monday 06:00: Friday's night", night, &weekendBars, 3, LocalTime(2026, 12, 28, 6, 0), 1, 1, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chart_ = CTechTu();
    chart_.m_pSession = c.session;
    chart_.m_nDaysWanted = c.wanted;
    chart_.m_nPriceBase = 1000;
    chart_.m_nLastDataTime = c.dataTime;
    chart_.MergeBars(c.bars->data(), c.barsUsed);
    chart_.BuildDaySlots();
    EXPECT_EQ(chart_.m_nFirstShownBar, c.firstShown);
    EXPECT_EQ(chart_.m_nDaysLaidOut, c.laidOut);
    const int filled = chart_.m_nBarCount - chart_.TodayStart();
    if (c.filledToday >= 0) {
      EXPECT_EQ(filled, c.filledToday);
    } else {
      EXPECT_GT(filled, 0);
    }
    if (c.laidOut == 2) {
      EXPECT_EQ(chart_.m_pBars[chart_.TodayStart() - 1].close, 910) << "the 17th made whole";
    }
  }
  chart_ = CTechTu();
  const int32_t now = static_cast<int32_t>(CurrentTime());
  chart_.NoteDataTime(now + 1200);
  EXPECT_EQ(chart_.m_nLastDataTime, 0) << "twenty minutes ahead of the clock";
  chart_.NoteDataTime(now + 300);
  EXPECT_EQ(chart_.m_nLastDataTime, now + 300);
  chart_.NoteDataTime(now - 60);
  EXPECT_EQ(chart_.m_nLastDataTime, now + 300) << "only a later time";
}

// A trend zooms by days: Down adds one up to five and asks for what is not held, Up takes one away;
// a night contract keeps its one. The bars it needs are its days whole, ten minutes a day spare.
TEST_F(TrendSlots, ZoomAddsAndRemovesDaysAndTheBarsNeededCoverThem) {
  const ST_JyTime* stock = &g_pJyTimes[0];
  Lay(stock, {Minute(14, 0, 900, 2, 16), Minute(9, 31, 1001, 5, 17), Minute(9, 40, 1010, 7, 17)});
  const int perDay = chart_.SlotsPerDay();
  ASSERT_EQ(chart_.m_nBarCount, 1 + 11);
  EXPECT_EQ(chart_.BarsNeeded(), perDay - 3 + 10) << "three minutes held, not the fillers between them";
  EXPECT_EQ(chart_.Zoom(-1, nullptr), 2 * perDay - 3 + 20) << "the 16th's afternoon minute leaves its morning to ask for";
  EXPECT_EQ(chart_.m_nDaysWanted, 2);
  EXPECT_EQ(chart_.m_nDaysLaidOut, 2);
  // The 16th's missing minutes come as older bars: its day is laid whole from them.
  std::vector<ST_KLine> older;
  for (int m = 0; m < 120; ++m) older.push_back(Minute(9, 30 + m / 2, 890, 1, 16 - (m % 2)));
  std::sort(older.begin(), older.end(), [](const ST_KLine& a, const ST_KLine& b) { return a.time < b.time; });
  chart_.AddBars(older.data(), static_cast<int>(older.size()), nullptr);
  EXPECT_EQ(chart_.m_nDaysLaidOut, 2);
  EXPECT_EQ(chart_.m_pBars[chart_.m_nFirstShownBar].close, 890) << "the 16th's morning, which came later";
  EXPECT_EQ(chart_.Zoom(-1, nullptr), 3 * perDay - (3 + 120) + 30) << "a third day is asked for";
  for (int i = 0; i < 4; ++i) chart_.Zoom(-1, nullptr);
  EXPECT_EQ(chart_.m_nDaysWanted, 5);
  chart_.Zoom(1, nullptr);
  EXPECT_EQ(chart_.m_nDaysWanted, 4);
  for (int i = 0; i < 5; ++i) chart_.Zoom(1, nullptr);
  EXPECT_EQ(chart_.m_nDaysWanted, 1);
  EXPECT_EQ(chart_.m_nBarCount - chart_.m_nFirstShownBar, 11);

  chart_ = CTechTu();
  Lay(&g_pNightTimes[0], {Minute(21, 5, 1001, 5, 17)});
  EXPECT_EQ(chart_.Zoom(-1, nullptr), 0);
  EXPECT_EQ(chart_.m_nDaysWanted, 1) << "a night contract shows one day";
}

// A night slot's time is on the evening of the trading day before, Friday's for a Monday; its day
// slots are on the day itself.
TEST_F(TrendSlots, NightSlotsLieOnTheEveningOfTheTradingDayBefore) {
  chart_.m_pSession = &g_pNightTimes[0];
  const ST_JyTime& s = *chart_.m_pSession;
  ASSERT_GT(+s.nightLength, 0);
  struct Case {
    int day;  // of December 2026, the trading day
    int slot;
    int32_t time;
  } cases[] = {{28, 0, LocalTime(2026, 12, 25, 21, 0)},
               {28, 1, LocalTime(2026, 12, 25, 21, 1)},
               {29, 0, LocalTime(2026, 12, 28, 21, 0)},
               {28, s.nightLength, chart_.SlotTime(LocalTime(2026, 12, 28, 0, 0), 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day * 1000 + c.slot);
    EXPECT_EQ(chart_.NightSlotTime(LocalTime(2026, 12, c.day, 0, 0), c.slot), c.time);
  }
}
