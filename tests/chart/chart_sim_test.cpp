// The chart requests over loopback against the simulated quote server, with the client's tables and
// live quotes loaded from the server as the session would, and its day files read as the charts do.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "chart/bar_calendar.h"
#include "chart/hist_files.h"
#include "chart/live_bar.h"
#include "chart/price_adjust.h"
#include "chart/tech_tu.h"
#include "chart/tick_chart.h"
#include "core/trade_session.h"
#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/init_data.h"
#include "core/quote_store.h"
#include "core/trade_session.h"
#include "core/trading_hours.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"
#include "sim/chart_service.h"
#include "sim/market_hours.h"
#include "sim/quote_server.h"
#include "sim/quote_service.h"
#include "sim/stock_events.h"
#include "tests/support/temp_dir.h"

namespace {

// The tests run a simulated quote server in the same process, send it binary chart requests over
// loopback and check the replies, either field by field or by feeding them to chart objects. SetUp
// starts the server, loads the code tables, logs in and waits for the quote snapshot; the keys
// used in requests exist only after that. Ask sends a request and pumps messages until Client has
// stored a reply, while pushed quotes go from Client into the global quote tables and are merely
// counted. The server remembers how far back a chart has been served, so the order of requests
// within a test matters.
constexpr int kWaitMs = 10000;
using Bytes = std::vector<uint8_t>;

// A message-only window that stands in for the session. The connection reports to it by window
// messages, so nothing arrives unless the test pumps messages.
class Client : public CWnd {
 public:
  LRESULT OnCommEvent(WPARAM wParam, LPARAM lParam) {
    const auto* e = reinterpret_cast<const ST_CommEvent*>(lParam);
    if (wParam != 0) return 0;
    if (e->nKind == COMM_LOGGED_IN) loggedIn = true;
    // Data events that are not complete, or carry no bytes, are passed over, so what follows sees
    // whole packets.
    if (e->nKind != COMM_DATA || e->nState != COMM_STATE_COMPLETE || e->pData == nullptr) return 0;
    // The bytes are copied because a reply is kept after this handler has returned.
    Bytes p(e->pData, e->pData + e->nReceived);
    if (LoadLE<uint16_t>(p.data()) == PKT_PUSH_QUOTE) {
      // The quote tables are updated before the counter moves, so a test that waits on pushes
      // finds the new quotes in place when its wait ends.
      OnPushQuote(p.data(), p.size());
      ++pushes;
    } else {
      replies.push_back(std::move(p));
    }
    return 0;
  }
  bool loggedIn = false;
  int pushes = 0;
  std::vector<Bytes> replies;
  DECLARE_MESSAGE_MAP()
};

// UM_COMM_EVENT is a registered message, whose number is known only at run time, so the map needs
// the registered form of the entry.
BEGIN_MESSAGE_MAP(Client, CWnd)
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnCommEvent)
END_MESSAGE_MAP()

Bytes ChartRequest(uint16_t type, int16_t seq, int16_t bars, const uint8_t* key, int16_t custom = 0) {
  // The type is at byte 0, a chart number at 2, a tag at 4, the sequence number at 8, the bar
  // count at 10, the key at 12 and the custom period at 19. Bytes not written stay zero.
  Bytes r(kSimChartRequestSize, 0);
  StoreLE<uint16_t>(r.data(), type);
  StoreLE<int16_t>(r.data() + 2, 7);
  StoreLE<uint32_t>(r.data() + 4, 0xA1B2C3D4);
  StoreLE<int16_t>(r.data() + 8, seq);
  // The count travels negated: a request for 100 bars carries -100.
  StoreLE<int16_t>(r.data() + 10, static_cast<int16_t>(-bars));
  // The key is exactly seven bytes, 12 to 18, which is why the next field starts at the odd offset
  // 19.
  std::memcpy(r.data() + 12, key, 7);
  StoreLE<int16_t>(r.data() + 19, custom);
  return r;
}

// Reads the signed record count at byte 10. The packet must hold at least its 12-byte head.
int Count(const Bytes& p) { return LoadLE<int16_t>(p.data() + 10); }
// Bars follow the 12-byte head as records of 28 bytes, so bar 2 starts at byte 68. The index is
// not checked against the count.
ST_KLine BarAt(const Bytes& p, int i) { return LoadLE<ST_KLine>(p.data() + 12 + 28 * static_cast<size_t>(i)); }

int32_t DayOf(int64_t t) { return LocalBarDay(t).day; }
// Gives a local date as one number, 2 January 2024 as 20240102, so dates can be compared and split
// with plain arithmetic.
int32_t DateOf(int64_t t) {
  const CivilDate c = CivilFromDay(DayOf(t));
  return c.year * 10000 + c.month * 100 + c.mday;
}

