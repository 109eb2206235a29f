// The chart's bar paths: a live quote applied to the last bar, day bars folded into weeks and
// months, a push into a chart pane, and a three-pane chart painted on a back store.
#include "chart/day_fold.h"
#include "chart/live_bar.h"
#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/code_tables.h"
#include "core/sys_control.h"
#include "platform/ui/dc.h"
#include "platform/ui/message_pump.h"
#include "sim/bar_generator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// Sets the zone for the whole process, over any TZ already in the environment; tzset makes the C
// library read it again. Each benchmark here calls it first, since a filter may run any one of
// them alone.
void UseShanghaiTime() {
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
}

// Session starts and ends in minutes since midnight: 540 is 9:00 and 615 is 10:15, then 10:30 to
// 11:30 and 13:30 to 15:00.
const std::vector<SimSection> kFuturesDay = {{540, 615}, {630, 690}, {810, 900}};

// One simulated day of futures quotes, one per trade, through a five-minute chart that keeps its
// last bar as the chart would.
void BM_ApplyTickToBarFutures(benchmark::State& state) {
  UseShanghaiTime();
  CSimBarGenerator gen(11, 3500, 1, true);
  const auto quotes = CSimBarGenerator::QuotesOfTicks(gen.Ticks(20260310, 5000, kFuturesDay));
  ST_CodeRec code{};
  code.market = MKT_SHFE;
  code.attr = 1;
  const int period = static_cast<int>(state.range(0));
  LiveBarContext ctx;
  ctx.period = period;
  ctx.chartFlags = CHART_FLAG_OPEN_INTEREST;
  ST_KLine bar{};
  size_t i = 0;
  for (auto _ : state) {
    // Once the day is used up it is replayed from its first quote. The bar and the context's day
    // volume go back to zero with it, or the first quote's small day total would meet the large
    // one left by the last quote.
    if (i == quotes.size()) {
      i = 0;
      bar = {};
      ctx.dayVol = 0;
    }
    ApplyTickToBar(bar, quotes[i++], code, ctx);
    benchmark::DoNotOptimize(bar);
  }
  // One quote is applied per iteration, so the item rate reads as quotes per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyTickToBarFutures)->Arg(PERIOD_MIN5)->Arg(PERIOD_DAY)->Arg(PERIOD_WEEK)->Arg(PERIOD_MONTH);

// The same for a Shenzhen stock, whose quote carries a trading-minute index.
void BM_ApplyTickToBarStock(benchmark::State& state) {
  UseShanghaiTime();
  static ST_CodeRec table[1] = {};
  table[0].market = 0x21;
  // The global keeps a bare pointer to the table, so the table is static rather than on the stack.
  g_pZqCodes = table;
  g_nZqCodes = 1;
  g_szMarketHead.date = 20260310;
  // The last four numbers are 9:30 to 11:30 and 13:00 to 15:00 in minutes, the same sections the
  // ticks are generated for below; change both together.
  g_szMarketHead.cat[1] = {0, 1, 0, 100, 240, 0, 570, 690, 780, 900};
  CSimBarGenerator gen(12, 1500, 1, false);
  const auto ticks = gen.Ticks(20260310, 5000, {{570, 690}, {780, 900}});
  std::vector<ST_ZqHq> quotes;
  for (const ST_TickRec& t : ticks) {
    ST_ZqHq q{};
    // UTC seconds to the minute of the Shanghai day: 01:30 UTC is 5400 s, plus 28800 is 34200,
    // over 60 is 570, or 9:30.
    const int32_t minute = static_cast<int32_t>((t.time + 8 * 3600) % 86400 / 60);
    q.SetWord(1, TimeToMinuteIndex(0x21, minute));
    q.SetWord(5, ticks.front().last);
    // Words 6 and 7 lie 10 above and below the current price and move with it; they are not the
    // day's running extremes.
    q.SetWord(6, t.last + 10);
    q.SetWord(7, t.last - 10);
    q.SetWord(8, t.last);
    q.SetWord(9, t.dayVolume * 100);
    q.SetWord(10, t.dayVolume * 15);
    quotes.push_back(q);
  }
  LiveBarContext ctx;
  ctx.period = static_cast<int>(state.range(0));
  ST_KLine bar{};
  size_t i = 0;
  for (auto _ : state) {
    if (i == quotes.size()) {
      i = 0;
      bar = {};
      ctx.dayVol = ctx.dayAmount = 0;
    }
    ApplyTickToBar(bar, quotes[i++], table[0], ctx);
    benchmark::DoNotOptimize(bar);
  }
  state.SetItemsProcessed(state.iterations());
  // Takes the one-entry table out of the globals, so that benchmarks run later in the program do
  // not look codes up in it.
  g_pZqCodes = nullptr;
  g_nZqCodes = 0;
}
BENCHMARK(BM_ApplyTickToBarStock)->Arg(PERIOD_MIN5)->Arg(PERIOD_DAY);

// 5,000 day bars (about twenty years) folded into weeks or months.
void BM_FoldDayBars(benchmark::State& state) {
  UseShanghaiTime();
  CSimBarGenerator gen(13, 2500, 1, true);
  const auto days = gen.DayBars(20060102, 5000);
  const int kind = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // The result is a new object in each iteration, so making and freeing it belongs to the time
    // measured.
    auto folded = FoldDayBars(days.data(), static_cast<int>(days.size()), kind);
    benchmark::DoNotOptimize(folded.data());
  }
  // Counts the day bars read, 5,000 per iteration, not the fewer weeks or months that come out.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(days.size()));
}
BENCHMARK(BM_FoldDayBars)->Arg(PERIOD_REQ_WEEK)->Arg(PERIOD_REQ_MONTH)->Unit(benchmark::kMicrosecond);

