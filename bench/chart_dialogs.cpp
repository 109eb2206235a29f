// The chart's dialogs over long histories: the data viewer filled with 50,000 bars, and the
// interval figures of 10,000 bars.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "chart/chart_data_dlg.h"
#include "chart/interval_stat_dlg.h"
#include "chart/tech_tu.h"
#include "platform/ui/answerer.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd_p.h"
#include "res/resource_table.h"
#include "sim/bar_generator.h"

namespace {

void Setup() {
  setenv("TZ", "Asia/Shanghai", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnsureWidgetApplication();
  LoadResources();
}

// 查看图表数据 on a day chart of 50,000 bars: the dialog built, its columns made, the rows in sight
// at the end of the list drawn, then closed.
void BM_ChartDataViewerFill(benchmark::State& state) {
  Setup();
  const int n = static_cast<int>(state.range(0));
  CTechTu chart;
  std::vector<ST_KLine> bars = CSimBarGenerator(61, 3500, 1, true).DayBars(19000101, n);
  chart.m_pBars = bars.data();
  chart.m_nBarCount = n;
  int rows = 0;
  SetAnswerer([&rows](const AnswerRequest& r) {
    if (auto* dlg = dynamic_cast<CChartDataDlg*>(r.dialog)) {
      rows = dlg->List()->GetItemCount();
      if (QWidget* list = WidgetOf(dlg->List())) list->grab();
    }
    return IDCANCEL;
  });
  for (auto _ : state) {
    CChartDataDlg dialog(&chart, "/tmp", nullptr);
    dialog.DoModal();
  }
  SetAnswerer(nullptr);
  if (rows != n) state.SkipWithError("the list does not hold every bar");
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ChartDataViewerFill)->Arg(50000)->Unit(benchmark::kMillisecond);

// The figures of 10,000 stock day bars.
void BM_IntervalCompute(benchmark::State& state) {
  const int n = 10000;
  std::vector<ST_KLine> bars = CSimBarGenerator(62, 1500, 1, false).DayBars(19900101, n);
  for (ST_KLine& b : bars) b.extra = 100 + b.volume;
  IntervalContext c;
  c.stock = true;
  c.divisor = 100;
  c.decimals = 2;
  c.hasShares = true;
  c.shares = 1e9;
  IntervalTexts texts;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ComputeInterval(bars.data(), n, 0, n - 1, c, &texts));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_IntervalCompute)->Unit(benchmark::kMicrosecond);

}  // namespace