// The settings chartDelayMs_, infoFault_ and clockMinute_ are read in SetUp. A derived fixture
// therefore sets them in its constructor, which runs before it.
class ChartSim : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApplication();
    SetAppDir(dir_.Path().c_str());
    server_ = std::make_unique<QuoteServer>();
    server_->AddAccount("guest", "guest");
    QuoteServiceOptions options;
    options.pushUnsubscribed = true;
    options.chartDelayMs = chartDelayMs_;
    options.infoIndexFault = infoFault_;
    if (clockMinute_ >= 0) {
      const time_t now = std::time(nullptr);
      // The market clock starts ten seconds into the wanted minute; 600 means 10:00. The offset is
      // the distance from the real clock, and the trading date and data time come from the same
      // start, so the three agree.
      const int64_t start = MarketClockStart(clockMinute_, now) + 10;
      options.marketClock = true;
      options.marketClockOffset = start - now;
      options.tradingDate = TradingDateAt(start);
      options.dataTime = static_cast<int32_t>(start);
    }
    service_ = std::make_unique<QuoteService>(*server_, options);
    // Timers run just for delayed replies. The other tests make their pushes by hand with
    // PushOnce, which lets them wait for an exact number.
    if (chartDelayMs_ > 0) service_->StartTimers();
    ASSERT_TRUE(server_->Start());
    // This is a separate copy, so what the service later does to its own market does not change
    // the values the tests compare with.
    market_ = std::make_unique<CSimMarket>(service_->Market());
    // The encoder is called twice, once for the data and once for the size, so both calls must
    // give the same bytes. The temporaries live until the end of the whole statement, which keeps
    // the pointer valid during the call.
    ASSERT_TRUE(init_.ProcInitData(EncodeZqInit(*market_).data(), EncodeZqInit(*market_).size()));
    ASSERT_TRUE(init_.ProcInitData(EncodeQhInit(*market_).data(), EncodeQhInit(*market_).size()));
    std::string profile = dir_.File("viDadevi.cfg");
    // The profile is written after the server has started because it carries the port the server
    // listens on.
    std::ofstream(profile) << "[行情主站]\n可选站数=1\n当前站=0\nName0=sim\nAddress0=127.0.0.1\nPort0=" << server_->Port()
                           << "\n";
    ASSERT_TRUE(RvDllInit(profile.c_str()));
    ASSERT_TRUE(client_.CreateMessageOnly());
    ST_RvConnect block{"行情主站", "TCP/IP", "guest", "guest", 11, client_.GetSafeHwnd(), &handle_, 421};
    ASSERT_NE(RvConnect(&block), 0);
    // A nonzero result from RvConnect is not yet a login. That is reported by a later event, which
    // arrives while messages are pumped.
    ASSERT_TRUE(PumpMessagesUntil([&] { return client_.loggedIn; }, kWaitMs));
    // The subscription's snapshot fills the client's quotes as the session's would.
    Bytes subscribe(12, 0);
    StoreLE<uint16_t>(subscribe.data(), 0x340);
    subscribe[9] = 3;
    ASSERT_GT(RvSendData(handle_, subscribe.data(), static_cast<int32_t>(subscribe.size())), 0);
    // The snapshot comes as one packet for up to 400 stocks, rounded up, plus one more: 801 stocks
    // give 3 + 1 = 4. Waiting for the exact number keeps late snapshot packets from being counted
    // as pushes of a test.
    const int snapshots = static_cast<int>((market_->Stocks().size() + 399) / 400) + 1;
    ASSERT_TRUE(PumpMessagesUntil([&] { return client_.pushes == snapshots; }, kWaitMs));
    std::vector<int> stocks, contracts;
    QuoteService::DefaultFollowed(*market_, &stocks, &contracts);
    // The at calls throw when the followed lists are too short, rather than reading past their
    // ends.
    stock_ = stocks.at(1);
    contract_ = contracts.at(0);
    // A stock is named on the wire by the first seven bytes of its code record.
    std::memcpy(stockKey_, &g_pZqCodes[stock_], 7);
    // A contract is named by its type byte and then its table index as a 32-bit number. The last
    // two bytes stay zero.
    qhKey_[0] = g_pQhContracts[contract_].type;
    StoreLE<int32_t>(qhKey_ + 1, contract_);
  }
  void TearDown() override {
    // The connection is closed first and the messages still queued are delivered while the window
    // exists. The server stops before the service built on it is released, and the global tables
    // go last.
    RvCloseAll(client_.GetSafeHwnd());
    PumpMessages();
    client_.DestroyWindow();
    server_->Stop();
    service_.reset();
    FreeInitDataTables();
  }
  // Sends a request and waits for the one reply it brings.
  Bytes Ask(const Bytes& request) {
    // The number of replies is taken before sending, so a quick answer cannot be missed. On a
    // timeout the check fails and an empty packet comes back, which is why several callers test
    // the size before reading.
    const size_t before = client_.replies.size();
    EXPECT_GT(RvSendData(handle_, request.data(), static_cast<int32_t>(request.size())), 0);
    EXPECT_TRUE(PumpMessagesUntil([&] { return client_.replies.size() > before; }, kWaitMs));
    return client_.replies.size() > before ? client_.replies.back() : Bytes{};
  }
  void Push(int times) {
    // Waits for an exact total, not a minimum. On return the pushed quotes have been handled, so
    // the global tables can be read at once.
    const int before = client_.pushes;
    for (int i = 0; i < times; ++i) service_->PushOnce();
    ASSERT_TRUE(PumpMessagesUntil([&] { return client_.pushes == before + times; }, kWaitMs));
  }

  int chartDelayMs_ = 0;
  SimInfoIndexFault infoFault_ = SimInfoIndexFault::kNone;
  int clockMinute_ = -1;  // a market clock from that minute of the day
  TempDir dir_{"chart_sim_"};
  std::unique_ptr<QuoteServer> server_;
  std::unique_ptr<QuoteService> service_;
  std::unique_ptr<CSimMarket> market_;
  // Declared before init_, which is given its address when the fixture is built.
  struct Host : CInitDataHost {} host_;
  CInitData init_{&host_};
  Client client_;
  int32_t handle_ = 0;
  int stock_ = -1, contract_ = -1;
  uint8_t stockKey_[7] = {};
  uint8_t qhKey_[7] = {};
};

}  // namespace

TEST_F(ChartSim, FirstDayRequestEchoesTheHeadAndBringsBarsTailTicksAndTrend) {
  Push(3);
  const Bytes p = Ask(ChartRequest(0x0993, 42, 100, stockKey_));
  ASSERT_GE(p.size(), 12u);
  EXPECT_EQ(LoadLE<uint16_t>(p.data()), 0x0993) << "ten years hold more than 100 days";
  EXPECT_EQ(LoadLE<int16_t>(p.data() + 2), 7);
  EXPECT_EQ(LoadLE<uint32_t>(p.data() + 4), 0xA1B2C3D4u);
  EXPECT_EQ(LoadLE<int16_t>(p.data() + 8), 42);
  ASSERT_EQ(Count(p), 100);
  // With 100 bars the tail starts at 12 + 2800 = 2812. It holds the day's volume and amount, four
  // bytes each, a two-byte count of trend minutes, a block of 198 bytes and then 8 bytes for each
  // minute.
  const size_t tail = 12 + 28 * 100;
  ASSERT_GE(p.size(), tail + 10 + 198);
  const int m = LoadLE<int16_t>(p.data() + tail + 8);
  EXPECT_EQ(p.size(), tail + 10 + 198 + 8 * static_cast<size_t>(m));
  EXPECT_GE(m, 1) << "the pushed trades made trend minutes";

  // The client's quote came by way of the pushes, so these checks compare two separate paths for
  // the same figures.
  const ST_ZqHq& q = g_pZqHq[stock_];
  EXPECT_EQ(LoadLE<int32_t>(p.data() + tail), q.Word(9)) << "the tail is the day's volume";
  EXPECT_EQ(LoadLE<int32_t>(p.data() + tail + 4), q.Word(10));
  for (int i = 1; i < 100; ++i) ASSERT_LT(+BarAt(p, i - 1).time, +BarAt(p, i).time) << i;
  EXPECT_EQ(+BarAt(p, 99).time, market_->TradingDate()) << "today's bar, as a date code";
  EXPECT_EQ(+BarAt(p, 99).close, q.Word(8));
  const int32_t priceBase = g_pZqCodes[stock_].priceBase;
  EXPECT_EQ(+BarAt(p, 98).close, priceBase) << "yesterday closed at the price base";

  // Variant 0 brings the next older block; the last block says nothing is older.
  const Bytes older = Ask(ChartRequest(0x0990, 44, 100, stockKey_));
  ASSERT_EQ(Count(older), 100);
  EXPECT_EQ(older.size(), 12u + 28 * 100) << "no tail without bit 0";
  // Date codes cannot be subtracted across a month's end, so they are turned into day numbers
  // first: 20240301 less 20240229 has to give 1.
  const auto dayOfCode = [](int32_t d) { return DayFromCivil(d / 10000, d / 100 % 100, d % 100); };
  const int32_t firstNewer = dayOfCode(BarAt(p, 0).time);
  // The bar before a Monday must be the Friday three days back; before any other weekday it is the
  // day before.
  EXPECT_EQ(firstNewer - dayOfCode(+BarAt(older, 99).time), WeekdayOf(firstNewer) == 1 ? 3 : 1)
      << "no weekday is skipped between the blocks";
  // 32767 is the largest count the signed 16-bit field can ask for, so the server sends what is
  // left and marks it as the end with type 0x0994. The request after it then finds nothing older.
  const Bytes rest = Ask(ChartRequest(0x0990, 46, 32767, stockKey_));
  EXPECT_EQ(LoadLE<uint16_t>(rest.data()), 0x0994);
  EXPECT_GT(Count(rest), 2000);
  EXPECT_LT(Count(rest), 32767);
  const Bytes none = Ask(ChartRequest(0x0990, 48, 100, stockKey_));
  EXPECT_EQ(LoadLE<uint16_t>(none.data()), 0x0994);
  EXPECT_EQ(Count(none), 0);
}

