// The indicators computed in code over a long history: the volume averages, the MIKE levels, the
// TOW bricks and the parabolic SAR, each a full pass and reported per bar.
#include "formula/builtin_indicators.h"
#include "formula/sar_calc.h"
#include "sim/bar_generator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// The machine is shared: the fastest repetition is the one least disturbed.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

const std::vector<ST_KLine>& History() {
  static const std::vector<ST_KLine> bars = CSimBarGenerator(5, 20000, 10, true).DayBars(19900102, 1000000);
  return bars;
}

// Over the first bars of the history: all of it unless the benchmark names a count.
void Run(benchmark::State& state, CTechAnalysisObj* obj, int count = 0) {
  const auto& bars = History();
  const int n = count > 0 ? count : static_cast<int>(bars.size());
  obj->Resize(n);
  for (auto _ : state) {
    obj->Compute(bars.data(), 0, n);
    benchmark::DoNotOptimize(obj->m_lines.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns/bar"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The two default averages (5 and 10 bars). A million bars come from memory; 100,000 stay in
// the cache, which shows what the arithmetic alone costs.
void BM_Volume(benchmark::State& state) {
  CTechAnalysisVolume vol;
  vol.Init(0, 0);
  Run(state, &vol, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_Volume)->Arg(1000000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

void BM_Mike1M(benchmark::State& state) {
  CTechAnalysisMIKE mike;
  Run(state, &mike);
}
BENCHMARK(BM_Mike1M)->Unit(benchmark::kMillisecond);

void BM_Tow1M(benchmark::State& state) {
  CTechAnalysisTow tow;
  Run(state, &tow);
}
BENCHMARK(BM_Tow1M)->Unit(benchmark::kMillisecond);

void BM_Sar1M(benchmark::State& state) {
  const auto& bars = History();
  const int n = static_cast<int>(bars.size());
  CSarCalc sar;
  for (auto _ : state) {
    sar.Compute(bars.data(), 0, n);
    benchmark::DoNotOptimize(sar.Values());
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns/bar"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Sar1M)->Unit(benchmark::kMillisecond);

}  // namespace
