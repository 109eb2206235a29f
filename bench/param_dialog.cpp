// 参数设置's live change: one spin step of MACD's first parameter over 50,000 bars, the pane's lines
// recomputed and its range updated as the open dialog asks of the chart.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "chart/tech_graph.h"
#include "chart/tech_obj_factory.h"
#include "chart/tech_tu.h"
#include "formula/store.h"
#include "formula/tech_obj_former.h"
#include "formula/tech_param_dlg.h"
#include "platform/ui/message_pump.h"
#include "res/former_ids.h"
#include "res/resource_table.h"
#include "sim/bar_generator.h"

namespace fs = std::filesystem;

namespace {

void BM_SpinStepMacd50000Bars(benchmark::State& state) {
  EnsureWidgetApplication();
  LoadResources();
  // The process id keeps two runs at the same time out of each other's store, and the removal that
  // follows clears leftovers under the same name.
  const fs::path dir = fs::temp_directory_path() / ("shuohe_bench_param_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  CFormerStore store(dir.string());
  store.LoadFormerStore();
  FormerEdit e;
  e.kind = 10;
  e.name = "MACD";
  ResetFormerBody(&e.header);
  const char* names[3] = {"SHORT", "LONG", "MID"};
  const float defaults[3] = {12, 26, 9};
  for (int k = 0; k < 3; ++k) {
    std::strcpy(e.header.aParams[k].szName, names[k]);
    e.header.aParams[k].fMin = 2;
    e.header.aParams[k].fMax = 200;
    e.header.aParams[k].fDefault = e.header.aParams[k].fValue = defaults[k];
  }
  e.source = "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\nDEA:EMA(DIF,MID);\r\nMACD:(DIF-DEA)*2,COLORSTICK;";
  // A formula that can't be saved marks the run as failed with the compile text, and the timed
  // loop then makes no passes.
  if (store.SaveFormer(e, FORMER_SOURCE_CHANGED) != 0) state.SkipWithError(e.compiled.text.c_str());
  InstallFormerStore(&store);
  InstallFormerIndicators();
  CSimBarGenerator gen(11, 20000, 10, true);
  const std::vector<ST_KLine> bars = gen.DayBars(19900102, 50000);
  CTechTu chart;
  // The chart borrows the bars, so the vector has to outlive it and stay unchanged in size.
  chart.m_pBars = bars.data();
  chart.m_nBarCount = int(bars.size());
  {
    // The inner block destroys the dialog and the pane before the store they work with is
    // uninstalled below.
    CTechGraph pane(nullptr, &chart, 1, CRect(0, 0, 1200, 300), CRect(40, 10, 40, 2), "MACD", 0, nullptr);
    pane.SetBars({chart.m_nBarCount, 0, bars.data()}, nullptr, 0);
    auto* obj = dynamic_cast<CTechObjFormer*>(pane.FirstIndicator());
    CTechParamDlg dlg(&store, store.FindFormer("MACD"), obj->m_fParams, nullptr, nullptr, 0, obj, nullptr);
    dlg.Create(IDD_TECH_PARAM, nullptr);
    bool up = true;
    for (auto _ : state) {
      dlg.StepValue(0, up);
      // Alternating the direction takes SHORT from its default 12 one step away and back, so a
      // long run doesn't reach the limits of 2 and 200, where a step might change nothing.
      up = !up;
    }
    dlg.DestroyWindow();
  }
  // The global hooks are cleared while the local store still exists, so they don't keep a pointer
  // to it after the return.
  InstallFormerStore(nullptr);
  InstallTechObjFallback(nullptr);
  fs::remove_all(dir);
}
BENCHMARK(BM_SpinStepMacd50000Bars)->Unit(benchmark::kMillisecond);

}  // namespace