// After pushes, the bar the client's live rule built from the first reply's last bar equals the last
// bar of a fresh reply.
TEST_F(ChartSim, PushedTradesFoldIntoTheBarsOfAFreshReply) {
  const int32_t offset = CSimChartService::ExchangeOffset(*market_, contract_);
  // With an offset of zero the futures day cases would pass without testing the conversion.
  ASSERT_GT(offset, 0) << "the copper exchange has the session offset";
  struct Case {
    bool futures;
    uint16_t type;
    int period;
  } cases[] = {
      {false, 0x0993, PERIOD_DAY}, {false, 0x0943, PERIOD_MIN5}, {false, 0x0913, PERIOD_MIN1},
      {true, 0x8993, PERIOD_DAY},  {true, 0x8943, PERIOD_MIN5},  {true, 0x8913, PERIOD_MIN1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const uint8_t* key = c.futures ? qhKey_ : stockKey_;
    const Bytes first = Ask(ChartRequest(c.type, 50, 300, key));
    ASSERT_GT(Count(first), 0);
    const size_t tail = 12 + 28 * static_cast<size_t>(Count(first));
    LiveBarContext ctx;
    ctx.period = c.period;
    ctx.chartFlags = c.futures ? 0x02 : 0;
    ctx.exchOffset = c.futures ? offset : 0;
    // The reply's day volume and amount are the totals already contained in its last bar. The live
    // rule starts from them, so that just the trades made afterwards are added.
    ctx.dayVol = LoadLE<int32_t>(first.data() + tail);
    ctx.dayAmount = LoadLE<int32_t>(first.data() + tail + 4);
    // Turns a wire bar's time into the form the chart keeps. A stock's day is a date code and
    // becomes local midnight; a stock's minute is MMDDhhmm, so 01021030 gives day 0102, hour 10
    // and minute 30. The year is taken from the trading date, which fits the newest bar. A
    // contract's day needs the offset added, and its minutes are already times.
    const auto toChart = [&](ST_KLine b) {
      if (!c.futures) {
        const int32_t year = market_->TradingDate() / 10000;
        b.time = c.period == PERIOD_DAY ? static_cast<int32_t>(LocalDateStart(b.time))
                                        : static_cast<int32_t>(LocalDateStart(year * 10000 + b.time / 10000) +
                                                               b.time / 100 % 100 * 3600 + b.time % 100 * 60);
      } else if (c.period == PERIOD_DAY) {
        b.time += offset;
      }
      return b;
    };
    ST_KLine bar = toChart(BarAt(first, Count(first) - 1));
    const ST_CodeRec& code = c.futures ? g_pQhCodes[contract_] : g_pZqCodes[stock_];
    for (int i = 0; i < 40; ++i) {
      // One push at a time, because the quote table keeps just the latest state: after several
      // pushes the prices between them would be lost to the bar's high and low.
      Push(1);
      if (c.futures) ApplyTickToBar(bar, g_pQhHq[contract_], code, ctx);
      else ApplyTickToBar(bar, g_pZqHq[stock_], code, ctx);
    }
    // The same request type starts again from the newest bar, so its last record is the server's
    // own view of the bar folded above.
    const Bytes fresh = Ask(ChartRequest(c.type, 52, 300, key));
    const ST_KLine last = toChart(BarAt(fresh, Count(fresh) - 1));
    EXPECT_EQ(last.open, bar.open);
    EXPECT_EQ(last.high, bar.high);
    EXPECT_EQ(last.low, bar.low);
    EXPECT_EQ(last.close, bar.close);
    EXPECT_EQ(last.volume, bar.volume);
    EXPECT_EQ(last.extra, bar.extra);
    if (c.futures && c.period != PERIOD_DAY) {
      EXPECT_EQ(last.time, bar.time);
    } else if (c.period == PERIOD_DAY) {
      // A day bar is compared by its calendar day alone, whatever time of day it carries.
      EXPECT_EQ(DayOf(last.time), DayOf(bar.time));
    }
  }
}

// The minute history agrees with the day bars: each past day's minutes fold into its day bar, so
// yesterday's last minute closes at the price base, where today's pushed trades go on from.
TEST_F(ChartSim, PastMinutesFoldIntoTheirDayBarsAndYesterdayEndsWhereTodayStarts) {
  const int32_t offset = CSimChartService::ExchangeOffset(*market_, contract_);
  struct Case {
    bool futures;
    uint16_t minuteType, dayType;
    int bars;
  } cases[] = {{false, 0x0911, 0x0991, 2000}, {false, 0x0941, 0x0991, 400},
               {true, 0x8911, 0x8991, 2000},  {true, 0x8941, 0x8991, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minuteType);
    const uint8_t* key = c.futures ? qhKey_ : stockKey_;
    const Bytes days = Ask(ChartRequest(c.dayType, 110, 30, key));
    // No push comes before these requests, so the newest minute belongs to yesterday. A stock day
    // has 240 minutes, so 2000 one-minute bars, like 400 five-minute bars, reach back a little
    // over eight days, well within the 30 day bars.
    const Bytes minutes = Ask(ChartRequest(c.minuteType, 112, static_cast<int16_t>(c.bars), key));
    ASSERT_EQ(Count(days), 30);
    ASSERT_EQ(Count(minutes), c.bars);
    // A day as MMDD, from a stock's date or MMDDhhmm code, or from a contract's time.
    const auto dayOfDayBar = [&](const ST_KLine& b) { return c.futures ? DateOf(b.time + offset) % 10000 : b.time % 10000; };
    // A night minute belongs to the next trading day.
    const auto dayOfMinute = [&](const ST_KLine& b) { return c.futures ? TradingDateAt(b.time) % 10000 : b.time / 10000; };
    std::vector<ST_KLine> folded;
    std::vector<int32_t> foldedDays;
    for (int i = 0; i < Count(minutes); ++i) {
      const ST_KLine b = BarAt(minutes, i);
      // A change of day starts a new folded bar from a copy of its first minute, which sets the
      // open. The later minutes leave the open alone.
      if (foldedDays.empty() || foldedDays.back() != dayOfMinute(b)) {
        folded.push_back(b);
        foldedDays.push_back(dayOfMinute(b));
        continue;
      }
      ST_KLine& f = folded.back();
      f.high = std::max(f.high, b.high);
      f.low = std::min(f.low, b.low);
      f.close = b.close;
      f.volume += b.volume;
      // The last value replaces the earlier ones: for futures this is the open interest, a level
      // that must not be summed as the volume is.
      f.extra = b.extra;
    }
    ASSERT_GE(folded.size(), 3u);
    // The oldest day of the reply may be cut; every later one is whole.
    for (size_t d = 1; d < folded.size(); ++d) {
      SCOPED_TRACE(foldedDays[d]);
      int found = -1;
      for (int i = 0; i < Count(days); ++i)
        if (dayOfDayBar(BarAt(days, i)) == foldedDays[d]) found = i;
      // A folded day missing from the day bars leaves found at -1 and stops the test before it is
      // used as an index.
      ASSERT_GE(found, 0);
      const ST_KLine day = BarAt(days, found);
      EXPECT_EQ(folded[d].open, day.open);
      EXPECT_EQ(folded[d].high, day.high);
      EXPECT_EQ(folded[d].low, day.low);
      EXPECT_EQ(folded[d].close, day.close);
      EXPECT_EQ(folded[d].volume, day.volume);
      if (c.futures) {
        EXPECT_EQ(folded[d].extra, day.extra) << "the day's open interest";
      }
    }
    const ST_KLine last = BarAt(minutes, Count(minutes) - 1);
    const int32_t base = c.futures ? g_pQhCodes[contract_].priceBase : g_pZqCodes[stock_].priceBase;
    EXPECT_EQ(static_cast<int32_t>(last.close), base);
    if (c.futures) {
      const int32_t openInterest = g_pQhHq[contract_].Word(QH_WORD_OPEN_INTEREST);
      EXPECT_EQ(static_cast<int32_t>(last.extra), openInterest) << "today starts from it";
    }
  }
}

TEST_F(ChartSim, FuturesDayBarsComeMinusTheOffsetAndIntradayBarsAtTheirStart) {
  const int32_t offset = CSimChartService::ExchangeOffset(*market_, contract_);
  const Bytes day = Ask(ChartRequest(0x8991, 60, 5, qhKey_));
  ASSERT_EQ(Count(day), 5);
  // Variant 1 adds just the day's volume and amount: 12 + 140 + 8 = 160 bytes, without the trend
  // part that variant 3 brings.
  EXPECT_EQ(day.size(), 12u + 5 * 28 + 8);
  // With the offset added back, each day bar falls on local midnight, second 0 of its day.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(LocalBarDay(+BarAt(day, i).time + offset).second, 0) << i;
  const Bytes min15 = Ask(ChartRequest(0x8951, 62, 40, qhKey_));
  ASSERT_EQ(Count(min15), 40);
  // A quarter of an hour is 900 seconds, so a bar's start divides by it without a rest.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(+BarAt(min15, i).time % 900, 0) << i;
  // Four hourly bars make one stock day. They are stamped with their end, so the first reads 10:30
  // for an hour begun at 09:30, in contrast to the futures bars, which carry their start.
  const Bytes stock = Ask(ChartRequest(0x0971, 64, 4, stockKey_));
  ASSERT_EQ(Count(stock), 4);
  EXPECT_EQ(+BarAt(stock, 3).time % 10000, 1500) << "a stock's last hour ends at 15:00, as MMDDhhmm";
  EXPECT_EQ(+BarAt(stock, 0).time % 10000, 1030);
}

// Builds an index request of 26 bytes with the date of the last known item at byte 19 and its hour
// and minute at 23. Zero in both names no item and asks for the whole index.
Bytes InfoIndexRequest(const uint8_t* key, int32_t date, int16_t hhmm) {
  Bytes info(26, 0);
  StoreLE<uint16_t>(info.data(), 0x0B20);
  StoreLE<int16_t>(info.data() + 2, 7);
  StoreLE<uint32_t>(info.data() + 4, 0xA1B2C3D4);
  StoreLE<int16_t>(info.data() + 8, 29426);
  StoreLE<int16_t>(info.data() + 10, 1);
  std::memcpy(info.data() + 12, key, 7);
  StoreLE<int32_t>(info.data() + 19, date);
  StoreLE<int16_t>(info.data() + 23, hhmm);
  return info;
}

// The information index comes whole for a request that names no item and as the items after the one
// named otherwise, each laid out as the chart reads it; the chart's index follows both.
TEST_F(ChartSim, InformationIndexComesWholeThenNewerItemsAndBadRequestsGetNoBars) {
  // The expected items are made with the default seed. The fixture does not change that option, so
  // the server works from the same list.
  const std::vector<SimInfoItem> items = SimStockInfoItems(*market_, QuoteServiceOptions{}.seed, stock_);
  ASSERT_GT(items.size(), 10u);
  const Bytes whole = Ask(InfoIndexRequest(stockKey_, 0, 0));
  // The items start after a head of 66 bytes, and each takes 80: the date, the time four bytes on,
  // and the title from byte 8 as a zero-terminated string.
  ASSERT_EQ(whole.size(), 66 + items.size() * 80);
  EXPECT_EQ(LoadLE<uint16_t>(whole.data()), 0x0B21) << "type bit 0: the whole index";
  EXPECT_EQ(LoadLE<int16_t>(whole.data() + 2), 7);
  EXPECT_EQ(LoadLE<uint32_t>(whole.data() + 4), 0xA1B2C3D4u);
  EXPECT_EQ(LoadLE<int16_t>(whole.data() + 8), 29426);
  EXPECT_EQ(Count(whole), static_cast<int>(items.size()));
  EXPECT_EQ(std::memcmp(whole.data() + 12, stockKey_, 7), 0);
  for (size_t i = 0; i < items.size(); ++i) {
    const uint8_t* at = whole.data() + 66 + i * 80;
    ASSERT_EQ(LoadLE<int32_t>(at), items[i].date) << i;
    ASSERT_EQ(LoadLE<int32_t>(at + 4), items[i].time) << i;
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(at + 8)), items[i].title) << i;
  }

  const SimInfoItem& middle = items[items.size() / 2];
  const Bytes newer = Ask(InfoIndexRequest(stockKey_, middle.date, static_cast<int16_t>(middle.time / 100)));
  EXPECT_EQ(LoadLE<uint16_t>(newer.data()), 0x0B20);
  const auto later = std::count_if(items.begin(), items.end(), [&](const SimInfoItem& it) {
    // The request carries no seconds, so they are cut off here as well. An item at 14:30:25 is
    // asked for as 1430 and counts as later than 14:30:00, so the named item itself can come back.
    return it.date > middle.date || (it.date == middle.date && it.time > middle.time / 100 * 100);
  });
  ASSERT_EQ(Count(newer), static_cast<int>(later));
  // The list runs from oldest to newest, so the newer part is its tail and begins that many places
  // before the end.
  EXPECT_EQ(LoadLE<int32_t>(newer.data() + 66), items[items.size() - static_cast<size_t>(later)].date);
  EXPECT_EQ(Count(Ask(InfoIndexRequest(stockKey_, items.back().date, static_cast<int16_t>(items.back().time / 100 + 1)))), 0);

  // The chart takes the whole index, then the newer part, and writes the file it loads again.
  g_strDataDir = (dir_.Path().string() + "/").c_str();
  ST_ContractKey key{};
  std::memcpy(&key, stockKey_, 7);
  CTechTu chart(nullptr, &key, PERIOD_DAY, 0, 0);
  chart.OnInfoIndexReply(whole.data(), whole.size(), nullptr);
  ASSERT_EQ(chart.m_infoItems.size(), items.size());
  // The newer part repeats items the chart already holds, which makes this a check that merging
  // drops duplicates.
  chart.OnInfoIndexReply(newer.data(), newer.size(), nullptr);
  ASSERT_EQ(chart.m_infoItems.size(), items.size()) << "the same items, none twice";
  EXPECT_EQ(chart.m_nInfoLatestDate, items.back().date);
  EXPECT_EQ(chart.m_nInfoLatestTime, items.back().time);
  // A second chart with the same key is given no reply. Its items can only come from the file the
  // first one wrote under the data directory, which has to be set before the chart is built.
  CTechTu again(nullptr, &key, PERIOD_DAY, 0, 0);
  EXPECT_EQ(again.m_infoItems.size(), items.size()) << "read back from the index file";
  EXPECT_EQ(again.m_nInfoLatestDate, items.back().date);

  uint8_t unknown[7] = {0x11, '9', '9', '9', '9', '9', '9'};
  // A code the server does not know still gets a reply, of type 0x0997 with no bars, so a waiting
  // chart is not left hanging.
  const Bytes none = Ask(ChartRequest(0x0993, 70, 100, unknown));
  EXPECT_EQ(LoadLE<uint16_t>(none.data()), 0x0997);
  EXPECT_EQ(Count(none), 0);

  // A cut request gets no answer: the next request's reply is the next one to come.
  Bytes cut = ChartRequest(0x0993, 72, 100, stockKey_);
  // Twenty bytes end in the middle of the two-byte field at 19.
  cut.resize(20);
  ASSERT_GT(RvSendData(handle_, cut.data(), static_cast<int32_t>(cut.size())), 0);
  // The sequence number tells the replies apart: 74 shows that the cut request, number 72, brought
  // none.
  EXPECT_EQ(LoadLE<int16_t>(Ask(ChartRequest(0x0991, 74, 1, stockKey_)).data() + 8), 74);
}

