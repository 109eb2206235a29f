// The trend pages' hot paths. The simulator's side: a 1-minute reply of six days for a stock and
// for a night futures contract under the market clock, and a named day's trend. The terminal's side,
// set up as the page runs it (the shipped colours and sessions, FenShiTu, VOLFS and MACD on a 1920 x
// 1080 back store): five stock days and a gold day with its night laid, computed and painted, a push
// to the repainted last slot, a new day, and a push to the small trend of the K-line page.
#include "chart/bar_calendar.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/quote_session.h"
#include "core/sys_control.h"
#include "core/trading_hours.h"
#include "market/right_zoushi_obj.h"
#include "market/trend_panes.h"
#include "pages/base_page_view.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/message_pump.h"
#include "sim/chart_service.h"
#include "sim/market_hours.h"
#include "sim/market_model.h"

#include <benchmark/benchmark.h>

#include "bench/chart_bench_folder.h"


#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Clocked {
  Clocked() : market(1, 20261218, 1797556200), chart(1) {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    const time_t now = std::time(nullptr);
    const int64_t start = MarketClockStart(600, now);
    market = CSimMarket(1, TradingDateAt(start), static_cast<int32_t>(start));
    market.UseMarketClock(start - now);
    chart.SeedToday(market);
  }
  CSimMarket market;
  CSimChartService chart;
};

std::vector<uint8_t> Request(uint16_t type, const uint8_t key[7], int16_t count) {
  std::vector<uint8_t> r(kSimDayTrendRequestSize, 0);
  std::memcpy(r.data(), &type, 2);
  std::memcpy(r.data() + 10, &count, 2);
  std::memcpy(r.data() + 12, key, 7);
  return r;
}

void Key(const Clocked& c, bool futures, uint8_t key[7]) {
  if (!futures) {
    key[0] = c.market.Stocks()[1000].market;
    std::memcpy(key + 1, c.market.Stocks()[1000].code, 6);
    return;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(c.market.Contracts().size()); ++i) {
    if (std::memcmp(c.market.Contracts()[static_cast<size_t>(i)].code, "117", 3) != 0) continue;
    key[0] = c.market.Contracts()[static_cast<size_t>(i)].type;
    std::memcpy(key + 1, &i, 4);
    return;
  }
}

// range(0): 0 stock (6 x 240 minutes), 1 copper with its night (6 x 465).
void BM_SimSixDayMinuteReply(benchmark::State& state) {
  Clocked c;
  const bool futures = state.range(0) != 0;
  uint8_t key[7] = {};
  Key(c, futures, key);
  const auto request = Request(futures ? 0x8913 : 0x0913, key, static_cast<int16_t>(-6 * (futures ? 465 : 240)));
  int client = 0;
  for (auto _ : state) {
    auto replies = c.chart.Answer(c.market, ++client, request.data(), request.size());
    benchmark::DoNotOptimize(replies);
  }
}
BENCHMARK(BM_SimSixDayMinuteReply)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SimDayTrendReply(benchmark::State& state) {
  Clocked c;
  uint8_t key[7] = {};
  Key(c, false, key);
  auto request = Request(kSimDayTrendRequest, key, 2);
  const std::vector<ST_KLine> days = c.chart.DayHistory(c.market, false, 1000);
  const int32_t day = BarDayAt(days[days.size() - 3].time, kSimExchangeUtcOffset).day;
  const CivilDate d = CivilFromDay(day);
  const int32_t date = d.year * 10000 + d.month * 100 + d.mday;
  std::memcpy(request.data() + 19, &date, 4);
  for (auto _ : state) {
    auto replies = c.chart.Answer(c.market, 1, request.data(), request.size());
    benchmark::DoNotOptimize(replies);
  }
}
BENCHMARK(BM_SimDayTrendReply)->Unit(benchmark::kMillisecond);

// ---- the terminal's side ----

constexpr int kWidth = 1920, kHeight = 1080;

// The shipped colours and sessions, the trend's three formulas, one stock and one gold contract,
// once per program. The data end yesterday (the stock) and two days back (gold), so that no quote
// lies ahead of the clock whenever the program runs.
struct TrendWorld {
  ChartBenchFolder folder{"trend", {"FenShiTu", "VOLFS", "MACD"}, {"JyTime.cfg", "NightTrade.cfg"}};