// Indicators standing in for the formula library's: an average of the closes computed from the
// first changed bar, the volumes drawn as bars, and bricks of the closes.
class BenchAverage : public CTechAnalysisObj {
 public:
  explicit BenchAverage(int n) : n_(n) {
    // Room for "MA", five digits and the terminator; snprintf cuts off a longer name.
    char name[8];
    snprintf(name, sizeof name, "MA%d", n);
    Setup(name, 1, 1, 0);
    m_params[0] = n;
    m_byOverlay = 1;
  }
  // Fills the half-open range from..to, clipped to the bars held. Each point is summed afresh from
  // its own n_ closes, so a call for the last bar alone needs no earlier point and costs n_
  // additions. With n_ = 5 the first point is bar 4, from bars 0 to 4; earlier ones are left as
  // they were.
  void Compute(const ST_KLine* bars, int from, int to) override {
    for (int i = std::max(from, 0); i < to && i < m_nBarCount; ++i) {
      if (i + 1 < n_) continue;
      // Summed in 64 bits, as 32-bit closes could overflow a 32-bit total.
      int64_t sum = 0;
      for (int k = i + 1 - n_; k <= i; ++k) sum += bars[k].close;
      m_lines[0][i] = static_cast<float>(static_cast<double>(sum) / n_);
    }
  }
  void Draw(CDC* pDC, const RECT& rect, CTechGraph* pane, int first, int count) override {
    // The pointer passed below is offset by first, so a window reaching outside the bars held
    // draws nothing instead of reading past the line.
    if (count > 0 && first >= 0 && first + count <= m_nBarCount) {
      pane->DrawLineAuto(pDC, &rect, this, 1, m_colors[0], m_lines[0].data() + first, count);
    }
  }
  int n_;
};

class BenchVolume : public CTechAnalysisObj {
 public:
  BenchVolume() { Setup("VOL", 0, 1, 0); }
  void Compute(const ST_KLine* bars, int from, int to) override {
    // A float holds whole numbers exactly only up to 16,777,216; larger volumes are rounded in the
    // line.
    for (int i = std::max(from, 0); i < to && i < m_nBarCount; ++i) m_lines[0][i] = static_cast<float>(bars[i].volume);
  }
  void Draw(CDC* pDC, const RECT& rect, CTechGraph* pane, int first, int count) override {
    // The pane gets only the window, not the line that Compute filled.
    pane->DrawVolumeBars(pDC, &rect, first, count, FALSE);
  }
};