TEST_F(ChartSim, FaultSwitchesSpoilTheNextReplyOnly) {
  struct Case {
    SimChartFault fault;
    const char* what;
  } cases[] = {{SimChartFault::kCut, "cut"}, {SimChartFault::kCountTooHigh, "count"}, {SimChartFault::kDisorder, "order"}};
  for (const Case& c : cases) {
    service_->SetChartFault(c.fault);
    const Bytes bad = Ask(ChartRequest(0x0990, 80, 10, stockKey_));
    // The second request starts again from the newest bars, so its count does not depend on what
    // the spoiled reply used up.
    const Bytes good = Ask(ChartRequest(0x0993, 82, 10, stockKey_));
    ASSERT_EQ(Count(good), 10) << c.what;
    EXPECT_GE(good.size(), 12u + 28 * 10) << c.what;
    ASSERT_GE(bad.size(), 12u) << c.what;
    // The cut reply has fewer bytes than its count calls for, the second has the bytes of ten bars
    // but a higher count, and the third has its first bar later than its last.
    switch (c.fault) {
      case SimChartFault::kCut:
        EXPECT_LT(bad.size(), 12u + 28 * static_cast<size_t>(Count(bad))) << c.what;
        break;
      case SimChartFault::kCountTooHigh:
        EXPECT_EQ(bad.size(), 12u + 28 * 10);
        EXPECT_GT(Count(bad), 10);
        break;
      default:
        EXPECT_GT(+BarAt(bad, 0).time, +BarAt(bad, 9).time);
        break;
    }
  }

  // A held reply comes late, after the one asked for next.
  service_->SetHoldChartReplies(true);
  const size_t before = client_.replies.size();
  const int asked = service_->Requests(0x0993);
  const Bytes r = ChartRequest(0x0993, 90, 10, stockKey_);
  ASSERT_GT(RvSendData(handle_, r.data(), static_cast<int32_t>(r.size())), 0);
  // Waits for the server to have counted the request, not for a reply. Otherwise the hold could be
  // lifted before the request arrived, and it would be answered at once.
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(0x0993) == asked + 1; }, kWaitMs));
  service_->SetHoldChartReplies(false);
  EXPECT_EQ(LoadLE<int16_t>(Ask(ChartRequest(0x0991, 92, 10, stockKey_)).data() + 8), 92);
  EXPECT_EQ(service_->ReleaseChartReplies(), 1);
  // Two replies have come since the start, first number 92 and then the released number 90, so a
  // chart has to match replies by sequence number and not by order.
  ASSERT_TRUE(PumpMessagesUntil([&] { return client_.replies.size() == before + 2; }, kWaitMs));
  EXPECT_EQ(LoadLE<int16_t>(client_.replies.back().data() + 8), 90);
}

