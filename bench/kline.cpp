// The K-line chart as the page runs it: 50,000 bars under MA, VOL, MACD, KDJ and RSI on a
// 1920 x 1080 back store, computed and painted, painted again, zoomed on 500,000 bars, one
// pushed quote up to the repainted last bar, older bars merged in front, and a whole reply parsed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/quote_session.h"
#include "core/sys_control.h"
#include "formula/builtin_indicators.h"
#include "formula/starter_file.h"
#include "formula/store.h"
#include "formula/tech_obj_former.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/message_pump.h"
#include "sim/bar_generator.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// The formula store, the indicator makers, the fonts and one futures contract, once per program.
struct World {
  World() {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureWidgetApplication();
    for (uint32_t key : {3u, 20u, 21u, 22u}) g_sysControl.SetFont(key, CSysControl::NewFont("宋体", 12, 0, 0));
    dir = fs::temp_directory_path() / ("shuohe_bench_kline_" + std::to_string(getpid()));
    fs::create_directories(dir);
    store = std::make_unique<CFormerStore>(dir.string());
    store->LoadFormerStore();
    for (const char* name : {"MA", "VOL", "MACD", "KDJ", "RSI"}) {
      std::ifstream in(fs::path(SHUOHE_SOURCE_DIR) / "formula" / "starter" / (std::string(name) + ".fml"));
      std::stringstream text;
      text << in.rdbuf();
      std::string gbk, error;
      FormerEdit e;
      if (Utf8ToGbk(text.str(), &gbk) && ParseStarterFormula(gbk, &e, &error)) store->SaveFormer(e, FORMER_FROM_IMPORT);
    }
    InstallFormerStore(store.get());
    InstallBuiltinIndicators();
    InstallFormerIndicators();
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
  ~World() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
  std::unique_ptr<CFormerStore> store;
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

// A chart of n day bars showing them all, and its back store.
struct Chart {
  explicit Chart(int n) {
    World& w = TheWorld();
    chart = std::make_unique<CTechTu>(nullptr, &w.key, PERIOD_DAY, CHART_FLAGS_OPEN_INTEREST, 0);
    chart->CreatePanes(nullptr, kPanes, 5);
    const CRect r(0, 0, kWidth, kHeight);
    chart->MoveTo(&r, nullptr);
    const int32_t today = static_cast<int32_t>(GetDayStart(CurrentTime()));
    bars = CSimBarGenerator(31, 3500, 1, true).DayBars(19000101, n);
    for (int i = 0; i < n; ++i) bars[static_cast<size_t>(i)].time = DaysBefore(today, n - 1 - i);
    chart->m_fBarWidth = static_cast<float>(kWidth - 70) / static_cast<float>(n);
    chart->Zoom(0, nullptr);
    chart->AddBars(bars.data(), n, nullptr);
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
    dc.SelectObject(&bitmap);
  }
  void Paint() {
    dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(0, 0, 0));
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
        dc.FillSolidRect(&piece, RGB(0, 0, 0));
        for (CTechGraph* p : chart->m_panes) p->Draw(&dc, &piece);
        chart->Draw(&dc, &piece);
        dc.RestoreDC(saved);
      }
    }
  }
  std::unique_ptr<CTechTu> chart;
  std::vector<ST_KLine> bars;
  CDC dc;
  CBitmap bitmap;
};

void BM_KLineComputeAndPaint(benchmark::State& state) {
  Chart c(static_cast<int>(state.range(0)));
  if (c.chart->m_panes.size() != 5) {
    std::string names;
    for (CTechGraph* p : c.chart->m_panes) names += std::string(p->FirstIndicator()->m_szName) + " ";
    state.SkipWithError(("panes: " + names).c_str());
  }
  for (auto _ : state) {
    c.chart->ComputeIndicators(nullptr, 0);
    c.Paint();
  }
}
BENCHMARK(BM_KLineComputeAndPaint)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_KLineRepaint(benchmark::State& state) {
  Chart c(50000);
  if (state.range(0) > 0) {
    c.chart->m_fBarWidth = static_cast<float>(state.range(0));
    c.chart->Zoom(0, nullptr);
  }
  for (auto _ : state) c.Paint();
}
BENCHMARK(BM_KLineRepaint)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond);

// One zoom step in or out, alternately, with the repaint, on 500,000 bars.
void BM_KLineZoomStep(benchmark::State& state) {
  Chart c(500000);
  c.chart->m_fBarWidth = 4;
  c.chart->Zoom(0, nullptr);
  int i = 0;
  for (auto _ : state) {
    c.chart->Zoom((i++ & 1) ? 1 : -1, nullptr);
    c.Paint();
  }
}
BENCHMARK(BM_KLineZoomStep)->Unit(benchmark::kMillisecond);

// A pushed quote applied to the last bar, the panes recomputed from it and the chart repainted
// (whole; only the last bar's pieces with the second argument 1; not at all with 2); all 50,000 bars shown, or
// the page's default bar width of 6 pixels.
void BM_KLinePushToRepaint(benchmark::State& state) {
  Chart c(50000);
  if (state.range(0) > 0) {
    c.chart->m_fBarWidth = static_cast<float>(state.range(0));
    c.chart->Zoom(0, nullptr);
  }
  World& w = TheWorld();
  const ST_KLine last = c.bars.back();
  c.chart->m_bHaveReply = 1;
  int16_t stamp = 1;
  int32_t step = 0;
  for (auto _ : state) {
    w.quote.stamp = ++stamp;
    w.quote.SetWord(1, last.time + 36000);
    w.quote.SetWord(5, last.open);
    w.quote.SetWord(6, last.high);
    w.quote.SetWord(7, last.low);
    w.quote.SetWord(8, last.close + (step++ & 3));
    w.quote.SetWord(9, 100 + step);
    c.chart->Refresh(nullptr);
    if (state.range(1) == 1) c.PaintLastBar();
    else if (state.range(1) == 0) c.Paint();
  }
}
BENCHMARK(BM_KLinePushToRepaint)->Args({0, 0})->Args({6, 0})->Args({0, 1})->Args({6, 1})->Args({0, 2})->Args({6, 2})->Unit(benchmark::kMillisecond);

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

}  // namespace