class BenchBricks : public CTechAnalysisObj {
 public:
  BenchBricks() { Setup("TOW", 0, 1, 0); }
  // Keeps one brick per bar beside the base class's arrays, because Compute and Draw index bricks_
  // by bar number. A negative count becomes zero; as a size_t it would be enormous.
  void Resize(int n) override {
    CTechAnalysisObj::Resize(n);
    bricks_.resize(std::max(n, 0));
  }
  void Compute(const ST_KLine* bars, int from, int to) override {
    // A brick needs the close before it, so the first one is bar 1 and brick 0 keeps its zeros.
    for (int i = std::max(from, 1); i < to && i < m_nBarCount; ++i) {
      const int32_t a = bars[i - 1].close, b = bars[i].close;
      // Top, bottom, previous close and direction: closes of 3500 then 3490 give {3500, 3490,
      // 3500, 0}. An unchanged close counts as rising.
      bricks_[i] = {std::max(a, b), std::min(a, b), a, static_cast<uint8_t>(b >= a ? TOW_RISING : 0)};
      m_lines[0][i] = static_cast<float>(b);
    }
  }
  void Draw(CDC* pDC, const RECT& rect, CTechGraph* pane, int first, int count) override {
    // The whole array goes along with first, unlike BenchAverage::Draw, which passes a pointer
    // already moved to the first bar shown.
    pane->DrawTowBricks(pDC, &rect, first, count, bricks_.data());
  }
  std::vector<ST_TowBrick> bricks_;
};