class ChartSimDelayed : public ChartSim {
 protected:
  ChartSimDelayed() { chartDelayMs_ = 150; }
};

TEST_F(ChartSimDelayed, ChartRepliesWaitTheDelay) {
  // The clock starts before the request is sent, so the whole delay lies within the measured time.
  // There is no upper bound, as a slow machine may take longer.
  const auto start = std::chrono::steady_clock::now();
  const Bytes p = Ask(ChartRequest(0x0993, 30, 10, stockKey_));
  EXPECT_EQ(Count(p), 10);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

class ChartSimInfoWithheld : public ChartSim {
 protected:
  ChartSimInfoWithheld() { infoFault_ = SimInfoIndexFault::kWithhold; }
};
class ChartSimInfoDamaged : public ChartSim {
 protected:
  ChartSimInfoDamaged() { infoFault_ = SimInfoIndexFault::kDamage; }
};

TEST_F(ChartSimInfoWithheld, TheIndexRequestGetsNoAnswer) {
  const size_t before = client_.replies.size();
  const Bytes info = InfoIndexRequest(stockKey_, 0, 0);
  ASSERT_GT(RvSendData(handle_, info.data(), static_cast<int32_t>(info.size())), 0);
  // Silence is shown without waiting for a timeout: the next request is answered, and its reply is
  // the one and only packet that has come.
  const Bytes bars = Ask(ChartRequest(0x0991, 40, 5, stockKey_));
  EXPECT_EQ(LoadLE<int16_t>(bars.data() + 8), 40);
  EXPECT_EQ(client_.replies.size(), before + 1);
}

TEST_F(ChartSimInfoDamaged, ACountPastThePacketLeavesTheChartsIndexAsItWas) {
  g_strDataDir = (dir_.Path().string() + "/").c_str();
  ST_ContractKey key{};
  std::memcpy(&key, stockKey_, 7);
  CTechTu chart(nullptr, &key, PERIOD_DAY, 0, 0);
  const Bytes reply = Ask(InfoIndexRequest(stockKey_, 0, 0));
  // The reply has to be longer than its head, so that the refusal below is due to the count and
  // not to an empty packet.
  ASSERT_GT(reply.size(), 66u);
  chart.OnInfoIndexReply(reply.data(), reply.size(), nullptr);
  // The chart must take nothing from such a reply, not even the items that did fit, and must not
  // write an index file from it.
  EXPECT_TRUE(chart.m_infoItems.empty());
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "Info/shase/info1"));
}

