// The K-line chart as the page runs it: the colour scheme loaded, candles under MA in the price pane,
// then VOL, MACD, KDJ and RSI on a 1920 x 1080 back store. First render of 50,000 and 500,000 bars
// at the page's default zoom and with 1,852 bars shown, and of the next contract's bars on the same
// page, repaint, scroll and zoom steps, one pushed quote up to the repainted last bar, a new bar,
// older bars merged in front, a whole reply parsed, and price adjustment alone and under a push, the
// ex-rights and information marks of a repainted piece, the hover tip's search under the mouse, and a
// cursor step alone and as a page view paints it.
#include <benchmark/benchmark.h>

#include "bench/chart_bench_folder.h"
#include "bench/counting_new.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/price_adjust.h"
#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/message_windows.h"
#include "core/quote_session.h"
#include "core/sys_control.h"
#include "pages/base_page_view.h"
#include "pages/cursor_info_table.h"
#include "pages/draw_title.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/message_pump.h"
#include "sim/bar_generator.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// The formula store, the indicator makers, the shipped colour scheme and its fonts, and one futures
// contract, once per program.
struct World {
  ChartBenchFolder folder{"kline", {"MA", "VOL", "MACD", "KDJ", "RSI"}};

  World() {
    code.market = MKT_SHFE;
    std::memcpy(code.code, "CU2609", 6);
    code.attr = 1;
    code.priceBase = 3500;
    g_pQhCodes = &code;
    g_nQhCodes = 1;
    g_pQhContracts = &contract;
    g_pQhHq = &quote;
    key = {MKT_SHFE, {'C', 'U', '2', '6', '0', '9'}, 0, 0};
  }
  ST_CodeRec code{};
  ST_QhContract contract{};
  ST_QhHq quote{};
  ST_ContractKey key{};
};

World& TheWorld() {
  static World w;
  return w;
}

const char* const kPanes[] = {"MA", "VOL", "MACD", "KDJ", "RSI"};

// A bar's time, a day apart from the next. Tens of thousands of day bars reach back past what 32-bit
// times hold: the oldest wrap around (modulo 2^32), which nothing computed or painted here reads.
int32_t DaysBefore(int32_t t, int days) { return static_cast<int32_t>(int64_t{t} - int64_t{days} * 86400); }

// n day bars ending today, made once for each n (the first renders make a chart per iteration).
const std::vector<ST_KLine>& DayBarsUpToToday(int n) {
  static std::map<int, std::vector<ST_KLine>> made;
  std::vector<ST_KLine>& bars = made[n];
  if (bars.empty()) {
    bars = CSimBarGenerator(31, 3500, 1, true).DayBars(19000101, n);
    const int32_t today = static_cast<int32_t>(GetDayStart(CurrentTime()));
    for (int i = 0; i < n; ++i) bars[static_cast<size_t>(i)].time = DaysBefore(today, n - 1 - i);
  }
  return bars;
}

// Bar widths: the page's default zoom, and one pixel a bar (1,852 bars on a 1920-pixel page).
constexpr int kDefaultZoom = 0, kOnePixel = 1;
// The bar width that shows every bar of an n-bar chart.
constexpr int kAllBars = -1;