// One quote pushed into the last bar of a 10,000-bar pane showing 2,000 bars with three
// indicators: their computation from that bar and the range merged from it.
void BM_PanePush(benchmark::State& state) {
  UseShanghaiTime();
  CSimBarGenerator gen(21, 3500, 1, true);
  std::vector<ST_KLine> bars = gen.DayBars(19900102, 10000);
  CTechTu chart;
  CTechGraph pane(nullptr, &chart, 1, CRect(0, 0, 1100, 300), CRect(50, 16, 48, 2), "none", 0, nullptr);
  pane.SetIndicator(new BenchAverage(5), nullptr, 1, 0, SET_IND_ADD);
  pane.SetIndicator(new BenchAverage(10), nullptr, 1, 0, SET_IND_ADD);
  pane.SetIndicator(new BenchAverage(20), nullptr, 1, 0, SET_IND_ADD);
  // Bar width and pane rectangle together give the 2,000 visible bars checked below, so change
  // them together.
  pane.SetBarWidth(0.5f, nullptr);
  const int n = static_cast<int>(bars.size());
  // The second number is the first changed bar: 0 computes the whole history here, outside the
  // timing, and n - 1 in the loop computes the last bar only.
  pane.SetBars({n, 0, bars.data()}, nullptr, 0);
  // An error set before the loop keeps it from running, so no figure is reported for the wrong
  // load.
  if (pane.m_nVisible != 2000 || pane.m_indicators.GetCount() != 3) state.SkipWithError("not 2,000 bars under 3 indicators");
  const int32_t close = bars.back().close;
  int32_t step = 0;
  for (auto _ : state) {
    // Steps through close to close + 7 and round again, always from the original close, so the
    // price changes on each push without drifting.
    bars.back().close = close + (step++ & 7);
    pane.SetBars({n, n - 1, bars.data()}, nullptr, 0);
    benchmark::DoNotOptimize(&pane);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PanePush);

// A push that opens a new bar: the window moves with it and the range is taken again over the
// 2,000 bars shown.
void BM_PaneNewBar(benchmark::State& state) {
  UseShanghaiTime();
  CSimBarGenerator gen(23, 3500, 1, true);
  const std::vector<ST_KLine> history = gen.DayBars(19900102, 12000);
  std::vector<ST_KLine> bars(history.begin(), history.begin() + 10000);
  // Room for all 12,000 bars up front: no push_back in the loop reallocates, which would cost time
  // and move the bars away from the address given to the pane.
  bars.reserve(history.size());
  CTechTu chart;
  CTechGraph pane(nullptr, &chart, 1, CRect(0, 0, 1100, 300), CRect(50, 16, 48, 2), "none", 0, nullptr);
  for (int n : {5, 10, 20}) pane.SetIndicator(new BenchAverage(n), nullptr, 1, 0, SET_IND_ADD);
  pane.SetBarWidth(0.5f, nullptr);
  pane.SetBars({10000, 0, bars.data()}, nullptr, 0);
  if (pane.m_nVisible != 2000 || pane.m_indicators.GetCount() != 3) state.SkipWithError("not 2,000 bars under 3 indicators");
  for (auto _ : state) {
    // After 2,000 pushes the history is used up. The pane goes back to 10,000 bars with the clock
    // stopped, scrolled to 8000 so that the 2,000 bars shown again end at the last one.
    if (bars.size() == history.size()) {
      state.PauseTiming();
      bars.resize(10000);
      pane.SetBars({10000, 0, bars.data()}, nullptr, 0);
      pane.ScrollTo(nullptr, 8000);
      state.ResumeTiming();
    }
    // The index is the size before the push: with 10,000 bars held, history[10000] is the next
    // one.
    bars.push_back(history[bars.size()]);
    const int n = static_cast<int>(bars.size());
    pane.SetBars({n, n - 1, bars.data()}, nullptr, 0);
    benchmark::DoNotOptimize(&pane);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaneNewBar);

// A futures chart of three panes (candles under an average, volume with open interest, bricks)
// showing 500 bars, painted on a 1280 x 800 back store.
void BM_ThreePaneChart(benchmark::State& state) {
  UseShanghaiTime();
  // Must precede the widget application, which picks its platform when created; the final 0 leaves
  // a platform chosen by the caller in force.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnsureWidgetApplication();
  for (uint32_t key : {20u, 21u, 22u}) g_sysControl.SetFont(key, CSysControl::NewFont("宋体", 12, 0, 0));
  CSimBarGenerator gen(22, 3500, 1, true);
  std::vector<ST_KLine> bars = gen.DayBars(20200102, 800);
  CTechTu chart;
  chart.m_byChartFlags = CHART_FLAGS_OPEN_INTEREST;
  // The chart points into the vector's storage, so bars must not grow or go away while the chart
  // is in use.
  chart.m_pBars = bars.data();
  chart.m_nBarCount = static_cast<int>(bars.size());
  const CRect margins(64, 16, 64, 2);
  const CRect places[] = {{0, 0, 1280, 440}, {0, 440, 1280, 620}, {0, 620, 1280, 800}};
  CTechAnalysisObj* inds[] = {new BenchAverage(5), new BenchVolume, new BenchBricks};
  std::vector<std::unique_ptr<CTechGraph>> panes;
  for (int i = 0; i < 3; ++i) {
    panes.push_back(std::make_unique<CTechGraph>(nullptr, &chart, i, places[i], margins, "none", chart.m_byChartFlags, nullptr));
    panes[i]->SetIndicator(inds[i], nullptr, 1, 0, SET_IND_ADD);
    panes[i]->SetBarWidth(2.3f, nullptr);
    panes[i]->SetBars({chart.m_nBarCount, 0, bars.data()}, nullptr, 0);
  }
  // Checking the first pane is enough, as all three share the same width, margins, bar width and
  // bars.
  if (panes[0]->VisibleBars() != 500) state.SkipWithError("the chart does not show 500 bars");
  CDC dc;
  CBitmap bitmap;
  dc.CreateCompatibleDC(nullptr);
  bitmap.CreateCompatibleBitmap(&dc, 1280, 800);
  dc.SelectObject(&bitmap);
  for (auto _ : state) {
    // Clearing is part of each timed frame, so every paint starts from the same black ground.
    dc.FillSolidRect(0, 0, 1280, 800, RGB(0, 0, 0));
    for (auto& p : panes) p->Draw(&dc, nullptr);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThreePaneChart)->Unit(benchmark::kMillisecond);

}  // namespace