// The written ex-rights store is the one the server's day bars step at: forward adjustment joins
// the bars around every event that gives shares, and 还原 gives the raw bars back bit for bit.
TEST_F(ChartSim, WrittenExRightsStoreStepsTheDayBarsAndForwardAdjustmentJoinsThem) {
  // The files have to be written before the chart is built, since its ex-rights records are
  // expected right after construction.
  ASSERT_GT(WriteSimHistoryFiles(*market_, QuoteServiceOptions{}.seed, dir_.Path().string(), 20261118), 80);
  g_strDataDir = (dir_.Path().string() + "/").c_str();
  int stock = -1;
  std::vector<SimExRightsEvent> events;
  // The search stops at the first stock that fits, so events still holds that stock's list for the
  // checks below. The date limit keeps the event within reach of the 2400 day bars asked for, a
  // little over nine years of weekdays.
  for (size_t i = 0; i < market_->Stocks().size() && stock < 0; ++i) {
    events = SimStockExRights(*market_, QuoteServiceOptions{}.seed, static_cast<int>(i));
    for (const SimExRightsEvent& e : events)
      if (e.bonus + e.transfer > 0 && e.date > 20180101) stock = static_cast<int>(i);
  }
  ASSERT_GE(stock, 0);
  ST_ContractKey key{};
  std::memcpy(&key, &g_pZqCodes[stock], 7);
  CTechTu chart(nullptr, &key, PERIOD_DAY, 0, 0);
  ASSERT_EQ(chart.m_exRights.size(), events.size()) << "one record an event: no rights issue beside another kind";
  uint8_t wire[7];
  std::memcpy(wire, &g_pZqCodes[stock], 7);
  const Bytes reply = Ask(ChartRequest(0x0993, 50, 2400, wire));
  ASSERT_EQ(Count(reply), 2400);
  // The chart takes the packet without its 12-byte head and gets the type and count as separate
  // arguments.
  ASSERT_TRUE(chart.TakeBarReply(0x0993, reply.data() + 12, reply.size() - 12, Count(reply), nullptr));
  // The bars are copied because switching the adjustment changes what the chart's pointer leads
  // to.
  const std::vector<ST_KLine> raw(chart.m_pBars, chart.m_pBars + chart.m_nBarCount);
  chart.SetPriceAdjust(PRICE_ADJUST_FORWARD, nullptr);
  ASSERT_TRUE(chart.PriceAdjustOn());
  const std::vector<ST_KLine> adjusted(chart.m_pBars, chart.m_pBars + chart.m_nBarCount);
  EXPECT_EQ(adjusted.back().close, raw.back().close) << "the newest bar stays";
  int joined = 0;
  for (size_t i = 1; i < raw.size(); ++i) {
    const int32_t date = chart.BarDateCode(static_cast<int>(i));
    const auto e = std::find_if(events.begin(), events.end(), [&](const SimExRightsEvent& ev) { return ev.date == date; });
    // Events that pay cash alone are passed over: their step may be too small for the limit below.
    if (e == events.end() || e->bonus + e->transfer == 0) continue;
    // Both are the previous close divided by the close on the event's day. A fall from 1300 to
    // 1000 gives a raw step of 1.3; after adjustment the same pair has to lie within 5 percent of
    // 1.
    const double rawStep = double(raw[i - 1].close) / raw[i].close, step = double(adjusted[i - 1].close) / adjusted[i].close;
    EXPECT_GT(rawStep, 1.15) << date;
    EXPECT_NEAR(step, 1.0, 0.05) << date;
    ++joined;
  }
  // Guards against passing when no event fell inside the bars.
  EXPECT_GT(joined, 0);
  chart.SetPriceAdjust(PRICE_ADJUST_NONE, nullptr);
  ASSERT_EQ(chart.m_nBarCount, static_cast<int>(raw.size()));
  EXPECT_EQ(std::memcmp(chart.m_pBars, raw.data(), raw.size() * sizeof(ST_KLine)), 0) << "还原 gives the bars back";
}

class ChartSimClocked : public ChartSim {
 protected:
  ChartSimClocked() { clockMinute_ = 600; }
};

// The trend chart lays a 1-minute reply on the contract's session axis and places the pushed
// minutes in their slots: after the pushes its last slot is the last slot of a fresh reply.
TEST_F(ChartSimClocked, PushedMinutesOfATrendEndOnTheSlotOfAFreshReply) {
  // The session table has to be loaded first, since the stock case takes its first record and the
  // futures case searches it.
  LoadTradingHours(SHUOHE_SOURCE_DIR "/dist/");
  ASSERT_GT(g_nJyTimes, 0);
  const struct {
    const char* what;
    bool futures;
    uint16_t type;
  } cases[] = {{"stock", false, 0x0913}, {"night futures", true, 0x8913}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ST_ContractKey key{};
    std::memcpy(&key, c.futures ? static_cast<const void*>(&g_pQhCodes[contract_]) : &g_pZqCodes[stock_], 7);
    // The seven copied bytes do not bring the table index along, so it is set separately.
    key.index = static_cast<int16_t>(c.futures ? contract_ : stock_);
    const uint8_t* wire = c.futures ? qhKey_ : stockKey_;
    // Prepares a chart for one day's trend and gives it the reply. Period, session and number of
    // days are set before the bars arrive, because they decide how the minutes are laid out. A
    // failed assertion in here leaves just this function, not the test.
    const auto trendOf = [&](const Bytes& reply, CTechTu& chart) {
      chart.m_byChartFlags = c.futures ? CHART_FLAGS_OPEN_INTEREST : 0;
      chart.m_nPeriod = PERIOD_MIN1;
      chart.m_pSession = c.futures ? FindTradeSession(key) : &g_pJyTimes[0];
      chart.m_nDaysWanted = 1;
      chart.SetContract(&key, nullptr);
      ASSERT_GE(reply.size(), 12u);
      ASSERT_TRUE(chart.TakeBarReply(LoadLE<uint16_t>(reply.data()), reply.data() + 12, reply.size() - 12, Count(reply), nullptr));
    };
    CTechTu live;
    trendOf(Ask(ChartRequest(c.type, 60, 2000, wire)), live);
    ASSERT_NE(live.m_pSession, nullptr);
    EXPECT_EQ(live.m_pSession->kind == 'N', c.futures) << "copper trades at night";
    ASSERT_GT(live.m_nBarCount, live.m_nFirstShownBar) << "today has traded up to the clock";
    // The bars shown are one day's slots up to the clock, so there can be no more of them than the
    // session has.
    EXPECT_LE(live.m_nBarCount - live.m_nFirstShownBar, live.SlotsPerDay());
    int moved = 0;
    for (int i = 0; i < 40; ++i) {
      Push(1);
      int index = -1;
      // A push need not trade this instrument, so the updates that took effect are counted and
      // must come to more than none.
      if (live.UpdateLiveBar(&index, nullptr)) ++moved;
    }
    EXPECT_GT(moved, 0) << "the pushes traded the contract";
    CTechTu fresh;
    trendOf(Ask(ChartRequest(c.type, 62, 2000, wire)), fresh);
    ASSERT_GT(fresh.m_nBarCount, 0);
    // Slots are counted from the first bar shown, as the two charts may hold different amounts of
    // history before it.
    EXPECT_EQ(live.m_nBarCount - live.m_nFirstShownBar, fresh.m_nBarCount - fresh.m_nFirstShownBar) << "the same slot";
    // 10:00 is slot 30 of the stock day (09:30 is 0); the night part comes before the day's.
    bool inBreak = false;
    const int expected = c.futures ? fresh.m_pSession->nightLength + SessionMinuteToIndex(600, *fresh.m_pSession, &inBreak) : 30;
    EXPECT_EQ(fresh.m_nBarCount - fresh.m_nFirstShownBar - 1, expected);
    const ST_KLine& a = live.m_pBars[live.m_nBarCount - 1];
    const ST_KLine& b = fresh.m_pBars[fresh.m_nBarCount - 1];
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.open, b.open);
    EXPECT_EQ(a.high, b.high);
    EXPECT_EQ(a.low, b.low);
    EXPECT_EQ(a.close, b.close);
    EXPECT_EQ(a.volume, b.volume);
  }
}