  TrendWorld() {
    LoadTradingHours((folder.dir.string() + "/").c_str());

    const int64_t today = GetDayStart(CurrentTime());
    yesterday = today - 86400;
    goldDay = today - 2 * 86400;
    stock.market = 0x11;
    std::memcpy(stock.code, "600000", 6);
    stock.attr = 100;
    stock.priceBase = 1000;
    g_pZqCodes = &stock;
    g_nZqCodes = 1;
    g_pZqHq = &stockQuote;
    ST_MarketCat& cat = g_shMarketHead.cat[1];
    cat.count = 1;
    cat.priceDivisor = 100;
    cat.totalMinutes = 240;
    cat.open1 = 570;
    cat.close1 = 690;
    cat.open2 = 780;
    cat.close2 = 900;
    struct tm day {};
    const time_t y = static_cast<time_t>(yesterday);
    localtime_r(&y, &day);
    g_shMarketHead.date = (day.tm_year + 1900) * 10000 + (day.tm_mon + 1) * 100 + day.tm_mday;
    stockKey = {0x11, {'6', '0', '0', '0', '0', '0'}, 0, 0};
    gold.market = MKT_SHFE;
    std::memcpy(gold.code, "au2606", 6);
    gold.attr = 1;
    gold.priceBase = 500000;
    g_pQhCodes = &gold;
    g_nQhCodes = 1;
    g_pQhContracts = &contract;
    g_pQhHq = &goldQuote;
    goldKey = {MKT_SHFE, {'a', 'u', '2', '6', '0', '6'}, 0, 0};
  }
  int64_t yesterday = 0, goldDay = 0;
  ST_CodeRec stock{}, gold{};
  ST_ZqHq stockQuote{};
  ST_QhContract contract{};
  ST_QhHq goldQuote{};
  ST_ContractKey stockKey{}, goldKey{};
};

TrendWorld& TheTrendWorld() {
  static TrendWorld w;
  return w;
}

ST_KLine MinuteBar(int64_t t, int32_t price, int32_t volume) {
  return {static_cast<int32_t>(t), price, price + 1, price - 1, price, volume, 0};
}

// Five stock days to yesterday's close, each minute 09:31-11:30 and 13:01-15:00 traded.
std::vector<ST_KLine> StockDays() {
  const TrendWorld& w = TheTrendWorld();
  std::vector<ST_KLine> bars;
  int32_t price = 1000;
  for (int d = 4; d >= 0; --d) {
    const int64_t midnight = w.yesterday - int64_t{d} * 86400;
    for (int m = 0; m < 240; ++m) {
      const int minute = m < 120 ? 571 + m : 781 + (m - 120);
      price += (m * 7 + d) % 5 - 2;
      bars.push_back(MinuteBar(midnight + minute * 60, price, 100 + m % 37));
    }
  }
  return bars;
}

// Gold's day two days back: its night from 21:00 of the evening before, then its day, every slot
// of the session traded once.
std::vector<ST_KLine> GoldDay(const CTechTu& chart) {
  const TrendWorld& w = TheTrendWorld();
  std::vector<ST_KLine> bars;
  int32_t price = 500000;
  int last = -1;
  for (int64_t t = w.goldDay - 3 * 3600 + 60; t <= w.goldDay + 15 * 3600; t += 60) {
    const int slot = chart.SlotOf(static_cast<int32_t>(t));
    if (slot <= last) continue;
    last = slot;
    price += static_cast<int32_t>(t / 60 % 7) - 3;
    bars.push_back(MinuteBar(t, price, 3 + slot % 11));
  }
  return bars;
}

