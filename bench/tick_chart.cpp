// The tick chart as the page runs it: TICK, VOLTICK and MACD over 20,000 ticks on a 1920 x 1080
// back store. A pushed trade up to the repainted chart against a full recompute, and a whole
// 32,767-tick reply parsed.
#include <benchmark/benchmark.h>

#include "bench/chart_bench_folder.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chart/tech_graph.h"
#include "chart/tick_chart.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/quote_session.h"
#include "core/sys_control.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/message_pump.h"
#include "sim/bar_generator.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kTicks = 20000;

// The formula store with the tick list's formulas, the indicator makers, the shipped colours and
// one futures contract with open interest, once per program.
struct World {
  ChartBenchFolder folder{"tick", {"TICK", "MACD"}};

  World() {
    code.market = MKT_SHFE;
    std::memcpy(code.code, "CU2609", 6);
    code.attr = 1;
    code.priceBase = 3500;
    contract.varietyFlags = CHART_FLAGS_OPEN_INTEREST;
    g_pQhCodes = &code;
    g_nQhCodes = 1;
    g_pQhContracts = &contract;
    g_pQhHq = &quote;
    key = {MKT_SHFE, {'C', 'U', '2', '6', '0', '9'}, 0, 0};
    ticks = CSimBarGenerator(51, 3500, 1, true).Ticks(20260310, kTicks, {{540, 615}, {630, 690}, {810, 900}});
  }
  ST_CodeRec code{};
  ST_QhContract contract{};
  ST_QhHq quote{};
  ST_ContractKey key{};
  std::vector<ST_TickRec> ticks;
};

World& TheWorld() {
  static World w;
  return w;
}

// A tick chart holding the 20,000 ticks of a reply, laid out on its back store.
struct TickChart {
  TickChart() {
    World& w = TheWorld();
    chart = std::make_unique<CQhTickTu>(nullptr, &w.key, CHART_FLAGS_OPEN_INTEREST, PERIOD_TICK);
    const CRect r(0, 0, kWidth, kHeight);
    chart->MoveTo(&r, nullptr);
    Load();
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
    dc.SelectObject(&bitmap);
  }
  void Load() {
    World& w = TheWorld();
    chart->SetContract(&w.key, nullptr);
    chart->AddTicks(w.ticks.data(), static_cast<int>(w.ticks.size()), nullptr);
    chart->m_nDayVol = w.ticks.back().dayVolume;
  }
  const char* SetupError() const {
    if (chart->m_panes.size() != 3) return "the chart lacks one of TICK, VOLTICK and MACD";
    if (chart->m_nBarCount != kTicks) return "the chart holds fewer ticks than it was given";
    return nullptr;
  }
  void Paint() {
    dc.FillSolidRect(0, 0, kWidth, kHeight, GetSchemeColor(0));
    for (CTechGraph* p : chart->m_panes) p->Draw(&dc, nullptr);
    chart->Draw(&dc, nullptr);
  }
  std::unique_ptr<CQhTickTu> chart;
  CDC dc;
  CBitmap bitmap;
};

// The next trade of the day in the live quote.
void NextTrade(ST_QhHq& q, const ST_TickRec& last, int32_t step) {
  q.stamp = static_cast<int16_t>(q.stamp + 1);
  q.marks = HQ_MARK_CHANGED | HQ_MARK_BUY;
  q.SetWord(HQ_WORD_TIME, last.time + step);
  q.SetWord(HQ_WORD_LAST, last.last + (step & 3));
  q.SetWord(HQ_WORD_VOLUME, last.dayVolume + step);
  q.SetWord(HQ_WORD_LAST_VOLUME, 1);
  q.SetWord(QH_WORD_OPEN_INTEREST, 50000 + (step & 7));
}

// A pushed trade: the tick made and appended, the panes computed from it, and with argument 1 the
// chart repainted. Every 1,000 trades the chart goes back to its 20,000 ticks (not timed).
void BM_TickPush(benchmark::State& state) {
  TickChart c;
  if (const char* error = c.SetupError()) {
    state.SkipWithError(error);
    return;
  }
  World& w = TheWorld();
  int32_t step = 0;
  for (auto _ : state) {
    if (step == 1000) {
      state.PauseTiming();
      c.Load();
      step = 0;
      state.ResumeTiming();
    }
    NextTrade(w.quote, w.ticks.back(), ++step);
    c.chart->Refresh(nullptr);
    if (state.range(0) == 1) c.Paint();
  }
  state.counters["ticks"] = c.chart->m_nBarCount;
}
BENCHMARK(BM_TickPush)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The three panes computed over every tick, as a push would if it recomputed all.
void BM_TickFullRecompute(benchmark::State& state) {
  TickChart c;
  if (const char* error = c.SetupError()) {
    state.SkipWithError(error);
    return;
  }
  for (auto _ : state) c.chart->ComputeIndicators(nullptr, 0);
}
BENCHMARK(BM_TickFullRecompute)->Unit(benchmark::kMicrosecond);

// A reply of 32,767 ticks checked and put into a chart without panes.
void BM_TickParseReply(benchmark::State& state) {
  World& w = TheWorld();
  constexpr int kReply = 32767;
  const std::vector<ST_TickRec> ticks = CSimBarGenerator(52, 3500, 1, true).Ticks(20260310, kReply, {{540, 615}, {630, 690}, {810, 900}});
  std::vector<BYTE> reply(sizeof(ST_ReqHead) + sizeof(ST_TickRec) * ticks.size() + 4, 0);
  StoreLE<uint16_t>(reply.data(), 0x89D1);
  StoreLE<int16_t>(reply.data() + 10, static_cast<int16_t>(ticks.size()));
  std::memcpy(reply.data() + sizeof(ST_ReqHead), ticks.data(), sizeof(ST_TickRec) * ticks.size());
  ST_CommEvent e{};
  e.nKind = COMM_DATA;
  e.nState = COMM_STATE_COMPLETE;
  e.nTotal = static_cast<int32_t>(reply.size());
  e.nReceived = e.nTotal;
  e.pData = reply.data();
  for (auto _ : state) {
    state.PauseTiming();
    auto chart = std::make_unique<CQhTickTu>(nullptr, &w.key, CHART_FLAGS_OPEN_INTEREST, PERIOD_TICK);
    chart->CreatePanes(nullptr, nullptr, 0);
    state.ResumeTiming();
    chart->OnCommData(&e, nullptr);
    benchmark::DoNotOptimize(chart->m_nBarCount);
    state.PauseTiming();
    if (chart->m_nBarCount != static_cast<int>(ticks.size())) state.SkipWithError("the reply was not taken whole");
    chart.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TickParseReply)->Unit(benchmark::kMicrosecond);

}  // namespace