// The day files written for the demo are what the charts read, and the server's days merge into
// them without a repeated or a missing day.
TEST_F(ChartSim, WrittenHistoryFilesReadAndMergeWithTheServersDays) {
  const int32_t lastDate = 20261118;
  ASSERT_GT(WriteSimHistoryFiles(*market_, QuoteServiceOptions{}.seed, dir_.Path().string(), lastDate), 80);
  g_strDataDir = (dir_.Path().string() + "/").c_str();
  g_strQhDataDir = g_strDataDir;
  // The reading time is fixed at 10:00 on the simulated trading date, so the result does not
  // depend on the day the test runs.
  const int64_t now = LocalDateStart(market_->TradingDate()) + 10 * 3600;
  struct Case {
    bool futures;
    uint16_t type;
  } cases[] = {{false, 0x0993}, {true, 0x8993}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ST_ContractKey key{};
    std::memcpy(&key, c.futures ? &g_pQhCodes[contract_] : &g_pZqCodes[stock_], 7);
    CString path;
    MakeHistFilePath(path, key, PERIOD_DAY, 0, c.futures ? 2 : 0);
    const int32_t offset = c.futures ? CSimChartService::ExchangeOffset(*market_, contract_) : 0;
    ST_LongHistory h;
    const int32_t toAsk = ReadHistFile(path, key.market, offset, c.futures ? &g_pQhCodes[contract_] : &g_pZqCodes[stock_],
                                       now, h);
    // ReadHistFile gives the number of days to ask the server for. Zero or less would mean the
    // file needs no merging, and the rest would test nothing.
    ASSERT_GT(toAsk, 0) << path;
    EXPECT_GT(h.Count(), 2000);
    EXPECT_EQ(DateOf(h.bars.back().time), lastDate);
    const int held = h.Count();

    const Bytes reply = Ask(ChartRequest(c.type, 100, static_cast<int16_t>(toAsk), c.futures ? qhKey_ : stockKey_));
    ASSERT_EQ(Count(reply), toAsk);
    std::vector<ST_KLine> bars;
    for (int i = 0; i < Count(reply); ++i) {
      ST_KLine b = BarAt(reply, i);
      // The wire times are brought to the form the file's bars use, or the merge could not match
      // the days both hold.
      b.time = c.futures ? b.time + offset : static_cast<int32_t>(LocalDateStart(b.time));
      bars.push_back(b);
    }
    MergeLongHis(h, bars.data(), static_cast<int>(bars.size()), c.futures ? 2 : 0);
    // writeFrom is the index of the first bar that has to be written. It equals the old count just
    // when no held day was changed and new days were merely added.
    EXPECT_EQ(h.writeFrom, held) << "the days both hold are equal";
    for (int i = 1; i < h.Count(); ++i) ASSERT_LT(h.bars[i - 1].time, h.bars[i].time) << i;
    EXPECT_EQ(DateOf(h.bars.back().time), market_->TradingDate());
  }
}

