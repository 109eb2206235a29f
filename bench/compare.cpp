// The comparison chart as its page runs it: two futures legs of 50,000 day bars each, contract C
// with C.MA, RATIO and SPREAD on a 1920 x 1080 back store. C built from both legs, a pushed quote
// of leg A up to the repainted C bar, and F5 turning every C bar from ratio to spread and back.
#include <benchmark/benchmark.h>

#include "bench/chart_bench_folder.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chart/comp_bars.h"
#include "chart/comp_tech_tu.h"
#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/sys_control.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/message_pump.h"
#include "sim/bar_generator.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kBars = 50000;

// Bars a day apart reach back past what 32-bit times hold: the oldest wrap around (modulo 2^32).
// The formula store with the comparison chart's formulas, the colour scheme and two futures
// contracts of one exchange, once per program.
struct World {
  ChartBenchFolder folder{"compare", {"MA", "RATIO", "SPREAD"}};

  World() {
    const char* codes[2] = {"CU2609", "AL2609"};
    for (int i = 0; i < 2; ++i) {
      code[i].market = MKT_SHFE;
      std::memcpy(code[i].code, codes[i], 6);
      code[i].attr = 1;
      code[i].priceBase = i == 0 ? 70000 : 20000;
      key[i] = {MKT_SHFE, {}, static_cast<int16_t>(i), 0};
      std::memcpy(key[i].code, codes[i], 6);
    }
    g_pQhCodes = code;
    g_nQhCodes = 2;
    g_pQhContracts = contract;
    g_pQhHq = quote;
    const int32_t today = static_cast<int32_t>(GetDayStart(CurrentTime()));
    for (int i = 0; i < 2; ++i) {
      legBars[i] = CSimBarGenerator(31 + i, i == 0 ? 70000 : 20000, 10, true).DayBars(19000101, kBars);
      for (int k = 0; k < kBars; ++k)
        legBars[i][static_cast<size_t>(k)].time = static_cast<int32_t>(int64_t{today} - int64_t{kBars - 1 - k} * 86400);
    }
  }
  ST_CodeRec code[2]{};
  ST_QhContract contract[2]{};
  ST_QhHq quote[2]{};
  ST_ContractKey key[2]{};
  std::vector<ST_KLine> legBars[2];
};

World& TheWorld() {
  static World w;
  return w;
}

// The page's chart with both legs' replies in and C built, and its back store.
struct Chart {
  Chart() {
    World& w = TheWorld();
    block.head.keyA = w.key[0];
    block.head.keyB = w.key[1];
    block.head.ratio = 1;
    block.head.k1 = 1;
    block.head.period = PERIOD_DAY;
    chart = std::make_unique<CQhTechCompTu>(nullptr, &block, w.key);
    const CRect r(0, 0, kWidth, kHeight);
    chart->MoveTo(&r, nullptr);
    for (int i = 0; i < 2; ++i) chart->m_legs[i].bars = w.legBars[i];
    chart->m_bHaveReply = 1;
    chart->BuildVirtual(nullptr);
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
    dc.SelectObject(&bitmap);
  }
  const char* SetupError() const {
    if (chart->m_panes.size() != 3) return "the chart lacks one of its three panes";
    // The one bar where the oldest times wrap round goes back in time and is left out.
    if (chart->m_nBarCount < kBars - 1) return "C holds fewer bars than the legs";
    return nullptr;
  }
  void PaintLastBar() {
    for (CTechGraph* pane : chart->m_panes) {
      for (const CRect& piece : {pane->m_rcTitle, pane->LastBarColumn()}) {
        if (piece.IsRectEmpty()) continue;
        const int saved = dc.SaveDC();
        dc.IntersectClipRect(&piece);
        dc.FillSolidRect(&piece, GetSchemeColor(0));
        for (CTechGraph* p : chart->m_panes) p->Draw(&dc, &piece);
        dc.RestoreDC(saved);
      }
    }
  }
  ST_MultiContracts block{};
  std::unique_ptr<CQhTechCompTu> chart;
  CDC dc;
  CBitmap bitmap;
};

bool Ready(benchmark::State& state, const Chart& c) {
  if (const char* error = c.SetupError()) {
    state.SkipWithError(error);
    return false;
  }
  return true;
}

// C made from two legs of 50,000 bars: the walk back, the ratio of each pair and C's arrays.
void BM_CompBuildVirtual(benchmark::State& state) {
  World& w = TheWorld();
  const ST_CompScale s = MakeCompScale(true, {10, 1, 70000}, {10, 1, 20000}, 1, 0);
  for (auto _ : state) {
    ST_CompBuild b = BuildVirtualBars({w.legBars[0].data(), kBars, 0}, {w.legBars[1].data(), kBars, 0}, true, PERIOD_DAY, s);
    benchmark::DoNotOptimize(b.c.data());
  }
}
BENCHMARK(BM_CompBuildVirtual)->Unit(benchmark::kMillisecond);

// A pushed quote of leg A: its last bar, C's last bar, the panes from it, and the pieces repainted.
void BM_CompLegPushToRepaint(benchmark::State& state) {
  Chart c;
  if (!Ready(state, c)) return;
  World& w = TheWorld();
  const ST_KLine last = w.legBars[0].back();
  int32_t step = 0;
  for (auto _ : state) {
    ST_QhHq& q = w.quote[0];
    q.stamp = static_cast<int16_t>(q.stamp + 1);
    q.SetWord(1, static_cast<int32_t>(GetDayStart(CurrentTime())) + 36000);
    q.SetWord(5, last.open);
    q.SetWord(6, last.high);
    q.SetWord(7, last.low);
    q.SetWord(8, last.close + (step & 3) * 10);
    q.SetWord(9, 100 + step++);
    c.chart->Refresh(nullptr);
    c.PaintLastBar();
  }
}
BENCHMARK(BM_CompLegPushToRepaint)->Unit(benchmark::kMillisecond);

// F5 on 50,000 C bars: the scale again, every C bar from its legs' bars, the panes recomputed.
void BM_CompToggleRatioSpread(benchmark::State& state) {
  Chart c;
  if (!Ready(state, c)) return;
  for (auto _ : state) c.chart->ToggleRatioSpread(nullptr);
}
BENCHMARK(BM_CompToggleRatioSpread)->Unit(benchmark::kMillisecond);

}  // namespace