// A K-line chart set up as the page sets it up: its panes made, then the contract installed (axis
// formats, candles in the price pane, the default bar width), then its n day bars; and its back store.
struct Chart {
  explicit Chart(int n, int width = kDefaultZoom, bool load = true) : Chart(DayBarsUpToToday(n), width, load) {}
  Chart(const std::vector<ST_KLine>& given, int width, bool load) : bars(given) {
    const int n = static_cast<int>(bars.size());
    World& w = TheWorld();
    chart = std::make_unique<CTechTu>(nullptr, &w.key, PERIOD_DAY, CHART_FLAGS_OPEN_INTEREST, 0);
    chart->CreatePanes(nullptr, kPanes, 5);
    const CRect r(0, 0, kWidth, kHeight);
    chart->MoveTo(&r, nullptr);
    chart->SetContract(&w.key, nullptr);
    if (width != kDefaultZoom) {
      chart->m_fBarWidth = width == kAllBars ? static_cast<float>(kWidth - 70) / static_cast<float>(n)
                                             : static_cast<float>(width);
      chart->Zoom(0, nullptr);
    }
    if (load) Load();
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
    dc.SelectObject(&bitmap);
  }
  // The reply's bars arriving: merged and computed.
  void Load() { chart->AddBars(bars.data(), static_cast<int>(bars.size()), nullptr); }
  // Why the chart is not what the page shows, or nullptr.
  const char* SetupError() const {
    if (chart->m_panes.size() != 5) return "the chart lacks one of its five panes";
    if (chart->m_panes[0]->m_byPriceStyle != 1) return "the price pane draws no candles";
    if (chart->m_nBarCount != static_cast<int>(bars.size())) return "the chart holds fewer bars than it was given";
    return nullptr;
  }
  void Paint() {
    dc.FillSolidRect(0, 0, kWidth, kHeight, GetSchemeColor(0));
    for (CTechGraph* p : chart->m_panes) p->Draw(&dc, nullptr);
    chart->Draw(&dc, nullptr);
  }
  // What the page paints after a push that kept the scales: each pane's titles and last-bar
  // column, piece by piece.
  void PaintLastBar() {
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
  const std::vector<ST_KLine>& bars;  // outlives the chart
  std::unique_ptr<CTechTu> chart;
  CDC dc;
  CBitmap bitmap;
};

// Skips the benchmark when its chart is not what the page shows; reports the bars shown.
bool Ready(benchmark::State& state, const Chart& c) {
  if (const char* error = c.SetupError()) {
    state.SkipWithError(error);
    return false;
  }
  state.counters["shown"] = c.chart->m_panes[0]->VisibleBars();
  return true;
}

// A page opened on n bars: the reply's bars merged into the fresh chart, the five panes computed and
// the page painted. Arguments: bars, bar width (0 the default zoom, 1 one pixel).
void BM_KLineFirstRender(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  {
    Chart probe(n, static_cast<int>(state.range(1)));
    if (!Ready(state, probe)) return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto c = std::make_unique<Chart>(n, static_cast<int>(state.range(1)), false);
    state.ResumeTiming();
    c->Load();
    c->Paint();
    state.PauseTiming();
    c.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KLineFirstRender)->Args({50000, kDefaultZoom})->Args({50000, kOnePixel})
    ->Args({500000, kDefaultZoom})->Args({500000, kOnePixel})->Unit(benchmark::kMillisecond);

// The page's chart taking the next contract's bars, as paging through contracts does: the panes
// emptied for the contract, then the reply's bars merged, the five panes computed and the page painted.
// Arguments: bars, bar width.
void BM_KLineNextContract(benchmark::State& state) {
  Chart c(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!Ready(state, c)) return;
  World& w = TheWorld();
  for (auto _ : state) {
    c.chart->SetContract(&w.key, nullptr);
    c.Load();
    c.Paint();
  }
  if (c.SetupError() != nullptr) state.SkipWithError(c.SetupError());
}
BENCHMARK(BM_KLineNextContract)->Args({50000, kDefaultZoom})->Args({500000, kDefaultZoom})
    ->Unit(benchmark::kMillisecond);

// A quarter of the shown bars back and forth, as the Right key and a drag step do, with the repaint.
void BM_KLineScrollStep(benchmark::State& state) {
  Chart c(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!Ready(state, c)) return;
  const int shown = c.chart->m_panes[0]->VisibleBars();
  const int last = c.chart->m_nBarCount - shown;
  int i = 0;
  for (auto _ : state) {
    const int first = last - ((i++ & 1) ? 0 : std::max(1, shown / 4));
    for (CTechGraph* p : c.chart->m_panes) p->ScrollTo(nullptr, first);
    c.Paint();
  }
}
BENCHMARK(BM_KLineScrollStep)->Args({50000, kDefaultZoom})->Args({50000, kOnePixel})
    ->Args({500000, kDefaultZoom})->Args({500000, kOnePixel})->Unit(benchmark::kMillisecond);

// The five panes recomputed over every bar and the page repainted. Arguments: bars, bar width.
void BM_KLineComputeAndPaint(benchmark::State& state) {
  Chart c(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!Ready(state, c)) return;
  for (auto _ : state) {
    c.chart->ComputeIndicators(nullptr, 0);
    c.Paint();
  }
}
BENCHMARK(BM_KLineComputeAndPaint)->Args({50000, kDefaultZoom})->Args({50000, kAllBars})->Unit(benchmark::kMillisecond);

// The page repainted, nothing recomputed: 50,000 bars at a bar width.
void BM_KLineRepaint(benchmark::State& state) {
  Chart c(50000, static_cast<int>(state.range(0)));
  if (!Ready(state, c)) return;
  for (auto _ : state) c.Paint();
}
BENCHMARK(BM_KLineRepaint)->Arg(kDefaultZoom)->Arg(kOnePixel)->Arg(kAllBars)->Unit(benchmark::kMillisecond);

// One zoom step in or out, alternately, with the repaint, on 500,000 bars: around the default zoom,
// and around the widest view (every bar shown at first; a zoom step out stops at 64 bars a pixel, so
// the steps go on between the two widest views a user reaches). Reports the bars shown by the steps.
void BM_KLineZoomStep(benchmark::State& state) {
  Chart c(500000, static_cast<int>(state.range(0)));
  if (!Ready(state, c)) return;
  const int first = state.range(0) == kAllBars ? 1 : -1;
  int i = 0;
  double shown = 0;
  for (auto _ : state) {
    c.chart->Zoom((i++ & 1) ? -first : first, nullptr);
    c.Paint();
    shown += c.chart->m_panes[0]->VisibleBars();
  }
  state.counters["shown"] = i > 0 ? shown / i : 0;
}
BENCHMARK(BM_KLineZoomStep)->Arg(kDefaultZoom)->Arg(kAllBars)->Unit(benchmark::kMillisecond);

// A quote for the last bar: its price, high and volume, at today's 10:00.
void SetLastBarQuote(ST_QhHq& quote, const ST_KLine& last, int32_t step) {
  quote.stamp = static_cast<int16_t>(quote.stamp + 1);
  quote.SetWord(1, GetDayStart(CurrentTime()) + 36000);
  quote.SetWord(5, last.open);
  quote.SetWord(6, last.high);
  quote.SetWord(7, last.low);
  quote.SetWord(8, last.close + (step & 3));
  quote.SetWord(9, 100 + step);
}

// A pushed quote applied to the last bar, the panes recomputed from it and the chart repainted
// (whole with the second argument 0; only the last bar's pieces with 1; not at all with 2), on
// 50,000 bars at a bar width.
void BM_KLinePushToRepaint(benchmark::State& state) {
  Chart c(50000, static_cast<int>(state.range(0)));
  if (!Ready(state, c)) return;
  World& w = TheWorld();
  const ST_KLine last = c.bars.back();
  c.chart->m_bHaveReply = 1;
  int32_t step = 0;
  for (auto _ : state) {
    SetLastBarQuote(w.quote, last, step++);
    c.chart->Refresh(nullptr);
    if (state.range(1) == 1) c.PaintLastBar();
    else if (state.range(1) == 0) c.Paint();
  }
}
BENCHMARK(BM_KLinePushToRepaint)->Args({kDefaultZoom, 0})->Args({kAllBars, 0})->Args({kDefaultZoom, 1})
    ->Args({kAllBars, 1})->Args({kDefaultZoom, 2})->Args({kAllBars, 2})->Unit(benchmark::kMillisecond);

// The cursor one bar on, as the Right key moves it on 50,000 bars under five panes: every pane's
// cursor, the time and value labels and the value box filled; with argument 1 the pieces the
// chart gives the page to repaint (CursorPieces) painted one by one, with 2 the whole page and
// its labels. The allocations of a step are counted beside its time; with no page to measure on, the
// value box makes a memory DC of its own at each step (3 of them), where a page lends its client DC.
void BM_KLineCursorStep(benchmark::State& state) {
  Chart c(50000, kDefaultZoom);
  if (!Ready(state, c)) return;
  CTechGraph* price = c.chart->m_panes[0];
  const int y = (price->m_rcPlot.top + price->m_rcPlot.bottom) / 2;
  const int first = c.chart->FirstVisibleBar(), last = c.chart->LastVisibleBar();
  CDrawObj* const labels[] = {c.chart->m_pTimeLabel, c.chart->m_pValueLabel, c.chart->m_pDataBox};
  CRect pieces[CTechTu::kCursorPieces];
  int bar = first;
  AllocationCounter count(state);
  for (auto _ : state) {
    const int old = c.chart->m_nCursor;
    const CTechTu::ST_CursorPlaces places = c.chart->CursorPlaces();
    bar = bar >= last ? first : bar + 1;
    c.chart->SetCursor(bar, nullptr, y);
    if (state.range(0) == 1) {
      const int n = c.chart->CursorPieces(old, places, pieces);
      for (int i = 0; i < n; ++i) {
        const int saved = c.dc.SaveDC();
        c.dc.IntersectClipRect(&pieces[i]);
        c.dc.FillSolidRect(&pieces[i], GetSchemeColor(0));
        for (CTechGraph* p : c.chart->m_panes) p->Draw(&c.dc, &pieces[i]);
        c.chart->Draw(&c.dc, &pieces[i]);
        for (CDrawObj* label : labels) label->Draw(&c.dc, &pieces[i]);
        c.dc.RestoreDC(saved);
      }
    } else if (state.range(0) == 2) {
      c.Paint();
      for (CDrawObj* label : labels) label->Draw(&c.dc, nullptr);
    }
  }
}
BENCHMARK(BM_KLineCursorStep)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

class CBenchKLinePage : public CBasePageView {};

// The same step as the user sees it: the chart's panes and labels on a 1920 x 1080 page view, the
// cursor set with the page (the value box measures on its client DC, everything the step changes is
// invalidated there), then the page's WM_PAINT painting the invalid region piece by piece through
// its paint bitmap; with argument 1 Qt also paints the window after each step, as between two keys
// of the running terminal, so what Qt is told of the pieces it has not yet painted starts anew each
// step. The page owns the chart once it holds its objects, and deletes it with itself.
void BM_KLineCursorStepOnPage(benchmark::State& state) {
  Chart c(50000, kDefaultZoom);
  if (!Ready(state, c)) return;
  CTechTu* chart = c.chart.release();
  auto* page = new CBenchKLinePage;
  page->CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0);
  page->OnInitialUpdate();
  chart->RegisterDrawObjs(page);
  page->Invalidate(FALSE);
  page->UpdateWindow();
  PumpMessages();
  CTechGraph* price = chart->m_panes[0];
  const int y = (price->m_rcPlot.top + price->m_rcPlot.bottom) / 2;
  const int first = chart->FirstVisibleBar(), last = chart->LastVisibleBar();
  int bar = first;
  {
    AllocationCounter count(state);
    for (auto _ : state) {
      bar = bar >= last ? first : bar + 1;
      chart->SetCursor(bar, page, y);
      page->UpdateWindow();
      if (state.range(0) == 1) PumpMessages();
    }
  }
  if (chart->FirstVisibleBar() != first) state.SkipWithError("the cursor scrolled the chart");
  page->DestroyWindow();
}
BENCHMARK(BM_KLineCursorStepOnPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The first quote of a new day on 50,000 day bars ending yesterday: a bar appended, the panes
// extended by it, the page scrolled to it and repainted. Argument: bar width.
void BM_KLineNewBar(benchmark::State& state) {
  std::vector<ST_KLine> untilYesterday = DayBarsUpToToday(50000);
  for (ST_KLine& bar : untilYesterday) bar.time = DaysBefore(bar.time, 1);
  Chart c(untilYesterday, static_cast<int>(state.range(0)), true);
  if (!Ready(state, c)) return;
  World& w = TheWorld();
  const ST_KLine last = c.bars.back();
  int32_t step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    c.chart->SetContract(&w.key, nullptr);
    if (state.range(0) != kDefaultZoom) {
      c.chart->m_fBarWidth = static_cast<float>(kWidth - 70) / 50000.0f;
      c.chart->Zoom(0, nullptr);
    }
    c.Load();
    c.chart->m_bHaveReply = 1;
    SetLastBarQuote(w.quote, last, step++);
    state.ResumeTiming();
    c.chart->Refresh(nullptr);
    c.Paint();
  }
  if (c.chart->m_nBarCount != 50001) state.SkipWithError("the quote made no new bar");
}
BENCHMARK(BM_KLineNewBar)->Arg(kDefaultZoom)->Arg(kAllBars)->Iterations(30)->Unit(benchmark::kMillisecond);

// Resident bytes of the process, from the kernel's count of its pages.
int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// The resident memory a painted five-pane chart of n bars adds (its bars given from a copy made
// before, the heap's free pages handed back first); the chart itself when kept is not null.
int64_t ChartResident(int n, std::unique_ptr<Chart>* kept) {
  DayBarsUpToToday(n);
  malloc_trim(0);
  const int64_t before = ResidentBytes();
  auto c = std::make_unique<Chart>(n);
  c->Paint();
  const int64_t added = ResidentBytes() - before;
  if (kept != nullptr) *kept = std::move(c);
  return added;
}

// What one five-pane chart of n bars holds a bar, its bars and every pane's lines: all it adds over
// n (bytes_per_bar, with what does not grow with the bars: the 1920 x 1080 back store, the fonts),
// and what a bar more adds (added_per_bar, against a chart of n / 10 bars made after).
void BM_KLineMemoryPerBar(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TheWorld();
  double perBar = 0, added = 0;
  for (auto _ : state) {
    std::unique_ptr<Chart> c;
    const int64_t all = ChartResident(n, &c);
    if (!Ready(state, *c)) return;
    c.reset();
    const int64_t small = ChartResident(n / 10, nullptr);
    perBar = static_cast<double>(all) / n;
    added = static_cast<double>(all - small) / (n - n / 10);
  }
  state.counters["bytes_per_bar"] = perBar;
  state.counters["added_per_bar"] = added;
}
BENCHMARK(BM_KLineMemoryPerBar)->Arg(500000)->Iterations(1)->Unit(benchmark::kMillisecond);

// 2,000 older bars put in front of 498,000 with the full recompute of the five panes.
void BM_KLineMergeOlderBars(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto c = std::make_unique<Chart>(498000);
    std::vector<ST_KLine> older = CSimBarGenerator(37, 3500, 1, true).DayBars(19000101, 2000);
    const int32_t first = c->bars.front().time;
    for (int i = 0; i < 2000; ++i) older[static_cast<size_t>(i)].time = DaysBefore(first, 2000 - i);
    state.ResumeTiming();
    c->chart->AddBars(older.data(), 2000, nullptr);
    benchmark::DoNotOptimize(c->chart->m_nBarCount);
    state.PauseTiming();
    c.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KLineMergeOlderBars)->Unit(benchmark::kMillisecond)->Iterations(5);

// A reply of 32,767 futures day bars with its tail, parsed into a chart without panes.
void BM_KLineParseReply(benchmark::State& state) {
  World& w = TheWorld();
  constexpr int kBars = 32767;
  std::vector<ST_KLine> bars = CSimBarGenerator(41, 3500, 1, true).DayBars(19000101, kBars);
  const int32_t today = static_cast<int32_t>(GetDayStart(CurrentTime()));
  for (int i = 0; i < kBars; ++i) bars[static_cast<size_t>(i)].time = today - (kBars - 1 - i) * 3600;
  std::vector<BYTE> reply(sizeof(ST_ReqHead) + sizeof(ST_KLine) * kBars + 8, 0);
  StoreLE<uint16_t>(reply.data(), 0x0900 | BAR_REPLY_TAIL);
  StoreLE<int16_t>(reply.data() + 10, static_cast<int16_t>(kBars));
  std::memcpy(reply.data() + sizeof(ST_ReqHead), bars.data(), sizeof(ST_KLine) * kBars);
  ST_CommEvent e{};
  e.nKind = COMM_DATA;
  e.nState = COMM_STATE_COMPLETE;
  e.nTotal = static_cast<int32_t>(reply.size());
  e.nReceived = e.nTotal;
  e.pData = reply.data();
  for (auto _ : state) {
    state.PauseTiming();
    auto chart = std::make_unique<CTechTu>(nullptr, &w.key, PERIOD_DAY, CHART_FLAGS_OPEN_INTEREST, 0);
    chart->CreatePanes(nullptr, nullptr, 0);
    if (!chart->m_panes.empty()) {
      state.SkipWithError("the chart kept panes");
      break;
    }
    state.ResumeTiming();
    chart->OnCommData(&e, nullptr);
    benchmark::DoNotOptimize(chart->m_nBarCount);
    state.PauseTiming();
    chart.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KLineParseReply)->Unit(benchmark::kMicrosecond);

// Forty ex-rights events over the last 5,000 days of the bars, newest first, as the store lists them.
std::vector<ST_ExRightsRec> FortyEvents(const std::vector<ST_KLine>& bars) {
  std::vector<ST_ExRightsRec> recs;
  const size_t n = bars.size();
  for (int e = 0; e < 40; ++e) {
    const size_t bar = n - 1 - static_cast<size_t>(e) * 5000 / 40 - 7;
    const uint8_t flags = e % 3 == 0 ? EXRIGHTS_DIVIDEND | EXRIGHTS_BONUS : e % 7 == 0 ? EXRIGHTS_RIGHTS : EXRIGHTS_DIVIDEND;
    recs.push_back({flags, CTimeToIntDate(CTime(bars[bar].time), false), 0.3f, 25});
  }
  return recs;
}

// AdjustPrices over 5,000 day bars and 40 events, forward (argument 1) and backward (2), one walk.
void BM_AdjustPrices(benchmark::State& state) {
  const std::vector<ST_KLine>& bars = DayBarsUpToToday(5000);
  const std::vector<ST_ExRightsRec> recs = FortyEvents(bars);
  std::vector<int32_t> dates;
  for (const ST_KLine& b : bars) dates.push_back(CTimeToIntDate(CTime(b.time), false));
  std::vector<ST_KLine> out(bars.size());
  const int32_t reference = PriceAdjustReference(static_cast<uint8_t>(state.range(0)));
  for (auto _ : state) {
    out = bars;
    AdjustPrices(out.data(), dates.data(), static_cast<int>(out.size()), 0, static_cast<int>(out.size()) - 1, recs.data(),
                 static_cast<int>(recs.size()), reference);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_AdjustPrices)->Arg(PRICE_ADJUST_FORWARD)->Arg(PRICE_ADJUST_BACKWARD)->Unit(benchmark::kMicrosecond);

// A pushed quote into the last of 5,000 bars with 40 ex-rights events, the panes recomputed from it,
// without (argument 0) and with forward adjustment (1): the adjusted copy takes only the last bar.
void BM_KLinePushWithAdjustment(benchmark::State& state) {
  Chart c(5000);
  if (!Ready(state, c)) return;
  World& w = TheWorld();
  c.chart->m_exRights = FortyEvents(c.bars);
  c.chart->SetPriceAdjust(static_cast<int>(state.range(0)), nullptr);
  if (c.chart->PriceAdjustOn() != (state.range(0) != 0)) {
    state.SkipWithError("the adjustment is not as asked");
    return;
  }
  const ST_KLine last = c.bars.back();
  c.chart->m_bHaveReply = 1;
  int32_t step = 0;
  for (auto _ : state) {
    SetLastBarQuote(w.quote, last, step++);
    c.chart->Refresh(nullptr);
  }
}
BENCHMARK(BM_KLinePushWithAdjustment)->Arg(PRICE_ADJUST_NONE)->Arg(PRICE_ADJUST_FORWARD)->Unit(benchmark::kMicrosecond);

// Two hundred information days among the last 5,000 bars, ascending.
std::vector<int32_t> InformationDays(const std::vector<ST_KLine>& bars) {
  std::vector<int32_t> days;
  for (size_t bar = bars.size() - 5000; bar < bars.size(); bar += 25) days.push_back(CTimeToIntDate(CTime(bars[bar].time), false));
  return days;
}

// The cursor's strip of the price pane repainted on 5,000 day bars, without marks (argument 0) and
// with 40 ex-rights events and 200 information days (1): the marks are found in one walk beside
// the shown bars.
void BM_KLineMarkedPieceRepaint(benchmark::State& state) {
  Chart c(5000);
  if (!Ready(state, c)) return;
  if (state.range(0) != 0) {
    c.chart->m_exRights = FortyEvents(c.bars);
    c.chart->m_infoDates = InformationDays(c.bars);
  }
  CTechGraph* price = c.chart->m_panes[0];
  const int x = price->GetBarX((c.chart->FirstVisibleBar() + c.chart->LastVisibleBar()) / 2);
  const CRect strip(x - 1, price->m_rcTitle.bottom, x + 2, price->m_position.bottom);
  for (auto _ : state) {
    const int saved = c.dc.SaveDC();
    c.dc.IntersectClipRect(&strip);
    price->Draw(&c.dc, &strip);
    c.dc.RestoreDC(saved);
  }
}
BENCHMARK(BM_KLineMarkedPieceRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

CHintPopup* g_benchPopup = nullptr;

// The hover tip's test of a mouse move along the bottom strip of a stock's price pane, 5,000 day
// bars and 40 events: over the bars without a mark (argument 0), and over the mark whose tip shows
// (1); with its allocations.
void BM_KLineHoverTip(benchmark::State& state) {
  Chart c(5000);
  if (!Ready(state, c)) return;
  // The tip is a stock chart's; the search reads the contract only for its market.
  c.chart->m_key.market = 0x11;
  c.chart->m_exRights = FortyEvents(c.bars);
  CHintPopup popup;
  g_benchPopup = &popup;
  g_pageViewHooks.hintPopup = [] { return g_benchPopup; };
  CTechGraph* price = c.chart->m_panes[0];
  const int y = price->m_rcPlot.bottom - 3;
  std::vector<int> xs;
  int markX = -1;
  for (int bar = c.chart->FirstVisibleBar(); bar <= c.chart->LastVisibleBar(); ++bar) {
    ST_ExRightsRec* mark = c.chart->FindExRightsItem(bar);
    if (mark == nullptr) {
      xs.push_back(price->GetBarX(bar));
    } else if (markX < 0) {
      markX = price->GetBarX(bar);
      popup.m_bShown = 1;
      popup.m_pOwnerTag = mark;
      popup.m_nOwnerValue = CHART_TIP_EXRIGHTS;
    }
  }
  if (state.range(0) == 1) {
    if (markX < 0) {
      state.SkipWithError("no mark among the shown bars");
      return;
    }
    xs.assign(1, markX + 2);
  }
  size_t i = 0;
  {
    AllocationCounter count(state);
    for (auto _ : state) {
      const int x = xs[i++ % xs.size()];
      benchmark::DoNotOptimize(c.chart->ShowExRightsTip(CPoint(x, y), CPoint(x, y), nullptr));
    }
  }
  g_pageViewHooks.hintPopup = nullptr;
}
BENCHMARK(BM_KLineHoverTip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