// 0x0F00 names a day by its date: that day's minutes on the stock's axis and its previous close, or
// none for a day the history does not hold; a short request gets none either.
TEST_F(ChartSim, DayTrendBringsTheNamedDaysMinutes) {
  CSimChartService history(1);
  const std::vector<ST_KLine> days = history.DayHistory(*market_, false, stock_);
  ASSERT_GE(days.size(), 3u);
  // The second newest day is used because its previous close can be checked too: that is the close
  // of the third newest, hence the minimum of three days above.
  const ST_KLine day = days[days.size() - 2];
  const auto request = [&](int32_t date, size_t size) {
    Bytes r(size, 0);
    StoreLE<uint16_t>(r.data(), kSimDayTrendRequest);
    StoreLE<int16_t>(r.data() + 2, 7);
    StoreLE<int16_t>(r.data() + 8, 77);
    StoreLE<int16_t>(r.data() + 10, 2);
    std::memcpy(r.data() + 12, stockKey_, 7);
    // The date takes bytes 19 to 22, so it is written only when the packet has room for it. The
    // short case has a complete date and is still refused for its length.
    if (size >= 23) StoreLE<int32_t>(r.data() + 19, date);
    return r;
  };
  const struct {
    const char* name;
    int32_t date;
    size_t size;
    int n;
  } cases[] = {
      {"a past day", DateOf(day.time), kSimDayTrendRequestSize, 240},
      {"a day before the history", 19990104, kSimDayTrendRequestSize, 0},
      {"a short request", DateOf(day.time), 23, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes p = Ask(request(c.date, c.size));
    ASSERT_GE(p.size(), 20u);
    EXPECT_EQ(LoadLE<uint16_t>(p.data()), kSimDayTrendRequest);
    EXPECT_EQ(LoadLE<int16_t>(p.data() + 8), 77);
    ASSERT_EQ(LoadLE<int16_t>(p.data() + 18), c.n);
    ASSERT_EQ(p.size(), 20 + static_cast<size_t>(c.n) * kSimDayTrendRecordSize);
    if (c.n == 0) continue;
    EXPECT_EQ(LoadLE<int32_t>(p.data() + 10), c.date);
    EXPECT_EQ(LoadLE<int32_t>(p.data() + 14), days[days.size() - 3].close);
    // Volume in these records adds up over the day, so the last one holds the day's total. It
    // counts shares while the day bar counts lots: 500 lots of 100 shares give 50000.
    const uint8_t* last = p.data() + 20 + (c.n - 1) * kSimDayTrendRecordSize;
    EXPECT_EQ(LoadLE<int32_t>(last), day.close);
    EXPECT_EQ(LoadLE<int32_t>(last + 4), day.volume * g_pZqCodes[stock_].attr) << "the day's volume in shares";
  }
}

// The tick request: the newest ticks with the day's volume, older blocks on plain repeats, and the
// tick a chart makes of the next push equal to the last of a fresh reply.
TEST_F(ChartSim, TicksComeNewestFirstThenOlderBlocksAndTheNextPushContinuesThem) {
  struct Case {
    bool futures;
    uint16_t base;
  } cases[] = {{true, 0x89D0}, {false, 0x09D0}};
  // Eight pushes give enough ticks for a first block of five and at least three older ones.
  Push(8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    const uint8_t* key = c.futures ? qhKey_ : stockKey_;
    const Bytes first = Ask(ChartRequest(static_cast<uint16_t>(c.base | 3), 60, 5, key));
    ASSERT_EQ(Count(first), 5);
    EXPECT_EQ(LoadLE<uint16_t>(first.data()), c.base | 3) << "more trades than asked for";
    ASSERT_EQ(first.size(), 12u + 28 * 5 + 4);
    const auto tickAt = [](const Bytes& p, int i) { return LoadLE<ST_TickRec>(p.data() + 12 + 28 * static_cast<size_t>(i)); };
    // The word constants count from 1 and this array from 0, hence the subtraction where they are
    // used.
    const int32_t* words = c.futures ? g_pQhHq[contract_].w : g_pZqHq[stock_].w;
    const ST_TickRec newest = tickAt(first, 4);
    EXPECT_EQ(newest.dayVolume, words[HQ_WORD_VOLUME - 1]);
    EXPECT_EQ(newest.last, words[HQ_WORD_LAST - 1]);
    EXPECT_EQ(LoadLE<int32_t>(first.data() + 12 + 28 * 5), words[HQ_WORD_VOLUME - 1]) << "bit 0: the day volume";
    // Within a reply the ticks run from oldest to newest, and as each is a trade the day's volume
    // rises strictly.
    for (int i = 1; i < 5; ++i) EXPECT_LT(tickAt(first, i - 1).dayVolume, tickAt(first, i).dayVolume) << i;
    const Bytes older = Ask(ChartRequest(c.base, 62, 100, key));
    const int rest = Count(older);
    ASSERT_GE(rest, 3) << "eight pushes, five sent";
    // Variant 4 in the type marks the end of the session's ticks. The repeat after it finds none
    // left.
    EXPECT_EQ(LoadLE<uint16_t>(older.data()), c.base | 4) << "the session holds no more";
    EXPECT_EQ(older.size(), 12u + 28 * static_cast<size_t>(rest));
    EXPECT_LT(tickAt(older, rest - 1).dayVolume, tickAt(first, 0).dayVolume);
    EXPECT_EQ(Count(Ask(ChartRequest(c.base, 64, 5, key))), 0);

    // A chart holding the first reply makes the next push's tick as the server lists it.
    ST_ContractKey k{};
    std::memcpy(&k, c.futures ? static_cast<const void*>(&g_pQhCodes[contract_]) : &g_pZqCodes[stock_], 7);
    k.index = c.futures ? contract_ : stock_;
    const BYTE flags = c.futures ? g_pQhContracts[contract_].varietyFlags : 0;
    CQhTickTu chart(nullptr, &k, flags, PERIOD_TICK);
    // A null result means the reply was taken; the refused replies at the end give a non-null one.
    ASSERT_EQ(chart.TakeTickReply(static_cast<uint16_t>(c.base | 3), first.data() + 12, first.size() - 12, 5, nullptr), nullptr);
    // A push need not trade the stock: push until it did.
    for (int i = 0; i < 20 && chart.m_nBarCount == 5; ++i) {
      Push(1);
      chart.Refresh(nullptr);
    }
    ASSERT_EQ(chart.m_nBarCount, 6);
    const Bytes fresh = Ask(ChartRequest(static_cast<uint16_t>(c.base | 3), 66, 1, key));
    ASSERT_EQ(Count(fresh), 1);
    ST_TickRec served = tickAt(fresh, 0);
    // The server lists a stock's volume in shares and the chart keeps it in lots, so the served
    // figures are divided by the lot size. The lower bound of 1 avoids dividing by zero.
    const int32_t unit = c.futures ? 1 : std::max(int32_t{g_pZqCodes[stock_].attr}, 1);
    served.dayVolume /= unit;
    served.volume /= unit;
    const ST_TickRec made = chart.m_pTicks[5];
    EXPECT_EQ(made.time, served.time);
    EXPECT_EQ(made.dayVolume, served.dayVolume);
    EXPECT_EQ(made.last, served.last);
    EXPECT_EQ(made.volume, served.volume);
    EXPECT_EQ(made.bid, served.bid);
    EXPECT_EQ(made.ask, served.ask);
    EXPECT_EQ(made.oiChange, served.oiChange);
    // The new tick's volume is the difference between two day totals: with 1200 before and 1250
    // after it must be 50. A missed trade would break this sum.
    EXPECT_EQ(chart.m_pTicks[4].dayVolume, served.dayVolume - served.volume) << "no trade lost between reply and push";
  }

  // Spoiled replies are refused whole.
  for (SimChartFault fault : {SimChartFault::kCut, SimChartFault::kCountTooHigh}) {
    service_->SetChartFault(fault);
    const Bytes bad = Ask(ChartRequest(0x89D3, 70, 5, qhKey_));
    // A chart without a contract is enough here, as the reply has to be refused before any tick is
    // stored.
    CQhTickTu chart(nullptr, nullptr, 0, PERIOD_TICK);
    EXPECT_NE(chart.TakeTickReply(0x89D3, bad.data() + 12, bad.size() - 12, Count(bad), nullptr), nullptr);
    EXPECT_EQ(chart.m_nBarCount, 0);
  }
}

// A minute of the demo's pushes (one a second) trades about as much as a minute of the history: the
// live trend's volume sticks stand on the scale of the days before, its open interest near theirs.
TEST_F(ChartSimClocked, AMinuteOfPushesTradesOnTheScaleOfTheHistorysMinutes) {
  const struct {
    const char* what;
    bool futures;
    uint16_t type;
  } cases[] = {{"stock", false, 0x0913}, {"night futures", true, 0x8913}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uint8_t* wire = c.futures ? qhKey_ : stockKey_;
    const Bytes first = Ask(ChartRequest(c.type, 70, 2000, wire));
    ASSERT_GT(Count(first), 240);
    std::vector<int32_t> volumes;
    for (int i = 0; i < Count(first); ++i) volumes.push_back(BarAt(first, i).volume);
    // Finds the median without sorting everything. The median is used because a few busy minutes
    // would pull an average upwards.
    std::nth_element(volumes.begin(), volumes.begin() + volumes.size() / 2, volumes.end());
    const int32_t median = volumes[volumes.size() / 2];
    const int32_t since = BarAt(first, Count(first) - 1).time;
    // Adds up the volume from the first reply's last minute on. That minute may be partly traded
    // already and the pushes may run into later ones; subtracting the two sums leaves just what
    // was traded between the replies.
    const auto tradedSince = [&](const Bytes& p) {
      int64_t sum = 0;
      for (int i = 0; i < Count(p); ++i)
        if (BarAt(p, i).time >= since) sum += BarAt(p, i).volume;
      return sum;
    };
    if (c.futures) {
      const int32_t yesterday = market_->Contracts()[static_cast<size_t>(contract_)].openInterest;
      EXPECT_NEAR(BarAt(first, Count(first) - 1).extra, yesterday, 1010) << "today's open interest walks on from yesterday's";
    }
    Push(60);
    const int64_t minute = tradedSince(Ask(ChartRequest(c.type, 71, 2000, wire))) - tradedSince(first);
    // The two limits allow a factor of three either way: with a median of 300 the pushed minute
    // may trade from 100 to 900.
    EXPECT_GE(minute * 3, median);
    EXPECT_LE(minute, median * 3);
  }
}

// The initial data's leading-indicator record of an index holds its averages at yesterday's close,
// drawn from that day's minutes: both near the previous close and the signal near their
// difference, so the lead starts the day near 0.
TEST_F(ChartSimClocked, AnIndexsLeadingAveragesComeFromYesterdaysMinutes) {
  ASSERT_NE(g_pZqRefPrices, nullptr);
  int indices = 0;
  for (const SimStock& s : market_->Stocks()) {
    // Picks the indices out of the stock table by market byte: below 0x20 with a low half of zero.
    // Those without a previous close are left out, since the checks scale by it and divide by it.
    if (s.market >= 0x20 || (s.market & 0x0F) != 0 || s.prevClose <= 0) continue;
    SCOPED_TRACE(std::string(s.code, 6));
    ++indices;
    const float* lead = g_pZqRefPrices[s.number].value;
    EXPECT_NEAR(lead[0], s.prevClose, s.prevClose * 0.05);
    EXPECT_NEAR(lead[1], s.prevClose, s.prevClose * 0.05);
    // The lead is the difference of the two averages less the signal, scaled to 100000 parts of
    // the previous close, so 1000 allows it to be 1 percent off zero.
    EXPECT_LT(std::abs((lead[0] - lead[1] - lead[2]) * 100000 / s.prevClose), 1000) << "the lead starts near 0";
  }
  // Makes sure the filter above found at least two indices, or the loop would have checked too
  // little.
  EXPECT_GT(indices, 1);
}
