// The chart pages' side column on a push: the stock quote panel of 38 rows, the tick list at its 40
// rows, and a cursor step that fills the value box, with the shipped column definitions.
#include "bench/one_stock_market.h"
#include "core/code_tables.h"
#include "core/frame_clock.h"
#include "core/init_data.h"
#include "core/quote_columns.h"
#include "core/quote_store.h"
#include "pages/cursor_info_table.h"
#include "pages/quote_panel_table.h"
#include "pages/tick_list_table.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using Market = OneStockMarket;

void BM_QuotePanelPush(benchmark::State& state) {
  Market m;
  CQuotePanelTable panel(CRect(0, 0, 240, 600));
  panel.Build(nullptr);
  panel.SetContracts(&m.key, 1, nullptr);
  int i = 0;
  for (auto _ : state) {
    m.Push(++i);
    panel.Refresh(nullptr);
  }
  state.counters["rows"] = panel.m_nRowsUsed;
}
BENCHMARK(BM_QuotePanelPush)->Unit(benchmark::kMicrosecond);

void BM_TickListPushAtFortyRows(benchmark::State& state) {
  Market m;
  CTickListTable list(CRect(0, 0, 240, 400));
  list.Build(nullptr);
  list.SetContracts(&m.key, 1, nullptr);
  int i = 0;
  while (list.m_nRowsUsed < TICK_LIST_ROWS) {
    m.Push(++i);
    list.Refresh(nullptr);
  }
  for (auto _ : state) {
    m.Push(++i);
    list.Refresh(nullptr);
  }
  state.counters["rows"] = list.m_nRowsUsed;
}
BENCHMARK(BM_TickListPushAtFortyRows)->Unit(benchmark::kMicrosecond);

// A K-line bar's values and a trend minute's into the box, as a cursor step fills them.
void BM_ValueBoxCursorStep(benchmark::State& state) {
  Market m;
  CCursorInfoTable box(CRect(0, 0, 150, 1));
  box.SetContract(&m.key);
  box.BuildRows(nullptr, state.range(0) != 0 ? CURSOR_ROWS_INDEX_TREND : CURSOR_ROWS_KLINE);
  box.SetVisible(TRUE, nullptr);
  int i = 0;
  for (auto _ : state) {
    ++i;
    if (state.range(0) != 0) {
      box.FillFromTick(ST_CursorPoint{12271000 + i % 60, 1000.0 + i % 37, 1001.0, 1000.0, 100 + i % 9, 0}, nullptr, nullptr, FALSE);
    } else {
      ST_CursorBar bar{};
      const int32_t v[] = {20261200 + i % 28, 1000 + i % 7, 1050 + i % 11, 950, 1010 + i % 13, 123456 + i, 700 + i, 0, 1000, -1};
      std::memcpy(bar.v, v, sizeof v);
      box.FillFromBar(bar, nullptr, nullptr);
    }
  }
}
BENCHMARK(BM_ValueBoxCursorStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
