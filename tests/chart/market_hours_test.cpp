// The simulator's trading hours against the terminal's reading of dist/: both sides must put every
// trade on the same axis.
#include "sim/market_hours.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "chart/bar_calendar.h"
#include "core/trade_session.h"
#include "core/trading_hours.h"
#include "sim/chart_service.h"
#include "sim/market_model.h"
#include "sim/market_packets.h"
#include "tests/support/shanghai_time.h"

namespace {

// The loader fills tables shared by the whole process, so each test loads dist/ for itself and
// afterwards calls the loader again with a path that does not exist.
class SimHoursAgainstDist : public ::testing::Test {
 protected:
  void SetUp() override { LoadTradingHours(SHUOHE_SOURCE_DIR "/dist/"); }
  void TearDown() override { LoadTradingHours("/nonexistent/"); }
};

TEST_F(SimHoursAgainstDist, RecordsAndNightVarietiesAreTheConfiguredOnes) {
  int days = 0, nights = 0, entries = 0;
  const SimDayRecord* d = SimDayRecords(&days);
  // The counts must agree before the loop, which indexes both tables with the same i.
  ASSERT_EQ(days + 1, g_nJyTimes);  // the configured records and the built-in 24-hour one
  for (int i = 0; i < days; ++i) {
    SCOPED_TRACE(i);
    const ST_JyTime& r = g_pJyTimes[i];
    // The unary plus passes a promoted copy of the field. The macro takes its arguments by
    // reference and would print a char-sized value as a character.
    EXPECT_EQ(d[i].kind, +r.kind);
    EXPECT_EQ(d[i].hex1, +r.hex1);
    EXPECT_EQ(d[i].hex2, +r.hex2);
    EXPECT_EQ(d[i].open, +r.openMinute);
    EXPECT_EQ(d[i].minutes, +r.tradingMinutes);
    for (int b = 0; b < 3; ++b) {
      EXPECT_EQ(d[i].breaks[b].start, +r.breaks[b].start);
      EXPECT_EQ(d[i].breaks[b].length, +r.breaks[b].length);
    }
  }
  const SimNightRecord* n = SimNightRecords(&nights);
  ASSERT_EQ(nights, kNightRecords);
  for (int i = 0; i < nights; ++i) {
    EXPECT_EQ(n[i].open, +g_pNightTimes[i].nightOpen);
    EXPECT_EQ(n[i].close, +g_pNightTimes[i].nightClose);
    EXPECT_EQ(n[i].length, +g_pNightTimes[i].nightLength);
  }
  const SimNightEntry* e = SimNightEntries(&entries);
  ASSERT_EQ(entries, g_nNightTrade);
  for (int i = 0; i < entries; ++i) {
    SCOPED_TRACE(e[i].prefix);
    // The prefix is padded with zeros to three bytes, so the comparison also fails when the
    // terminal's entry has a longer prefix.
    char prefix[3] = {};
    std::memcpy(prefix, e[i].prefix, std::strlen(e[i].prefix));
    EXPECT_EQ(e[i].market, +g_nightTradeMap[i].market);
    EXPECT_EQ(0, std::memcmp(prefix, g_nightTradeMap[i].prefix, 3));
    EXPECT_EQ(e[i].record, +g_nightTradeMap[i].nightRecord);
  }
}

// Every contract the simulator lists trades on the axis the terminal finds for it, minute by minute.
TEST_F(SimHoursAgainstDist, EveryContractTradesOnTheTerminalsAxis) {
  const CSimMarket market(1, 20261218, 1797556200);
  int nightContracts = 0;
  for (const SimContract& c : market.Contracts()) {
    // The code is taken as exactly six bytes, without relying on a terminator.
    SCOPED_TRACE(std::string(c.code, 6));
    ST_ContractKey key{};
    key.market = c.market;
    std::memcpy(key.code, c.code, 6);
    const ST_JyTime* session = FindTradeSession(key);
    const SimHours hours = SimContractHours(c.market, c.code);
    // Having no hours is a valid answer, but both sides must give it for the same contracts.
    ASSERT_EQ(session == nullptr, hours.day == nullptr);
    if (session == nullptr) continue;
    EXPECT_EQ(session->kind == 'N', hours.night.length > 0);
    if (hours.night.length > 0) {
      ++nightContracts;
      EXPECT_EQ(hours.night.close, +session->nightClose);
    }
    // A night record's day part is the futures day record it copies.
    const ST_JyTime& day = session->kind == 'N' ? g_pJyTimes[1] : *session;
    for (int minute = 0; minute < 1440; ++minute) {
      // The index below counts from the day's open and has no place for night minutes. The night
      // is compared through its presence and its close above.
      if (hours.InNight(minute)) continue;
      bool inBreak = false;
      const int index = SessionMinuteToIndex(minute, day, &inBreak);
      // The last trading minute itself carries the flag of the close but keeps its index.
      const bool open = minute >= day.openMinute && (!inBreak || minute == day.lastMinute);
      ASSERT_EQ(open, hours.SlotOf(minute) >= 0) << minute;
      if (open) {
        // Slots count the night first. For copper 09:00 is slot 240, the night is 240 long, and
        // the terminal's index is 0.
        EXPECT_EQ(index, hours.SlotOf(minute) - hours.night.length) << minute;
      }
    }
  }
  // Without this the test could pass with no night contract ever compared.
  EXPECT_GT(nightContracts, 0);
}

TEST(SimHours, SlotsRunNightFirstAndSkipTheBreaks) {
  const SimHours stock = SimStockHours();
  const SimHours copper = SimContractHours(0x30, "117701");
  const SimHours gold = SimContractHours(0x30, "au0702");
  const SimHours index = SimContractHours(0x35, "IF0701");
  // The minute that ends a section has a slot of its own. Stocks fill 570 to 690 with slots 0 to
  // 120, and 780 to 898 with 121 to 239, so 899 is already outside and the total is 240. Copper's
  // night runs from 1260 over midnight to 59, slots 0 to 239, and its day starts at 240.
  const struct {
    const SimHours* hours;
    int minute, slot;
  } cases[] = {
      {&stock, 569, -1}, {&stock, 570, 0},    {&stock, 690, 120},   {&stock, 691, -1},  {&stock, 779, -1},
      {&stock, 780, 121}, {&stock, 898, 239}, {&stock, 899, -1},    {&copper, 1259, -1}, {&copper, 1260, 0},
      {&copper, 1439, 179}, {&copper, 0, 180}, {&copper, 59, 239},  {&copper, 60, -1},  {&copper, 540, 240},
      {&copper, 615, 315}, {&copper, 616, -1}, {&copper, 630, 316}, {&gold, 149, 329},  {&gold, 150, -1},
      {&gold, 540, 330},  {&index, 570, 0},   {&index, 1260, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.slot, c.hours->SlotOf(c.minute)) << c.minute;
  EXPECT_EQ(240, stock.Slots());
  EXPECT_EQ(465, copper.Slots());
  EXPECT_EQ(555, gold.Slots());
  // MinuteOfSlot must undo SlotOf for every slot, which also proves that no two slots share a
  // minute.
  for (const SimHours* h : {&stock, &copper, &gold})
    for (int s = 0; s < h->Slots(); ++s) ASSERT_EQ(s, h->SlotOf(h->MinuteOfSlot(s))) << s;
  EXPECT_EQ(nullptr, SimContractHours(0x51, "NKD703").day);  // no record names Tokyo
}

TEST(SimMarketClock, StartsOnTheLatestWeekdayOnWhichTheTimeHasPassed) {
  // 2026-12-18 is a Friday.
  const struct {
    time_t now;
    int minute;
    time_t start;
  } cases[] = {
      {ShanghaiTime(2026, 12, 18, 10, 30), 600, ShanghaiTime(2026, 12, 18, 10, 0)},
      {ShanghaiTime(2026, 12, 18, 9, 59), 600, ShanghaiTime(2026, 12, 17, 10, 0)},
      {ShanghaiTime(2026, 12, 20, 12, 0), 600, ShanghaiTime(2026, 12, 18, 10, 0)},
      {ShanghaiTime(2026, 12, 21, 9, 0), 600, ShanghaiTime(2026, 12, 18, 10, 0)},
      {ShanghaiTime(2026, 12, 21, 0, 30), 1290, ShanghaiTime(2026, 12, 18, 21, 30)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.start, MarketClockStart(c.minute, c.now)) << c.now;
  // An evening belongs to the next weekday's trading date, and so do the hours after its midnight:
  // Friday 21:30 and Saturday 01:00 are both Monday the 21st, while Friday 00:30 is still Friday.
  const struct {
    time_t at;
    int32_t date;
  } dates[] = {
      {ShanghaiTime(2026, 12, 18, 10, 0), 20261218}, {ShanghaiTime(2026, 12, 18, 21, 30), 20261221},
      {ShanghaiTime(2026, 12, 19, 1, 0), 20261221},  {ShanghaiTime(2026, 12, 17, 21, 0), 20261218},
      {ShanghaiTime(2026, 12, 18, 0, 30), 20261218},
  };
  for (const auto& d : dates) EXPECT_EQ(d.date, TradingDateAt(d.at)) << d.at;
  // Starts outside the valid range, so the 600 below must have been written by the parser.
  int minute = -1;
  EXPECT_TRUE(ParseMarketTime("10:00", &minute));
  EXPECT_EQ(600, minute);
  // The accepted form is two digits, a colon and two digits, within 00:00 to 23:59 and with
  // nothing after it.
  for (const char* bad : {"", "1000", "10:60", "24:00", "1:00", "10:00x", "ab:cd", "-1:00"})
    EXPECT_FALSE(ParseMarketTime(bad, &minute)) << bad;
}

// Under the clock only what is inside its hours trades, and a stock's word 1 is its slot.
TEST(SimMarketClock, OnlyTheOpenMarketsTrade) {
  // The word is 0 while stocks are shut. At 14:45, minute 885, it is 121 + (885 - 780) = 226.
  const struct {
    int hour, minute;
    bool stocks, dayFutures, copper;
    int32_t stockWord1;
  } cases[] = {
      {10, 0, true, true, true, 30}, {12, 30, false, false, false, 0}, {22, 0, false, false, true, 0},
      {14, 45, true, true, true, 226},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hour * 100 + c.minute);
    CSimMarket m(1, 20261218, 1797556200);
    const time_t now = std::time(nullptr);
    const time_t target = MarketClockStart(c.hour * 60 + c.minute, now) + 10;
    // The market gets an offset from the real time, so the result does not depend on when the test
    // runs. The ten seconds put the clock inside the minute and not on its edge.
    m.UseMarketClock(target - now);
    int copper = -1, dayContract = -1;
    for (size_t i = 0; i < m.Contracts().size(); ++i) {
      const SimContract& k = m.Contracts()[i];
      if (std::memcmp(k.code, "117", 3) == 0) copper = static_cast<int>(i);
      // Looks for a contract without a night session. The loop does not stop at a match, so the
      // last one found is used.
      if (k.market == '1' && std::memcmp(k.code, "322", 3) != 0 && std::memcmp(k.code, "282", 3) != 0 &&
          SimContractHours(k.market, k.code).night.length == 0)
        dayContract = static_cast<int>(i);
    }
    ASSERT_GE(copper, 0);
    EXPECT_EQ(c.stocks, m.StockTrades(100));
    // The contract list may hold no such contract, and then this check is skipped.
    if (dayContract >= 0) {
      EXPECT_EQ(c.dayFutures, m.ContractTrades(dayContract));
    }
    EXPECT_EQ(c.copper, m.ContractTrades(copper));
    EXPECT_EQ(c.stockWord1, m.Stocks()[100].words[1]);
    // Nothing that is shut shows in a push.
    const SimPacket p = EncodeRandomPush(m, 60, 40, 8, {}, {});
    // The row for 12:30 is the one that meets this condition. At 22:00 copper still trades and may
    // fill the packet.
    if (!c.stocks && !c.copper) {
      EXPECT_LE(p.size(), 16u);
    }
  }
}

}  // namespace

namespace {

// Both sides use this offset: the key follows it in a request, and the bars or records follow it
// in a chart reply.
constexpr size_t kHead = 12;

// The number of bars goes out negated, so a call with 10 stores -10 at offset 10. The key is
// always seven bytes, and a shorter one must be padded by the caller.
std::vector<uint8_t> Request(uint16_t type, const uint8_t key[7], int16_t bars) {
  std::vector<uint8_t> r(kSimChartRequestSize, 0);
  std::memcpy(r.data(), &type, 2);
  const int16_t count = static_cast<int16_t>(-bars);
  std::memcpy(r.data() + 10, &count, 2);
  std::memcpy(r.data() + kHead, key, 7);
  return r;
}

// Copies the bytes because the offsets need not be aligned for T. It does not check the range, so
// callers compare the packet's size or count first.
template <typename T>
T At(const std::vector<uint8_t>& p, size_t offset) {
  T v{};
  std::memcpy(&v, p.data() + offset, sizeof v);
  return v;
}

// A market clocked at 10:00:10 of its trading date's latest weekday, with today seeded.
struct ClockedMarket {
  // The order matters. The first market is a placeholder that is replaced once the start is known,
  // then it gets its clock, and the chart is seeded last, from the market in its final state.
  ClockedMarket() : market(1, 20261218, 1797556200), chart(1) {
    const time_t now = std::time(nullptr);
    start = MarketClockStart(600, now) + 10;
    market = CSimMarket(1, TradingDateAt(start), static_cast<int32_t>(start));
    market.UseMarketClock(start - now);
    chart.SeedToday(market);
  }
  // Gives the first contract whose code begins with the prefix, or -1, which callers must rule out
  // before using it as an index.
  int Contract(const char* prefix) const {
    for (size_t i = 0; i < market.Contracts().size(); ++i)
      if (std::memcmp(market.Contracts()[i].code, prefix, std::strlen(prefix)) == 0) return static_cast<int>(i);
    return -1;
  }
  int64_t start = 0;
  CSimMarket market;
  CSimChartService chart;
};

}  // namespace

// Before the clock the day has traded: the first reply's trend block holds today's minutes on the
// axis and ends at the quote, and the 1-minute bars hold the night before the day.
TEST(SimMarketClock, TodayBeforeTheClockEndsAtTheQuote) {
  ClockedMarket c;
  const int stock = 1000, copper = c.Contract("117"), gold = c.Contract("au");
  ASSERT_GE(copper, 0);
  ASSERT_GE(gold, 0);
  // The stock opened at 09:30, so 30 minutes lie before 10:00. Futures add the 60 minutes from
  // 09:00 to their whole night.
  const struct {
    const char* name;
    bool futures;
    int index;
    int minutes;  // on the axis before 10:00
  } cases[] = {{"stock", false, stock, 30}, {"copper, night to 01:00", true, copper, 240 + 60},
               {"gold, night to 02:30", true, gold, 330 + 60}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // A futures key is the type byte and the contract's four-byte table index, with the rest zero.
    // A stock key is the market byte and the six-byte code.
    uint8_t key[7] = {};
    const int32_t* w = nullptr;
    if (k.futures) {
      key[0] = c.market.Contracts()[static_cast<size_t>(k.index)].type;
      std::memcpy(key + 1, &k.index, 4);
      w = c.market.Contracts()[static_cast<size_t>(k.index)].words;
    } else {
      key[0] = c.market.Stocks()[static_cast<size_t>(k.index)].market;
      std::memcpy(key + 1, c.market.Stocks()[static_cast<size_t>(k.index)].code, 6);
      w = c.market.Stocks()[static_cast<size_t>(k.index)].words;
    }
    const uint16_t base = k.futures ? 0x8900 : 0x0900;
    const auto first = c.chart.Answer(c.market, 1, Request(base | 0x13, key, 10).data(), kSimChartRequestSize);
    ASSERT_EQ(first.size(), 1u);
    const std::vector<uint8_t>& p = first[0];
    // The reply's parts follow each other, so each offset comes from the counts before it. With 10
    // bars of 28 bytes, t is 12 + 280 = 292 and the minute count lies at 300. After the ticks come
    // eight-byte records of price and cumulative volume.
    const size_t t = kHead + 28 * static_cast<size_t>(At<int16_t>(p, 10));
    const int m = At<int16_t>(p, t + 8);
    const size_t block = t + 10 + kSimReplyTicks * kSimReplyTickSize;
    EXPECT_EQ(k.minutes, m);
    // The exact size also guarantees that the reads below stay inside the packet.
    ASSERT_EQ(p.size(), block + 8 * static_cast<size_t>(m));
    ASSERT_GT(m, 0);
    EXPECT_EQ(w[8], At<int32_t>(p, block + 8 * static_cast<size_t>(m - 1))) << "the last minute's price is the quote's";
    EXPECT_EQ(w[9], At<int32_t>(p, block + 8 * static_cast<size_t>(m - 1) + 4)) << "and its volume the day's";
    EXPECT_TRUE(k.futures ? c.market.ContractTrades(k.index) : c.market.StockTrades(k.index));
    if (!k.futures) {
      // The amount makes an average price inside the day's range: amount x 100 / volume in yuan,
      // the amount rounded to a whole unit.
      const double average = static_cast<double>(w[10]) * 100 * 100 / w[9];
      // Half an amount unit, expressed as a price. At a volume of 50000 it allows 0.1 on either
      // side.
      const double rounding = 0.5 * 100 * 100 / w[9];
      EXPECT_GE(average, w[7] - rounding);
      EXPECT_LE(average, w[6] + rounding);
      continue;
    }
    // The 1-minute bars of today start with the night, on the evening of the weekday before (another
    // client, whose first block this is).
    const auto ones = c.chart.Answer(c.market, 2, Request(0x8910, key, static_cast<int16_t>(k.minutes)).data(),
                                     kSimChartRequestSize);
    ASSERT_EQ(ones.size(), 1u);
    ASSERT_EQ(At<int16_t>(ones[0], 10), k.minutes);
    const int32_t firstTime = At<int32_t>(ones[0], kHead);
    EXPECT_EQ(1260, MinuteOfDayAt(firstTime));
    EXPECT_EQ(TradingDateAt(c.start), TradingDateAt(firstTime));
    // The evening's 21:00 is 13 hours before 10:00, or more across a weekend, so a bar stamped
    // with today's date would fail here.
    EXPECT_LT(firstTime, c.start - 12 * 3600);
  }
}

// The fault switches spoil a named day's trend as they spoil bars, once; hostile keys and dates get
// an empty reply.
TEST(SimDayTrend, FaultsAndHostileRequests) {
  ClockedMarket c;
  const SimStock& s = c.market.Stocks()[1000];
  const std::vector<ST_KLine> days = c.chart.DayHistory(c.market, false, 1000);
  // The last bar but one names a day that is surely in the history and is not its newest.
  const CivilDate d = CivilFromDay(BarDayAt(days[days.size() - 2].time, kSimExchangeUtcOffset).day);
  const int32_t date = d.year * 10000 + d.month * 100 + d.mday;
  // The request holds the type at 0, the market at 12, the code at 13 to 18 and the date at 19.
  // Six code bytes are read whatever the string, so literals passed here must be at least that
  // long.
  const auto ask = [&](uint8_t market, const char* code, int32_t day) {
    std::vector<uint8_t> r(kSimDayTrendRequestSize, 0);
    const uint16_t type = kSimDayTrendRequest;
    std::memcpy(r.data(), &type, 2);
    r[kHead] = market;
    std::memcpy(r.data() + kHead + 1, code, 6);
    std::memcpy(r.data() + 19, &day, 4);
    const auto replies = c.chart.Answer(c.market, 1, r.data(), r.size());
    return replies.empty() ? std::vector<uint8_t>{} : replies[0];
  };
  // Taken before a fault is set, as the measure for the spoiled replies.
  const std::vector<uint8_t> clean = ask(s.market, s.code, date);
  const int n = At<int16_t>(clean, 18);
  ASSERT_EQ(240, n);
  // Each fault is followed by exactly one request, because a second one would already be answered
  // normally.
  c.chart.SetFault(SimChartFault::kCut);
  // The whole reply would be a 20-byte head and 240 records of 20 bytes, 4820 in all.
  EXPECT_LT(ask(s.market, s.code, date).size(), 20u + 20u * static_cast<size_t>(n));
  c.chart.SetFault(SimChartFault::kCountTooHigh);
  EXPECT_EQ(n + 100, At<int16_t>(ask(s.market, s.code, date), 18));
  c.chart.SetFault(SimChartFault::kDisorder);
  const std::vector<uint8_t> reversed = ask(s.market, s.code, date);
  // In reversed order the last record's first word comes to the front.
  EXPECT_EQ(At<int32_t>(clean, 20 + 20 * static_cast<size_t>(n - 1)), At<int32_t>(reversed, 20));
  EXPECT_EQ(clean, ask(s.market, s.code, date)) << "a fault spoils one reply";
  const struct {
    const char* name;
    uint8_t market;
    const char* code;
    int32_t date;
  } hostile[] = {
      {"a code the market does not hold", s.market, "999999", date},
      {"a contract index past the table", 0x01, "\xff\xff\xff\x7f\0\0", date},
      {"a negative contract index", 0x01, "\xff\xff\xff\xff\0\0", date},
      {"a zero date", s.market, s.code, 0},
      {"a negative date", s.market, s.code, -20261218},
      {"a date past the history", s.market, s.code, 99991231},
  };
  for (const auto& h : hostile) {
    const std::vector<uint8_t> p = ask(h.market, h.code, h.date);
    // Even a refused request gets the full 20-byte head, with a count of zero. The size is
    // asserted because the count is read from its last two bytes.
    ASSERT_EQ(20u, p.size()) << h.name;
    EXPECT_EQ(0, At<int16_t>(p, 18)) << h.name;
  }
}

// Pushes under the clock go on from the seeded minutes: the trend block's last record is the
// quote's, in the clock's slot, and a pushed minute stays on the scale of the seeded ones.
TEST(SimMarketClock, PushesContinueTheSeededMinutes) {
  ClockedMarket c;
  const int stock = 1000, copper = c.Contract("117");
  ASSERT_GE(copper, 0);
  for (int i = 0; i < 30; ++i) {
    // Called for the trades it makes in the market, so the packet itself is dropped. Observe must
    // follow each push to take those trades into the chart's minutes.
    EncodeRandomPush(c.market, 60, 40, 8, {stock}, {copper});
    c.chart.Observe(c.market);
  }
  // One more than was seeded: 30 and 300 minutes before 10:00, plus the minute the clock is in.
  const struct {
    const char* name;
    bool futures;
    int index;
    int minutes;  // the seeded ones and the clock's
  } cases[] = {{"stock", false, stock, 31}, {"copper", true, copper, 301}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    uint8_t key[7] = {};
    const int32_t* w = nullptr;
    if (k.futures) {
      key[0] = c.market.Contracts()[static_cast<size_t>(k.index)].type;
      std::memcpy(key + 1, &k.index, 4);
      w = c.market.Contracts()[static_cast<size_t>(k.index)].words;
    } else {
      key[0] = c.market.Stocks()[static_cast<size_t>(k.index)].market;
      std::memcpy(key + 1, c.market.Stocks()[static_cast<size_t>(k.index)].code, 6);
      w = c.market.Stocks()[static_cast<size_t>(k.index)].words;
    }
    const auto first = c.chart.Answer(c.market, 1, Request(k.futures ? 0x8913 : 0x0913, key, 10).data(), kSimChartRequestSize);
    ASSERT_EQ(first.size(), 1u);
    const std::vector<uint8_t>& p = first[0];
    const size_t t = kHead + 28 * static_cast<size_t>(At<int16_t>(p, 10));
    const int m = At<int16_t>(p, t + 8);
    // Also makes sure that there are at least two records, since the last two are read below.
    ASSERT_EQ(k.minutes, m);
    const size_t block = t + 10 + kSimReplyTicks * kSimReplyTickSize;
    // The volume in a record is the day's total up to that minute, so one minute's own volume is
    // the difference of two neighbours.
    const auto cum = [&](int i) { return At<int32_t>(p, block + 8 * static_cast<size_t>(i) + 4); };
    EXPECT_EQ(w[8], At<int32_t>(p, block + 8 * static_cast<size_t>(m - 1)));
    EXPECT_EQ(w[9], cum(m - 1));
    // The mean covers the seeded minutes alone: for the stock, the total at record 29 divided by
    // 30.
    const double seededMean = static_cast<double>(cum(m - 2)) / (m - 1);
    // The added 20 leaves room when the mean is very small. With a mean of 50 the pushed minute
    // must stay below 1020.
    EXPECT_LT(cum(m - 1) - cum(m - 2), 20 * seededMean + 20) << "thirty trades keep a minute's scale";
  }
}