// A trend chart as the page makes it: its session, FenShiTu, VOLFS and MACD, the page's size, the
// contract installed; then the reply's minutes laid and computed; and its back store.
struct TrendChart {
  explicit TrendChart(bool night) : futures(night) {
    Make();
    bars = futures ? GoldDay(*chart) : StockDays();
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
    dc.SelectObject(&bitmap);
  }
  void Make() {
    TrendWorld& w = TheTrendWorld();
    chart = std::make_unique<CTechTu>(nullptr, futures ? &w.goldKey : &w.stockKey, PERIOD_MIN1,
                                      futures ? CHART_FLAGS_OPEN_INTEREST : 0, 0, futures ? 1 : 5);
    const CRect r(0, 0, kWidth, kHeight);
    chart->MoveTo(&r, nullptr);
    chart->SetContract(futures ? &w.goldKey : &w.stockKey, nullptr);
  }
  void Load() {
    chart->AddBars(bars.data(), static_cast<int>(bars.size()), nullptr);
    chart->m_bHaveReply = 1;
  }
  const char* SetupError() const {
    if (chart->m_pSession == nullptr) return "no session record";
    if (chart->m_panes.size() != 3) return "the trend lacks one of its three panes";
    if (futures && chart->SlotsPerDay() != 555) return "gold's day is not 555 slots";
    if (chart->m_nDaysLaidOut != (futures ? 1 : 5)) return "the days laid out are not the days given";
    return nullptr;
  }
  void Paint() {
    dc.FillSolidRect(0, 0, kWidth, kHeight, GetSchemeColor(0));
    for (CTechGraph* p : chart->m_panes) p->Draw(&dc, nullptr);
    chart->Draw(&dc, nullptr);
  }
  // What the page paints after a push that kept the scales: each pane's titles and last column.
  void PaintLastSlot() {
    for (CTechGraph* pane : chart->m_panes) {
      for (const CRect& piece : {pane->m_rcTitle, pane->LastBarColumn()}) {
        if (piece.IsRectEmpty()) continue;
        const int saved = dc.SaveDC();
        dc.IntersectClipRect(&piece);
        dc.FillSolidRect(&piece, GetSchemeColor(0));
        for (CTechGraph* p : chart->m_panes) p->Draw(&dc, &piece);
        chart->Draw(&dc, &piece);
        dc.RestoreDC(saved);
      }
    }
  }
  bool futures;
  std::vector<ST_KLine> bars;
  std::unique_ptr<CTechTu> chart;
  CDC dc;
  CBitmap bitmap;
};

bool TrendReady(benchmark::State& state, const TrendChart& c) {
  if (const char* error = c.SetupError()) {
    state.SkipWithError(error);
    return false;
  }
  state.counters["slots"] = c.chart->m_nSlotsPerScreen;
  return true;
}

// A live quote in the last slot: gold at its bar's minute, the stock at its last minute index.
void QuoteLastSlot(TrendChart& c, int step) {
  TrendWorld& w = TheTrendWorld();
  const ST_KLine& last = c.bars.back();
  const auto fill = [&](auto& q, int32_t time) {
    q.stamp = static_cast<int16_t>(q.stamp + 1);
    q.marks = HQ_MARK_CHANGED;
    q.SetWord(HQ_WORD_TIME, time);
    q.SetWord(HQ_WORD_OPEN, last.open);
    q.SetWord(HQ_WORD_HIGH, last.high + 5);
    q.SetWord(HQ_WORD_LOW, last.low - 5);
    q.SetWord(HQ_WORD_LAST, last.close + (step & 3));
    q.SetWord(HQ_WORD_VOLUME, 100000 + step);
  };
  if (c.futures) {
    fill(w.goldQuote, last.time + 30);
  } else {
    fill(w.stockQuote, 240);
  }
}

