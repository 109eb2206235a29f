// The followed-variety panes of the running frame's status bar: building the three pane texts
// after a push, when every price moved and when none did (then no pane is repainted).
#include <benchmark/benchmark.h>

#include "bench/terminal.h"
#include "core/care_pz.h"
#include "core/code_tables.h"
#include "platform/ui/message_pump.h"

namespace {

// The frame with three followed varieties.
Terminal& GetTerminal() {
  static Terminal terminal("bench_status_bar",
                           "[Setup]\r\n[InitCarePz]\r\n上证=10 0A0001 0\r\n沪A=11 600000 0\r\n沪铜=30 117 1\r\n",
                           [] { return g_nQhCodes > 0 && CarePzCodeRec(g_carePz[2]) != nullptr; });
  return terminal;
}

// Moves every followed price by a tick, or by nothing.
void MovePrices(int step) {
  for (const ST_CarePz& s : g_carePz) {
    if (CarePzCodeRec(s) == nullptr) continue;
    if (IsQhMarket(s.key.market)) {
      g_pQhHq[s.nIndex].SetWord(8, g_pQhHq[s.nIndex].Word(8) + step);
    } else {
      g_pZqHq[s.nIndex].SetWord(8, g_pZqHq[s.nIndex].Word(8) + step);
    }
  }
}

// Each run every price moved: three texts built and three panes invalidated.
void BM_CarePzPaneTextsAllChanged(benchmark::State& state) {
  Terminal& t = GetTerminal();
  int step = 1;
  for (auto _ : state) {
    step = -step;
    MovePrices(step);
    t.Frame()->RefreshCarePzPanes();
  }
  PumpMessages();
}
BENCHMARK(BM_CarePzPaneTextsAllChanged)->Unit(benchmark::kMicrosecond);

// No price moved: the texts are built again, compare equal and no pane is repainted.
void BM_CarePzPaneTextsUnchanged(benchmark::State& state) {
  Terminal& t = GetTerminal();
  t.Frame()->RefreshCarePzPanes();
  PumpMessages();
  for (auto _ : state) t.Frame()->RefreshCarePzPanes();
}
BENCHMARK(BM_CarePzPaneTextsUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