// The reply's minutes into a fresh trend: the slots laid, the three panes computed and the page
// painted. Argument: 0 five stock days, 1 gold's night day.
void BM_TrendLayComputePaint(benchmark::State& state) {
  TrendChart c(state.range(0) != 0);
  c.Load();
  if (!TrendReady(state, c)) return;
  for (auto _ : state) {
    state.PauseTiming();
    c.Make();
    state.ResumeTiming();
    c.Load();
    c.Paint();
  }
}
BENCHMARK(BM_TrendLayComputePaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A push to the last slot, the panes recomputed from it and the page repainted: whole (second
// argument 0), only the last slot's pieces (1) or not at all (2).
void BM_TrendPushToRepaint(benchmark::State& state) {
  TrendChart c(state.range(0) != 0);
  c.Load();
  if (!TrendReady(state, c)) return;
  const int count = c.chart->m_nBarCount;
  int step = 0;
  for (auto _ : state) {
    QuoteLastSlot(c, step++);
    c.chart->Refresh(nullptr);
    if (state.range(1) == 0) c.Paint();
    else if (state.range(1) == 1) c.PaintLastSlot();
  }
  if (c.chart->m_nBarCount != count) state.SkipWithError("the push left the last slot");
}
BENCHMARK(BM_TrendPushToRepaint)->Args({0, 0})->Args({0, 1})->Args({0, 2})->Args({1, 0})->Args({1, 1})->Args({1, 2})
    ->Unit(benchmark::kMillisecond);

// Gold's first quote of the next night: a new day laid out, computed and painted.
void BM_TrendNewDay(benchmark::State& state) {
  TrendChart c(true);
  c.Load();
  if (!TrendReady(state, c)) return;
  TrendWorld& w = TheTrendWorld();
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    c.Make();
    c.Load();
    ST_QhHq& q = w.goldQuote;
    q.stamp = static_cast<int16_t>(q.stamp + 1);
    q.SetWord(HQ_WORD_TIME, static_cast<int32_t>(w.goldDay + 21 * 3600 + 30));
    for (int word : {HQ_WORD_OPEN, HQ_WORD_HIGH, HQ_WORD_LOW, HQ_WORD_LAST}) q.SetWord(word, 500000 + (step & 7));
    q.SetWord(HQ_WORD_VOLUME, 10 + step++);
    state.ResumeTiming();
    c.chart->Refresh(nullptr);
    c.Paint();
  }
  if (c.chart->m_nBarCount - c.chart->m_nFirstShownBar != 1) state.SkipWithError("the quote opened no new day");
}
BENCHMARK(BM_TrendNewDay)->Iterations(50)->Unit(benchmark::kMillisecond);

// A push to the small trend of the K-line page on 150 minutes of the stock's day: its arrays and
// both panes' scales; with argument 1 the trend also painted whole.
void BM_SmallTrendPush(benchmark::State& state) {
  TrendWorld& w = TheTrendWorld();
  CBasePageView view;
  view.m_nReqTag = 2;
  CRightZoushiObj trend(CRect(1700, 300, 1920, 800), &view, &w.stockKey);
  std::vector<uint8_t> reply(12 + 208 + 8 * 150, 0);
  StoreLE<uint16_t>(reply.data(), 0x0993);
  StoreLE<int16_t>(reply.data() + 8, 2);
  StoreLE<int16_t>(reply.data() + 12 + 8, 150);
  for (int i = 0; i < 150; ++i) {
    StoreLE<int32_t>(reply.data() + 220 + 8 * i, 1000 + i % 9);
    StoreLE<int32_t>(reply.data() + 224 + 8 * i, 1000 * (i + 1));
  }
  w.stockQuote.stamp = 0;
  ST_CommEvent e{};
  e.nKind = COMM_DATA;
  e.nState = COMM_STATE_COMPLETE;
  e.pData = reply.data();
  e.nTotal = static_cast<int32_t>(reply.size());
  trend.OnCommData(&e, &view);
  if (trend.m_series.m_nCount != 150) {
    state.SkipWithError("the block did not fill the trend");
    return;
  }
  CDC dc;
  CBitmap bitmap;
  dc.CreateCompatibleDC(nullptr);
  bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
  dc.SelectObject(&bitmap);
  int step = 0;
  for (auto _ : state) {
    ST_ZqHq& q = w.stockQuote;
    q.stamp = static_cast<int16_t>(q.stamp + 1);
    q.marks = HQ_MARK_CHANGED;
    q.SetWord(HQ_WORD_TIME, 149);
    q.SetWord(HQ_WORD_LAST, 1000 + (step & 7));
    q.SetWord(HQ_WORD_HIGH, 1010);
    q.SetWord(HQ_WORD_LOW, 990);
    q.SetWord(HQ_WORD_VOLUME, 150000 + 10 * ++step);
    q.SetWord(HQ_WORD_AMOUNT, 1500 + step / 100);
    trend.Refresh(&view);
    if (state.range(0) == 1) {
      trend.m_pPrice->Draw(&dc, nullptr);
      trend.m_pVolume->Draw(&dc, nullptr);
      trend.Draw(&dc, nullptr);
    }
  }
  if (trend.m_series.m_nCount != 150) state.SkipWithError("the push left the live minute");
}
BENCHMARK(BM_SmallTrendPush)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
